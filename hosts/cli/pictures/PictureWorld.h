// Picture buffers (OpenImageIO's ImageBuf, 0..1 in the buffer's channel type) to host worlds
// and back. 8-bit worlds hold 0..255, 16-bit worlds the host's 0..32768 and float worlds the
// picture's values unclamped. A buffer in the world's own channel type crosses without a float
// step, 16-bit values scaled between 0..65535 and 0..32768 with integer rounding; a float
// buffer reaches an integer world clamped to 0..1 and rounded, NaN becoming 0.
#pragma once

#include <OpenImageIO/imagebuf.h>

#include <array>
#include <memory>

#include "emulator/World.h"

namespace zm::cli {

// The host's channels of straight RGBA pictures, and RGBA's of the host's.
constexpr std::array<int, 4> kHostOfRgba = {3, 0, 1, 2};
constexpr std::array<int, 4> kRgbaOfHost = {1, 2, 3, 0};

// The channel type of a world's pixels: UINT8, UINT16 or FLOAT.
OIIO::TypeDesc ChannelType(PF_PixelFormat format);

// A world of depth (8, 16 or 32) from picture: argb names the picture channel of each of the
// host's alpha, red, green and blue, -1 for none (opaque alpha, zero colour).
std::unique_ptr<World> ToWorld(const OIIO::ImageBuf& picture, const std::array<int, 4>& argb, int depth);

// A buffer of the world's channels listed by order (0 alpha, 1 red, 2 green, 3 blue), in type:
// the world's own channel type or FLOAT.
OIIO::ImageBuf FromWorld(const World& world, OIIO::cspan<int> order, OIIO::TypeDesc type);

// Whether every pixel of the world is fully opaque.
bool Opaque(const World& world);

}  // namespace zm::cli
