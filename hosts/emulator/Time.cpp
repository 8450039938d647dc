/*
 * Converts between frame rates, host time and frames. A rate becomes an integer scale and step
 * whose quotient is the rate, tried as a whole number, then as an NTSC rate, then in thousandths.
 */
#include "emulator/Time.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace zm {

TimeBase FromFrameRate(double framesPerSecond) {
    // Written as a negated comparison so that NaN is refused too; infinity needs the second test.
    if (!(framesPerSecond > 0) || !std::isfinite(framesPerSecond)) {
        throw std::invalid_argument("frame rate " + std::to_string(framesPerSecond) +
                                    " is not a positive number");
    }
    const double whole = std::round(framesPerSecond);
    if (std::fabs(framesPerSecond - whole) < 1e-9) {
        return {100, static_cast<A_u_long>(whole) * 100u};
    }
    // For 29.97 this gives 30, and 30000/1001 lies within the tolerance, so the result is step
    // 1001, scale 30000. 12.5 fits neither form and becomes step 1000, scale 12500.
    const double ntsc = std::round(framesPerSecond * 1.001);
    if (std::fabs(framesPerSecond - ntsc * 1000.0 / 1001.0) < 1e-3) {
        return {1001, static_cast<A_u_long>(ntsc) * 1000u};
    }
    return {1000, static_cast<A_u_long>(std::llround(framesPerSecond * 1000.0))};
}

A_long TimeOfFrame(const TimeBase& base, int frame) { return frame * base.time_step; }

double FrameAtTime(const TimeBase& base, A_long time, A_u_long timeScale) {
    // A zero scale or step would divide by zero; such a time counts as frame 0.
    if (timeScale == 0 || base.time_step == 0) return 0;
    const double seconds = static_cast<double>(time) / static_cast<double>(timeScale);
    return seconds * static_cast<double>(base.time_scale) / static_cast<double>(base.time_step);
}

}  // namespace zm
