/*
 * Computes each pixel from its position and the frame number alone, so equal arguments give equal
 * bytes and a test can make its input again for comparison.
 */
#include "PatternFrame.h"

#include <cstddef>

namespace zm::frei0r::test {

Bytes PatternFrame(int width, int height, int frame) {
    Bytes rgba(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            // Each frame moves the colours three pixels to the left, while alpha uses x and stays
            // in place.
            const int u = x + 3 * frame;
            p[0] = static_cast<std::uint8_t>(u * 37 + y * 11);
            p[1] = static_cast<std::uint8_t>((u * 5) ^ (y * 13));
            p[2] = static_cast<std::uint8_t>((u + y) * 3);
            p[3] = static_cast<std::uint8_t>((x * 7 + y * 29) % 256);
        }
    }
    return rgba;
}

}  // namespace zm::frei0r::test
