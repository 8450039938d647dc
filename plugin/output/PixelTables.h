// The per-frame arrays the pixel pass reads besides the grid and the tile colour table, made by
// the pixel pass's own share of the band pass: every entry's finished output pixel, and where
// the grid's axes separate, the column of every output column and the row of every output row
// for Square, or for the other geometries u of every output column and v of every output row,
// borrowed from the frame's axes. The render driver owns them beside the table and frees them
// with it.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "AE_Effect.h"
#include "AE_EffectSuites.h"
#include "grid/SquareAxis.h"
#include "output/RowSpans.h"
#include "sampling/BandFollowUp.h"
#include "sampling/Shortcuts.h"

struct PixelTables {
    std::vector<PF_Pixel> finished8;
    std::vector<PF_Pixel16> finished16;
    std::vector<PF_PixelFloat> finished32;
    // The least edgeDist of a pixel whose own tile's colour reaches it unchanged, which alone
    // takes its entry's finished pixel.
    double deepEdge = 0.0;
    std::vector<SquareAxis> squareColumns;
    std::vector<SquareAxis> squareRows;
    const double* latticeU = nullptr;  // u of the output column x at x, v of the row y at y
    const double* latticeV = nullptr;
    int32_t latticeWidth = 0;  // the columns and rows they hold; 0 while they are null
    int32_t latticeHeight = 0;
    PF_PixelFormat format = PF_PixelFormat_ARGB32;  // the output's, once the band pass is sized
    // Every output row's record of a stretch of pixels that take one finished pixel, where the
    // frame has them.
    RowSpanStore spans;
    bool sparseBlend = false;  // whether the four-tile blend leaves out tiles of weight +0
    PixelShortcuts shortcuts;  // which of those the frame may take
};

// The finished pixels at one depth, of the tables or of a pixel pass, which name them alike.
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

// The arrays filled as the band pass's follow-up, on the host's threads: once the table is
// sized, the arrays the frame can use at the output's depth are sized; then every band finishes
// its own entries and works out its share of the Square columns and rows. A frame whose table is refused gets
// none, and nor does one rendered without this follow-up; shortcuts says which of the pixel pass's own
// shortcuts it may take. Sizing throws std::bad_alloc when the arrays cannot be had.
BandFollowUp PixelTablesFollowUp(PixelTables& tables, PixelShortcuts shortcuts = PixelShortcuts{});
