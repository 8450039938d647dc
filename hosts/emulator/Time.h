// Host time: a frame rate as the time scale and time step the host hands every command, and
// the frame a host time stands for.
#pragma once

#include "AE_Effect.h"

namespace zm {

struct TimeBase {
    A_long time_step = 100;      // host time units per frame
    A_u_long time_scale = 2400;  // host time units per second
};

// Whole rates give (rate x 100, 100); the NTSC rates such as 29.97 give (rate' x 1000, 1001);
// any other rate is kept to a thousandth of a frame per second. Throws std::invalid_argument
// for a rate that is not positive.
TimeBase FromFrameRate(double framesPerSecond);

// current_time of a frame: frame x time_step.
A_long TimeOfFrame(const TimeBase& base, int frame);

// The frame, possibly fractional, at a time given in another time scale.
double FrameAtTime(const TimeBase& base, A_long time, A_u_long timeScale);

}  // namespace zm
