// The layer every frame benchmark renders: smooth colour ramps with a little noise, opaque
// like the frames the peers in bench/compare are given, at any depth.
#pragma once

#include <cstdint>
#include <memory>

#include "emulator/PixelFormat.h"
#include "emulator/World.h"

namespace zm::bench {

namespace detail {

template <class Pixel>
void FillLayer(World& world) {
    constexpr double channelMax = PixelTraits<Pixel>::maxChannel;
    for (A_long y = 0; y < world.height(); ++y) {
        for (A_long x = 0; x < world.width(); ++x) {
            const uint32_t noise =
                (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u);
            const double grain = static_cast<double>(noise % 64) / 255.0;
            const double fx = static_cast<double>(x) / world.width();
            const double fy = static_cast<double>(y) / world.height();
            Pixel& p = world.At<Pixel>(x, y);
            using Channel = decltype(p.red);
            auto channel = [&](double v) { return static_cast<Channel>((v > 1.0 ? 1.0 : v) * channelMax); };
            p.alpha = channel(1.0);
            p.red = channel(fx * 0.75 + grain);
            p.green = channel(fy * 0.75 + grain);
            p.blue = channel((1.0 - fx) * 0.5 + grain);
        }
    }
}

}  // namespace detail

inline std::unique_ptr<World> MakeLayer(A_long width, A_long height, PF_PixelFormat format) {
    auto world = std::make_unique<World>(width, height, format);
    WithPixel(format, [&]<class Pixel>(Pixel) { detail::FillLayer<Pixel>(*world); });
    return world;
}

}  // namespace zm::bench
