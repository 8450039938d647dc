// The colour of an output pixel when the frame has no tile colour table: the layer pixel
// under it, unchanged apart from the scale of its channels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "AE_Effect.h"
#include "grid/GridInfo.h"
#include "output/PixelResult.h"

// A layer channel on the 0 to 1 scale: 8-bit channels run to 255, 16-bit ones to 32768, and
// float channels are taken as they are.
inline double ChannelValue(A_u_char v) { return static_cast<double>(v) / 255.0; }
inline double ChannelValue(A_u_short v) { return static_cast<double>(v) * 3.0517578125e-05; }
inline double ChannelValue(PF_FpShort v) { return static_cast<double>(v); }

// Outside the source, without a source, or where the layer is fully transparent, the result
// is transparent black whatever the colour channels hold.
template <class Pixel>
PixelResult PassThrough(const GridInfo& grid, int32_t x, int32_t y)
{
    const PixelResult clear{0.0, 0.0, 0.0, 0.0};
    if (grid.source == nullptr) {
        return clear;
    }
    const int64_t xs = static_cast<int64_t>(x) - grid.sourceOffsetX;
    const int64_t ys = static_cast<int64_t>(y) - grid.sourceOffsetY;
    if (xs < 0 || xs >= grid.sourceWidth || ys < 0 || ys >= grid.sourceHeight) {
        return clear;
    }
    const char* row = reinterpret_cast<const char*>(grid.source->data) +
                      ys * static_cast<int64_t>(grid.source->rowbytes);
    const Pixel& p = reinterpret_cast<const Pixel*>(row)[xs];
    const PixelResult r{ChannelValue(p.alpha), ChannelValue(p.red), ChannelValue(p.green),
                        ChannelValue(p.blue)};
    return r.alpha > 0.0 ? r : clear;
}
