/*
 * Picks the depth an effect renders at and converts worlds between depths, passing each channel
 * through a double fraction of full.
 */
#include "emulator/Depth.h"

#include <algorithm>
#include <cmath>

#include "emulator/PixelFormat.h"

namespace zm {

namespace {

template <class To>
auto Channel(double fraction) {
    using Value = decltype(To{}.alpha);
    if constexpr (std::is_floating_point_v<Value>) {
        return static_cast<Value>(fraction);
    } else {
        // NaN is caught before the clamp, which would let it through to lround, whose result for
        // NaN is unspecified. With a maxChannel of 255, a fraction of 0.5 gives 127.5 and rounds
        // to 128.
        const double clamped = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
        return static_cast<Value>(std::lround(clamped * PixelTraits<To>::maxChannel));
    }
}

template <class From, class To>
void ConvertRows(const World& from, World& to) {
    constexpr double full = PixelTraits<From>::maxChannel;
    for (A_long y = 0; y < from.height(); ++y) {
        for (A_long x = 0; x < from.width(); ++x) {
            const From& p = from.At<From>(x, y);
            to.At<To>(x, y) = {Channel<To>(p.alpha / full), Channel<To>(p.red / full),
                               Channel<To>(p.green / full), Channel<To>(p.blue / full)};
        }
    }
}

}  // namespace

PF_PixelFormat RenderFormat(PF_PixelFormat layerFormat, const DeclaredFlags& declared) {
    if (layerFormat == PF_PixelFormat_ARGB128 && declared.floatColor()) return layerFormat;
    // An 8-bit layer stays at 8 bits whatever is declared. A float layer without floatColor falls
    // to 16 bits if deepColor is declared, else to 8.
    if (layerFormat == PF_PixelFormat_ARGB32) return layerFormat;
    return declared.deepColor() ? PF_PixelFormat(PF_PixelFormat_ARGB64)
                                : PF_PixelFormat(PF_PixelFormat_ARGB32);
}

std::unique_ptr<World> ConvertWorld(const World& from, PF_PixelFormat to, const WorldSource& worlds) {
    auto result = std::make_unique<World>(from.width(), from.height(), to, WorldLayout{}, worlds);
    WithPixel(from.format(), [&]<class From>(From) {
        WithPixel(to, [&]<class To>(To) { ConvertRows<From, To>(from, *result); });
    });
    return result;
}

}  // namespace zm
