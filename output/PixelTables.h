// The per-frame arrays the per-pixel functions read besides the tile colour table: every
// entry's finished output pixel, and for Square without rotation the column of every output
// column and the row of every output row. The render driver owns them beside the table and
// frees them with it; the grid only borrows them.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "AE_Effect.h"
#include "AE_EffectSuites.h"
#include "grid/GridInfo.h"
#include "grid/SquareAxis.h"

struct PixelTables {
    std::vector<PF_Pixel> finished8;
    std::vector<PF_Pixel16> finished16;
    std::vector<PF_PixelFloat> finished32;
    std::vector<SquareAxis> squareColumns;
    std::vector<SquareAxis> squareRows;
    std::vector<double> latticeU;
    std::vector<double> latticeV;
};

// The finished pixels at one depth, of a grid or of the tables, which name them alike.
template <class Pixel, class Holder>
auto& FinishedPixels(Holder& holder) {
    if constexpr (std::is_same_v<Pixel, PF_Pixel16>) {
        return holder.finished16;
    } else if constexpr (std::is_same_v<Pixel, PF_PixelFloat>) {
        return holder.finished32;
    } else {
        return holder.finished8;
    }
}

// Fills the arrays the frame can use at the output's depth and points the grid at them, or at
// nothing when it has no table or fastPaths is 0. Throws std::bad_alloc when they cannot be had.
void PreparePixelTables(GridInfo& grid, PixelTables& tables, PF_PixelFormat format, int32_t width,
                        int32_t height);
