// The last step of every output pixel: its computed colour stored at the output's depth.
#pragma once

#include <algorithm>

#include "AE_Effect.h"
#include "output/PixelResult.h"

// A channel on an integer scale: negative and not-a-number give 0, anything above 1 the full
// scale, the rest rounds to nearest by truncating after adding one half.
template <class Channel>
Channel Quantize(double v, double scale) {
    if (!(v >= 0.0)) {
        return 0;
    }
    return static_cast<Channel>(std::min(v, 1.0) * scale + 0.5);
}

// A pixel whose alpha is not above 0 (or not a number) is stored as all zero whatever its
// colour holds; otherwise alpha goes through the same rounding as the colour.
template <class Pixel>
void StoreQuantized(const PixelResult& r, double scale, Pixel& out) {
    using Channel = decltype(Pixel::alpha);
    Pixel p{0, 0, 0, 0};
    if (r.alpha > 0.0) {
        p = Pixel{Quantize<Channel>(r.alpha, scale), Quantize<Channel>(r.red, scale),
                  Quantize<Channel>(r.green, scale), Quantize<Channel>(r.blue, scale)};
    }
    out = p;
}

inline void StorePixel(const PixelResult& r, PF_Pixel& out) { StoreQuantized(r, 255.0, out); }

// 16-bit channels run from 0 to 32768.
inline void StorePixel(const PixelResult& r, PF_Pixel16& out) { StoreQuantized(r, 32768.0, out); }

// Float channels are only rounded to float: values outside 0 to 1 stay as they are.
inline void StorePixel(const PixelResult& r, PF_PixelFloat& out) {
    PF_PixelFloat p{0.0f, 0.0f, 0.0f, 0.0f};
    if (r.alpha > 0.0) {
        p = PF_PixelFloat{static_cast<PF_FpShort>(r.alpha), static_cast<PF_FpShort>(r.red),
                          static_cast<PF_FpShort>(r.green), static_cast<PF_FpShort>(r.blue)};
    }
    out = p;
}
