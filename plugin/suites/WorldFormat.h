// The pixel format of a world, asked of the host's world suite, which is acquired for this one
// question and released at once, and the pixel type that serves a format.
#pragma once

#include "AE_EffectSuites.h"

// PF_PixelFormat_ARGB32 when there is no basic suite or no world suite.
PF_PixelFormat WorldPixelFormat(const SPBasicSuite* basic, const PF_EffectWorld* world);

// A pixel type carried as a value.
template <class Pixel>
struct PixelTag {
    using type = Pixel;
};

// Calls f with the tag of the pixel type of the format: 16 bits and float as such, any other
// format, one the host did not tell included, as 8 bits.
template <class F>
decltype(auto) WithPixelType(PF_PixelFormat format, F&& f) {
    if (format == PF_PixelFormat_ARGB64) {
        return f(PixelTag<PF_Pixel16>{});
    }
    if (format == PF_PixelFormat_ARGB128) {
        return f(PixelTag<PF_PixelFloat>{});
    }
    return f(PixelTag<PF_Pixel>{});
}
