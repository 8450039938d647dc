// The colour of an output pixel when the frame has no tile colour table: the layer pixel
// under it, unchanged apart from the scale of its channels.
#pragma once

#include <cstdint>

#include "grid/GridInfo.h"
#include "output/PixelResult.h"
#include "sampling/SourceSample.h"

// Outside the source, without a source, or where the layer is fully transparent, the result
// is transparent black whatever the colour channels hold.
template <class Pixel>
PixelResult PassThrough(const GridInfo& grid, int32_t x, int32_t y)
{
    const SourceSample s = ReadSource<Pixel>(grid, x, y);
    if (!(s.alpha > 0.0)) {
        return PixelResult{0.0, 0.0, 0.0, 0.0};
    }
    return PixelResult{s.alpha, s.red, s.green, s.blue};
}
