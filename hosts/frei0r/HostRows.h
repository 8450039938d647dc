// How far apart the rows of the frames a host hands over lie. A frei0r frame's rows follow one
// another without a gap, but FFmpeg 5.0 and 5.1 (libavfilter 8) hand their frei0r filter
// frames, in and out alike, whose rows are padded to a multiple of 16 pixels: a frame of any
// other width read as frei0r lays it out would be garbled.
#pragma once

#include <cstddef>

namespace zm::frei0r {

// The bytes from one row to the next of the frames of that width that the host whose code
// called from caller (an address in it) hands over.
size_t HostRowBytes(const void* caller, unsigned width);

}  // namespace zm::frei0r
