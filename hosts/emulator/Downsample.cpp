// The layer at a lower resolution, as the host hands it to the effect: a box filter over each
// output pixel's footprint in the layer, cut short at the right and bottom edges.
#include "emulator/Downsample.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "emulator/HostThreads.h"
#include "emulator/PixelFormat.h"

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

// The first layer pixel of every reduced pixel along one axis, and one past the last at the
// end: the pixels whose centres s + 0.5 lie in [i / f, (i + 1) / f) for f = num / den, that is
// 2 i den <= (2 s + 1) num < 2 (i + 1) den. A factor at most 1 leaves no footprint empty.
std::vector<A_long> Footprints(A_long size, A_long reduced, PF_RationalScale f) {
    std::vector<A_long> first(static_cast<size_t>(reduced) + 1);
    const int64_t num = f.num, den = f.den;
    for (A_long i = 0; i <= reduced; ++i) {
        const int64_t s = (2 * i * den - num + 2 * num - 1) / (2 * num);  // ceiling, never below 0
        first[i] = static_cast<A_long>(std::min<int64_t>(std::max<int64_t>(s, 0), size));
    }
    return first;
}

template <class Pixel>
void BoxFilter(const World& from, World& to, const DownsampleFactors& factors, HostThreads* threads) {
    const std::vector<A_long> xs = Footprints(from.width(), to.width(), factors.x);
    const std::vector<A_long> ys = Footprints(from.height(), to.height(), factors.y);
    using Channel = decltype(Pixel::alpha);
    // Each row of the result reads its share of the layer's rows.
    const size_t rowBytes = static_cast<size_t>(std::max<A_long>(from.width(), 0)) * sizeof(Pixel) *
                            static_cast<size_t>(std::max<A_long>(from.height(), 0)) /
                            static_cast<size_t>(std::max<A_long>(to.height(), 1));
    ForRows(threads, to.height(), rowBytes, [&](A_long y) {
        for (A_long x = 0; x < to.width(); ++x) {
            double a = 0, r = 0, g = 0, b = 0;
            int count = 0;
            for (A_long sy = ys[y]; sy < ys[y + 1]; ++sy) {
                for (A_long sx = xs[x]; sx < xs[x + 1]; ++sx) {
                    const Pixel& p = from.At<Pixel>(sx, sy);
                    a += p.alpha;
                    r += p.red;
                    g += p.green;
                    b += p.blue;
                    ++count;
                }
            }
            to.At<Pixel>(x, y) = count == 0 ? Pixel{}
                                            : Pixel{Mean<Channel>(a, count), Mean<Channel>(r, count),
                                                    Mean<Channel>(g, count), Mean<Channel>(b, count)};
        }
    });
}

std::string Text(PF_RationalScale f) { return std::to_string(f.num) + "/" + std::to_string(f.den); }

bool Valid(PF_RationalScale f) { return f.num >= 1 && static_cast<A_u_long>(f.num) <= f.den; }

}  // namespace

void CheckFactors(const DownsampleFactors& factors) {
    for (const PF_RationalScale f : {factors.x, factors.y}) {
        if (!Valid(f)) {
            throw std::invalid_argument("downsample factor " + Text(f) +
                                        " is not a fraction num/den with 1 <= num <= den");
        }
    }
}

std::string FactorsText(const DownsampleFactors& factors) {
    if (factors.x.num == factors.y.num && factors.x.den == factors.y.den) return Text(factors.x);
    return Text(factors.x) + "x" + Text(factors.y);
}

A_long ReducedSize(A_long size, PF_RationalScale factor) {
    const double scaled = static_cast<double>(factor.num) * static_cast<double>(size) /
                              static_cast<double>(std::max<A_u_long>(factor.den, 1)) +
                          0.5;
    const A_long reduced = static_cast<A_long>(scaled);
    return reduced < 1 ? 1 : reduced;
}

std::unique_ptr<World> Downsample(const World& layer, const DownsampleFactors& factors,
                                  const WorldSource& worlds) {
    CheckFactors(factors);
    auto reduced =
        std::make_unique<World>(ReducedSize(layer.width(), factors.x), ReducedSize(layer.height(), factors.y),
                                layer.format(), WorldLayout{}, worlds);
    WithPixel(layer.format(),
              [&]<class Pixel>(Pixel) { BoxFilter<Pixel>(layer, *reduced, factors, worlds.threads); });
    return reduced;
}

}  // namespace zm
