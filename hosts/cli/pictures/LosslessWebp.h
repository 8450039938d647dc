// Lossless WebP pictures encoded by the ffmpeg program's libwebp encoder, which takes the
// colour as it is: OpenImageIO's WebP writer turns it into 4:2:0 YUV first, even for a
// lossless picture; and decoded by ffmpeg's own WebP decoder, which gives the straight colour
// the file holds: OpenImageIO's reader premultiplies it at 8 bits, rounding the colour of
// every pixel that is neither opaque nor transparent.
#pragma once

#include <span>
#include <string>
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

// Whether ffmpeg is on PATH with its WebP decoder; asked once a run.
bool CanDecodeWebp();

// The still WebP picture at path, of width x height, as straight RGBA pixels, 8 bits a
// channel, row by row, exactly as a lossless (VP8L) file stores them. ffmpeg turns a lossy
// picture's YUV into RGB otherwise than libwebp does, and reads no animation. Throws
// std::runtime_error with ffmpeg's cause when it fails or gives a picture of another size.
std::string DecodeWebp(const std::string& path, int width, int height);

}  // namespace zm::cli
