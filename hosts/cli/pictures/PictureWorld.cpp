/*
 * Converts between picture buffers and host worlds in both directions, and tests a world for
 * opacity. The public functions pick the pixel type at run time through WithPixel, which calls a
 * template for that type. Fill and Read each have two routes: when the channel types agree, values
 * are copied as they are and 16-bit ones rescaled afterwards; otherwise they pass through float.
 * Both rely on a pixel being four channels of one type in memory, alpha first, so that a channel
 * is reached by its index from alpha.
 */
#include "cli/pictures/PictureWorld.h"

#include <OpenImageIO/imagebufalgo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "emulator/PixelFormat.h"

namespace zm::cli {

namespace {

using OIIO::ImageBuf;
using OIIO::ImageSpec;
using OIIO::ROI;
using OIIO::TypeDesc;

template <class Pixel>
using ChannelOf = decltype(Pixel::red);

template <class Pixel>
constexpr bool kDeep = std::is_same_v<ChannelOf<Pixel>, A_u_short>;

// The host's channels in the order of its pixels.
const std::vector<std::string> kHostChannels = {"A", "R", "G", "B"};

// The world's pixels, alpha, red, green, blue, as a buffer over the world's memory.
template <class Pixel>
ImageBuf View(const World& world) {
    // No pixels are copied: the buffer is usable only while the world lives, and writing to it
    // writes the world. The row stride steps over any padding at the row ends.
    ImageSpec layout(world.width(), world.height(), 4, ChannelType(world.format()));
    layout.channelnames = kHostChannels;
    layout.alpha_channel = 0;
    return ImageBuf(layout, world.Row(0), sizeof(Pixel), world.def()->rowbytes);
}

// A channel of the pixel's type from a picture value in 0..1: integer channels are clamped to
// their full value and rounded, NaN becoming 0; float channels are kept as they are.
template <class Pixel>
ChannelOf<Pixel> ToChannel(float value) {
    using Channel = ChannelOf<Pixel>;
    if constexpr (std::is_floating_point_v<Channel>) {
        return value;
    } else {
        // NaN is tested first because clamping would pass it on to lround, whose result is then
        // unspecified. In an 8-bit world 0.5 gives 127.5 and so 128, and 2.0 gives 255.
        const double v = std::isnan(value) ? 0.0 : std::clamp<double>(value, 0.0, 1.0);
        return static_cast<Channel>(std::lround(v * PixelTraits<Pixel>::maxChannel));
    }
}

template <class Pixel>
void Fill(World& world, const ImageBuf& picture, const std::array<int, 4>& argb) {
    using Channel = ChannelOf<Pixel>;
    const TypeDesc type = ChannelType(world.format());
    const int width = world.width(), height = world.height();
    if (picture.spec().format != type) {
        // Values read as float and quantized here.
        const ImageSpec& layout = picture.spec();
        for (ImageBuf::ConstIterator<float> p(picture); !p.done(); ++p) {
            // The picture's coordinates start at its data window's origin, which need not be 0, 0;
            // the world's start at zero.
            Channel* out = &world.At<Pixel>(p.x() - layout.x, p.y() - layout.y).alpha;
            for (int k = 0; k < 4; ++k)
                out[k] = ToChannel<Pixel>(argb[k] >= 0 ? p[argb[k]] : k == 0 ? 1.0f : 0.0f);
        }
        // ToChannel has already scaled 16-bit values to 0..32768, so the HostOf16 pass below must
        // not see them.
        return;
    }
    ImageBuf host = View<Pixel>(world);
    for (int k = 0; k < 4; ++k) {
        if (argb[k] >= 0) {
            ROI from = picture.roi();
            from.chbegin = argb[k];
            from.chend = argb[k] + 1;
            // The stride of a whole pixel places the values in slot k of each pixel and leaves the
            // other three channels alone.
            picture.get_pixels(from, type, reinterpret_cast<Channel*>(world.Row(0)) + k, sizeof(Pixel),
                               world.def()->rowbytes);
        } else {
            const float value = k == 0 ? 1.0f : 0.0f;
            OIIO::ImageBufAlgo::fill(host, {value}, ROI(0, width, 0, height, 0, 1, k, k + 1));
        }
    }
    // This has to follow the fills as well as the copies: a missing alpha, filled with 1.0, is
    // stored as 65535 and becomes 32768 only here.
    if constexpr (kDeep<Pixel>) {
        for (int y = 0; y < height; ++y) {
            Channel* row = reinterpret_cast<Channel*>(world.Row(y));
            std::transform(row, row + 4 * width, row, HostOf16);
        }
    }
}

template <class Pixel>
ImageBuf Read(const World& world, OIIO::cspan<int> order, TypeDesc type) {
    const int channels = static_cast<int>(order.size());
    if (type == ChannelType(world.format())) {
        ImageBuf file = OIIO::ImageBufAlgo::channels(View<Pixel>(world), channels, order);
        // The rescaling works in place on the new buffer from channels(), so the world keeps its
        // own values.
        if constexpr (kDeep<Pixel>) {
            auto* values = static_cast<ChannelOf<Pixel>*>(file.localpixels());
            std::transform(values, values + file.spec().image_pixels() * channels, values, SixteenOfHost);
        }
        return file;
    }
    ImageSpec layout(world.width(), world.height(), channels, TypeDesc::FLOAT);
    for (int k = 0; k < channels; ++k) {
        layout.channelnames[k] = kHostChannels[order[k]];
        if (order[k] == 0) layout.alpha_channel = k;
    }
    ImageBuf file(layout, OIIO::InitializePixels::No);
    // An 8-bit 128 becomes 128 / 255, about 0.502; a 16-bit 16384 becomes exactly 0.5.
    constexpr double scale = PixelTraits<Pixel>::maxChannel;
    float* out = static_cast<float*>(file.localpixels());
    for (int y = 0; y < world.height(); ++y) {
        for (int x = 0; x < world.width(); ++x) {
            const ChannelOf<Pixel>* in = &world.At<Pixel>(x, y).alpha;
            for (int k = 0; k < channels; ++k) *out++ = static_cast<float>(in[order[k]] / scale);
        }
    }
    return file;
}

}  // namespace

TypeDesc ChannelType(PF_PixelFormat format) {
    return WithPixel(
        format, []<class Pixel>(Pixel) { return TypeDesc(OIIO::BaseTypeFromC<ChannelOf<Pixel>>::value); });
}

std::unique_ptr<World> ToWorld(const ImageBuf& picture, const std::array<int, 4>& argb, int depth) {
    const PF_PixelFormat format = FormatOfBits(depth);
    if (format == PF_PixelFormat_INVALID) {
        throw std::invalid_argument("depth " + std::to_string(depth) + " is not 8, 16 or 32");
    }
    auto world = std::make_unique<World>(picture.spec().width, picture.spec().height, format);
    WithPixel(format, [&]<class Pixel>(Pixel) { Fill<Pixel>(*world, picture, argb); });
    return world;
}

ImageBuf FromWorld(const World& world, OIIO::cspan<int> order, TypeDesc type) {
    return WithPixel(world.format(), [&]<class Pixel>(Pixel) { return Read<Pixel>(world, order, type); });
}

bool Opaque(const World& world) {
    return WithPixel(world.format(), [&]<class Pixel>(Pixel) {
        for (int y = 0; y < world.height(); ++y) {
            for (int x = 0; x < world.width(); ++x) {
                // Float alpha above 1 counts as opaque, and so does NaN, for which the comparison
                // is false.
                if (world.At<Pixel>(x, y).alpha < PixelTraits<Pixel>::maxChannel) return false;
            }
        }
        return true;
    });
}

}  // namespace zm::cli
