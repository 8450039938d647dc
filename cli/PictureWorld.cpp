#include "cli/PictureWorld.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace zm::cli {

namespace {

template <class Channel>
Channel Quantize(float value, double max) {
    const double v = std::isnan(value) ? 0.0 : std::clamp<double>(value, 0.0, 1.0);
    return static_cast<Channel>(std::lround(v * max));
}

template <class Pixel, class Convert>
void Fill(World& world, const Picture& picture, Convert convert) {
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const float* p = picture.Pixel(x, y);
            Pixel& out = world.At<Pixel>(x, y);
            out.red = convert(p[0]);
            out.green = convert(p[1]);
            out.blue = convert(p[2]);
            out.alpha = convert(p[3]);
        }
    }
}

template <class Pixel>
void Read(const World& world, Picture& picture, double scale) {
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
    switch (depth) {
        case 8: {
            auto world = std::make_unique<World>(picture.width, picture.height, PF_PixelFormat_ARGB32);
            Fill<PF_Pixel>(*world, picture, [](float v) { return Quantize<A_u_char>(v, 255.0); });
            return world;
        }
        case 16: {
            auto world = std::make_unique<World>(picture.width, picture.height, PF_PixelFormat_ARGB64);
            Fill<PF_Pixel16>(*world, picture, [](float v) { return Quantize<A_u_short>(v, 32768.0); });
            return world;
        }
        case 32: {
            auto world = std::make_unique<World>(picture.width, picture.height, PF_PixelFormat_ARGB128);
            Fill<PF_PixelFloat>(*world, picture, [](float v) { return v; });
            return world;
        }
        default:
            throw std::invalid_argument("depth " + std::to_string(depth) + " is not 8, 16 or 32");
    }
}

Picture FromWorld(const World& world, const Picture& like) {
    Picture picture = BlankLike(like, world.width(), world.height());
    switch (world.format()) {
        case PF_PixelFormat_ARGB32: Read<PF_Pixel>(world, picture, 255.0); break;
        case PF_PixelFormat_ARGB64: Read<PF_Pixel16>(world, picture, 32768.0); break;
        default: Read<PF_PixelFloat>(world, picture, 1.0); break;
    }
    return picture;
}

}  // namespace zm::cli
