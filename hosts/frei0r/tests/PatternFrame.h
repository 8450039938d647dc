// The straight RGBA frame every test renders.
#pragma once

#include <cstdint>
#include <vector>

namespace zm::frei0r::test {

using Bytes = std::vector<std::uint8_t>;

// A straight RGBA frame of width x height whose colours vary from pixel to pixel and with
// the frame number, with every alpha from clear to opaque.
Bytes PatternFrame(int width, int height, int frame);

}  // namespace zm::frei0r::test
