// The raw frames on the pipes between zmosaic and ffmpeg: 8-bit worlds cross as ffmpeg's ARGB
// rows, straight from and into the world's memory; deeper worlds as 16-bit RGBA, a band of rows
// at a time, each band converted on its way.
#pragma once

#include <sys/uio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cli/video/NutStream.h"
#include "emulator/World.h"

namespace zm::cli {

// When a frame is shown: pts steps of its stream's time base.
struct FrameTime {
    int64_t pts = 0;
    StreamTimeBase timeBase;
};

// steps of the time base from in steps of the time base to, to the nearest.
int64_t Rescaled(int64_t steps, const StreamTimeBase& from, const StreamTimeBase& to);

// ffmpeg's name of the raw frames for a world of 8 bits or deeper, and the fourcc NUT stores
// for them.
const char* RawFormat(bool eightBit);
std::string RawFourcc(bool eightBit);

// Appends the rows of an 8-bit world to parts, in place, for the pipe to fill or send.
void AppendRows(const World& world, std::vector<iovec>& parts);

// The rows of 16-bit RGBA of a world width wide that make a band of about a megabyte.
A_long DeepBandRows(A_long width);
// Rows top to top + rows of a 16- or 32-bit world from rows of 16-bit RGBA, and back; on the
// threads of the arena they are called in.
void FromRgba16(const uint16_t* band, A_long top, A_long rows, World& world);
void ToRgba16(const World& world, A_long top, A_long rows, uint16_t* band);

}  // namespace zm::cli
