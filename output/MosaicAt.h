// The colour of one output pixel: from the tile colour table when the frame has one, else
// passed through from the layer. The pixel type only says how a layer pixel is read.
#pragma once

#include <cstdint>

#include "grid/GridInfo.h"
#include "output/PassThrough.h"
#include "output/PixelResult.h"
#include "output/TileShading.h"

template <class Pixel>
PixelResult MosaicAt(const GridInfo& grid, int32_t x, int32_t y)
{
    if (grid.cells == nullptr) {
        return PassThrough<Pixel>(grid, x, y);
    }
    return ShadeTile(grid, x, y);
}
