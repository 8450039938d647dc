// The layer at a lower resolution, as the host hands it to the effect: a box filter over
// blocks of factor x factor pixels, cut short at the right and bottom edges.
#include <stdexcept>
#include <string>

#include "emulator/PixelFormat.h"
#include "emulator/Render.h"

namespace zm {

namespace {

template <class Channel>
Channel Mean(double sum, int count) {
    const double mean = sum / count;
    if constexpr (sizeof(Channel) == sizeof(float)) {
        return static_cast<Channel>(mean);
    } else {
        return static_cast<Channel>(mean + 0.5);
    }
}

template <class Pixel>
void BoxFilter(const World& from, World& to, int factor) {
    for (A_long y = 0; y < to.height(); ++y) {
        for (A_long x = 0; x < to.width(); ++x) {
            double a = 0, r = 0, g = 0, b = 0;
            int count = 0;
            for (A_long sy = y * factor; sy < (y + 1) * factor && sy < from.height(); ++sy) {
                for (A_long sx = x * factor; sx < (x + 1) * factor && sx < from.width(); ++sx) {
                    const Pixel& p = from.At<Pixel>(sx, sy);
                    a += p.alpha;
                    r += p.red;
                    g += p.green;
                    b += p.blue;
                    ++count;
                }
            }
            using Channel = decltype(Pixel::alpha);
            to.At<Pixel>(x, y) = {Mean<Channel>(a, count), Mean<Channel>(r, count),
                                  Mean<Channel>(g, count), Mean<Channel>(b, count)};
        }
    }
}

A_long Reduced(A_long size, int factor) {
    const A_long reduced = static_cast<A_long>(static_cast<double>(size) / factor + 0.5);
    return reduced < 1 ? 1 : reduced;
}

}  // namespace

std::unique_ptr<World> Downsample(const World& layer, int factor) {
    if (factor < 1) throw std::invalid_argument("downsample factor " + std::to_string(factor) + " is below 1");
    auto reduced = std::make_unique<World>(Reduced(layer.width(), factor), Reduced(layer.height(), factor),
                                           layer.format());
    WithPixel(layer.format(), [&]<class Pixel>(Pixel) { BoxFilter<Pixel>(layer, *reduced, factor); });
    return reduced;
}

}  // namespace zm
