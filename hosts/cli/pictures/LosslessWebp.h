// Lossless WebP pictures encoded by the ffmpeg program's libwebp encoder, which takes the
// colour as it is: OpenImageIO's WebP writer turns it into 4:2:0 YUV first, even for a
// lossless picture.
#pragma once

#include <span>
#include <vector>

namespace zm::cli {

// Whether ffmpeg is on PATH with its libwebp encoder; asked once a run.
bool CanEncodeLosslessWebp();

// The WebP file of one lossless (VP8L) picture of width x height straight RGBA pixels, 8 bits
// a channel, row by row. Every pixel comes back exactly, but for the colour of those whose
// alpha is 0: libwebp may change it to pack the file smaller, its "exact" setting being one
// that ffmpeg does not pass on. Throws std::runtime_error with ffmpeg's cause when it fails or
// gives anything but such a file.
std::vector<unsigned char> EncodeLosslessWebp(std::span<const unsigned char> rgba, int width, int height);

}  // namespace zm::cli
