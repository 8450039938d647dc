// The host's three pixel formats and what each means: the pixel type, the bits per channel and
// the value of a full channel. Code written once as a template on the pixel type runs for the
// format of a world through WithPixel, the one place that chooses the type by the format.
//
//   WithPixel(world.format(), [&]<class Pixel>(Pixel) { Fill<Pixel>(world); });
#pragma once

#include "AE_Effect.h"
#include "AE_EffectSuites.h"

namespace zm {

template <class Pixel>
struct PixelTraits;

template <>
struct PixelTraits<PF_Pixel> {
    static constexpr PF_PixelFormat format = PF_PixelFormat_ARGB32;
    static constexpr int bits = 8;
    static constexpr double maxChannel = 255.0;
};

template <>
struct PixelTraits<PF_Pixel16> {
    static constexpr PF_PixelFormat format = PF_PixelFormat_ARGB64;
    static constexpr int bits = 16;
    static constexpr double maxChannel = 32768.0;
};

template <>
struct PixelTraits<PF_PixelFloat> {
    static constexpr PF_PixelFormat format = PF_PixelFormat_ARGB128;
    static constexpr int bits = 32;
    static constexpr double maxChannel = 1.0;  // float channels are not clamped to it
};

// The host's 16-bit channels hold 0..32768 where files and other hosts hold 0..65535; both
// scalings round to the nearest.
constexpr A_u_short HostOf16(A_u_short value) {
    return static_cast<A_u_short>((value * 65536u + 65535u) / 131070u);
}
constexpr A_u_short SixteenOfHost(A_u_short value) {
    return static_cast<A_u_short>(((value < 32768u ? value : 32768u) * 65535u + 16384u) / 32768u);
}

// Calls fn with a pixel of the format's type, 8-bit for any format other than the 16-bit and
// the float one, and returns what fn returns.
template <class Fn>
decltype(auto) WithPixel(PF_PixelFormat format, Fn&& fn) {
    switch (format) {
        case PF_PixelFormat_ARGB64: return fn(PF_Pixel16{});
        case PF_PixelFormat_ARGB128: return fn(PF_PixelFloat{});
        default: return fn(PF_Pixel{});
    }
}

// The format of 8, 16 or 32 bits per channel; PF_PixelFormat_INVALID for any other count.
constexpr PF_PixelFormat FormatOfBits(int bits) {
    switch (bits) {
        case PixelTraits<PF_Pixel>::bits: return PixelTraits<PF_Pixel>::format;
        case PixelTraits<PF_Pixel16>::bits: return PixelTraits<PF_Pixel16>::format;
        case PixelTraits<PF_PixelFloat>::bits: return PixelTraits<PF_PixelFloat>::format;
        default: return PF_PixelFormat_INVALID;
    }
}

}  // namespace zm
