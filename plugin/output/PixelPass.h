// What the per-pixel functions read for one frame: the grid, and beside it the pixel pass's
// arrays where the frame has them. The grid is copied in once the table is complete, so that a
// pixel reads it and the arrays off the one record the host hands every call.
#pragma once

#include <cstdint>

#include "AE_Effect.h"
#include "grid/GridInfo.h"
#include "grid/Inlining.h"
#include "grid/Lattice.h"
#include "grid/SquareAxis.h"
#include "output/PixelTables.h"
#include "output/RowSpans.h"

struct PixelPass {
    GridInfo grid;
    // Each table entry's finished output pixel at the output's depth; null when the frame has
    // none at that depth.
    const PF_Pixel* finished8 = nullptr;
    const PF_Pixel16* finished16 = nullptr;
    const PF_PixelFloat* finished32 = nullptr;
    double deepEdge = 0.0;
    // Square where the axes separate: the column of every output column and the row of every
    // output row, as many as the sizes say; null with sizes 0 when the frame has none.
    const SquareAxis* squareColumns = nullptr;
    const SquareAxis* squareRows = nullptr;
    int32_t squareWidth = 0;
    int32_t squareHeight = 0;
    // Diamond, Triangle and Hex where the axes separate: u of every output column and v of
    // every output row; null with sizes 0 when the frame has none.
    const double* latticeU = nullptr;
    const double* latticeV = nullptr;
    int32_t latticeWidth = 0;
    int32_t latticeHeight = 0;
    // Every output row's record of a stretch of pixels that take one finished pixel at the
    // output's depth, which the pixels write as they find them; height 0 when the frame has none.
    RowSpansView spans = {};
    // Whether the four-tile blend may leave out the tiles of weight +0: where the table's entries
    // are all finite and not negative.
    bool sparseBlend = false;
};

// The pass over the grid with the tables' arrays; a frame without a tile colour table takes
// none of them, whatever the tables still hold.
inline PixelPass PixelPassOf(const GridInfo& grid, const PixelTables& tables) {
    PixelPass pass{grid};
    if (grid.cells == nullptr) {
        return pass;
    }
    pass.finished8 = tables.finished8.empty() ? nullptr : tables.finished8.data();
    pass.finished16 = tables.finished16.empty() ? nullptr : tables.finished16.data();
    pass.finished32 = tables.finished32.empty() ? nullptr : tables.finished32.data();
    pass.deepEdge = tables.deepEdge;
    if (!tables.squareColumns.empty() && !tables.squareRows.empty()) {
        pass.squareColumns = tables.squareColumns.data();
        pass.squareRows = tables.squareRows.data();
        pass.squareWidth = static_cast<int32_t>(tables.squareColumns.size());
        pass.squareHeight = static_cast<int32_t>(tables.squareRows.size());
    }
    pass.latticeU = tables.latticeU;
    pass.latticeV = tables.latticeV;
    pass.latticeWidth = tables.latticeWidth;
    pass.latticeHeight = tables.latticeHeight;
    pass.spans = tables.spans.view;
    pass.sparseBlend = tables.sparseBlend;
    return pass;
}

// squareWidth and squareHeight are 0 while the tables are null, and a negative position is a
// large unsigned one: one unsigned comparison per axis tells whether the tables hold a pixel.
// Laid out as the straight path: a frame that has the tables has them for every pixel, and the
// deep pixel's few instructions are where a Square frame spends its pass.
inline bool SquareTablesHold(const PixelPass& pass, int32_t x, int32_t y) {
    return ZM_LIKELY(static_cast<uint32_t>(x) < static_cast<uint32_t>(pass.squareWidth)) &&
           ZM_LIKELY(static_cast<uint32_t>(y) < static_cast<uint32_t>(pass.squareHeight));
}

// Whether the frame's per-column u and per-row v cover a pixel, by the same one comparison per
// axis.
inline bool LatticeAxesCover(const PixelPass& pass, int32_t x, int32_t y) {
    return static_cast<uint32_t>(x) < static_cast<uint32_t>(pass.latticeWidth) &&
           static_cast<uint32_t>(y) < static_cast<uint32_t>(pass.latticeHeight);
}

// A pixel's lattice point from the frame's per-column u and per-row v, for a pixel they cover.
template <int32_t Geometry>
ZM_ALWAYS_INLINE LatticePoint LatticeFromAxes(const PixelPass& pass, int32_t x, int32_t y) {
    return LatticePointOf<Geometry>(pass.latticeU[x], pass.latticeV[y]);
}
