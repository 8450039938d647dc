#include "cli/PictureWorld.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "emulator/PixelFormat.h"

namespace zm::cli {

namespace {

// A channel of the pixel's type from a picture value: integer channels are clamped to 0..1 of
// their full value and rounded, NaN becoming 0; float channels are kept as they are.
template <class Pixel>
auto ToChannel(float value) {
    using Channel = decltype(Pixel::red);
    if constexpr (std::is_floating_point_v<Channel>) {
        return value;
    } else {
        const double v = std::isnan(value) ? 0.0 : std::clamp<double>(value, 0.0, 1.0);
        return static_cast<Channel>(std::lround(v * PixelTraits<Pixel>::maxChannel));
    }
}

template <class Pixel>
void Fill(World& world, const Picture& picture) {
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const float* p = picture.Pixel(x, y);
            Pixel& out = world.At<Pixel>(x, y);
            out.red = ToChannel<Pixel>(p[0]);
            out.green = ToChannel<Pixel>(p[1]);
            out.blue = ToChannel<Pixel>(p[2]);
            out.alpha = ToChannel<Pixel>(p[3]);
        }
    }
}

template <class Pixel>
void Read(const World& world, Picture& picture) {
    constexpr double scale = PixelTraits<Pixel>::maxChannel;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const Pixel& in = world.At<Pixel>(x, y);
            float* p = picture.Pixel(x, y);
            p[0] = static_cast<float>(in.red / scale);
            p[1] = static_cast<float>(in.green / scale);
            p[2] = static_cast<float>(in.blue / scale);
            p[3] = static_cast<float>(in.alpha / scale);
        }
    }
}

}  // namespace

std::unique_ptr<World> ToWorld(const Picture& picture, int depth) {
    const PF_PixelFormat format = FormatOfBits(depth);
    if (format == PF_PixelFormat_INVALID) {
        throw std::invalid_argument("depth " + std::to_string(depth) + " is not 8, 16 or 32");
    }
    auto world = std::make_unique<World>(picture.width, picture.height, format);
    WithPixel(format, [&]<class Pixel>(Pixel) { Fill<Pixel>(*world, picture); });
    return world;
}

Picture FromWorld(const World& world, const Picture& like) {
    Picture picture = BlankLike(like, world.width(), world.height());
    WithPixel(world.format(), [&]<class Pixel>(Pixel) { Read<Pixel>(world, picture); });
    return picture;
}

}  // namespace zm::cli
