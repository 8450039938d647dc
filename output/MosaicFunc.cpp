#include "output/MosaicFunc.h"

#include "grid/CellAddress.h"
#include "grid/GeometryDispatch.h"
#include "grid/GridInfo.h"
#include "grid/Inlining.h"
#include "output/MosaicAt.h"
#include "output/PixelTables.h"
#include "output/StorePixel.h"

namespace {

// A pixel deep inside its own tile has nothing blended in and no gap faded over it, so it is
// the own entry's finished pixel; every other pixel is shaded in full.
template <class Pixel, int32_t Geometry>
ZM_ALWAYS_INLINE void TilePixel(const GridInfo& grid, int32_t x, int32_t y, Pixel& out) {
    CellHit hit{};
    const SquareAxes axes = Geometry == GEOMETRY_SQUARE ? SquareAxesAt(grid, x, y) : SquareAxes{};
    if (axes.column != nullptr) {
        SetSquareHit(*axes.column, *axes.row, hit);
    } else {
        hit = LocateCellIn<Geometry>(grid, x, y);
    }
    const MosaicColor* own = FindCell(grid, hit.own);
    const Pixel* finished = FinishedPixels<Pixel>(grid);
    if (finished != nullptr && own != nullptr && hit.edgeDist >= grid.deepEdge) {
        out = finished[own - grid.cells];
        return;
    }
    StorePixel(ShadeHit<Geometry>(grid, hit, own), out);
}

// Every pixel's full path, out of line so that the short one below stays short.
template <class Pixel>
ZM_NOINLINE ZM_FLATTEN PF_Err ShadePixel(const GridInfo& grid, int32_t x, int32_t y, Pixel& out) {
    if (grid.cells == nullptr) {
        StorePixel(PassThrough<Pixel>(grid, x, y), out);
    } else {
        WithGeometry(grid.geometry, [&](auto g) { TilePixel<Pixel, decltype(g)::value>(grid, x, y, out); });
    }
    return PF_Err_NONE;
}

// Square without rotation: its most common pixel lies deep inside its tile. edgeDist is the
// smaller of the two axes' distances, so it reaches deepEdge when both do, and the axes'
// offsets add up to the index FindCell finds.
template <class Pixel>
ZM_NOINLINE PF_Err SquarePixel(const GridInfo& grid, int32_t x, int32_t y, Pixel& out) {
    const Pixel* finished = FinishedPixels<Pixel>(grid);
    const SquareAxes axes = SquareAxesAt(grid, x, y);
    if (finished == nullptr || axes.column == nullptr) {
        return ShadePixel(grid, x, y, out);
    }
    const SquareAxis& column = *axes.column;
    const SquareAxis& row = *axes.row;
    if (column.offset < 0 || row.offset < 0 || !(column.side.dist >= grid.deepEdge) ||
        !(row.side.dist >= grid.deepEdge)) {
        return ShadePixel(grid, x, y, out);
    }
    out = finished[column.offset + row.offset];
    return PF_Err_NONE;
}

// A pixel that is not deep inside its tile, once its hit is known.
template <class Pixel, int32_t Geometry>
ZM_NOINLINE ZM_FLATTEN void ShadeHitPixel(const GridInfo& grid, const CellHit& hit, const MosaicColor* own,
                                          Pixel& out) {
    StorePixel(ShadeHit<Geometry>(grid, hit, own), out);
}

// Diamond, Triangle and Hex without rotation: the pixel's lattice point from the column's u and
// the row's v, the same point as its own lattice code gives, then the same hit and the same
// deep test as TilePixel. Any other pixel is shaded from its hit for Hex, whose hit costs most
// to find; for Diamond and Triangle it takes the full path, so that only the hit's own cell and
// edge distance are worked out here.
template <class Pixel, int32_t Geometry>
ZM_NOINLINE PF_Err LatticeAxesPixel(const GridInfo& grid, int32_t x, int32_t y, Pixel& out) {
    if (!LatticeAxesCover(grid, x, y)) {
        return ShadePixel(grid, x, y, out);
    }
    const CellHit hit = LocateCellAt<Geometry>(grid, LatticeFromAxes<Geometry>(grid, x, y));
    const MosaicColor* own = FindCell(grid, hit.own);
    const Pixel* finished = FinishedPixels<Pixel>(grid);
    if (finished != nullptr && own != nullptr && hit.edgeDist >= grid.deepEdge) {
        out = finished[own - grid.cells];
        return PF_Err_NONE;
    }
    if constexpr (Geometry == GEOMETRY_HEX) {
        ShadeHitPixel<Pixel, Geometry>(grid, hit, own, out);
        return PF_Err_NONE;
    } else {
        return ShadePixel(grid, x, y, out);
    }
}

// The Square tables exist only while the frame has a table.
template <class Pixel>
PF_Err MosaicPixel(void* refcon, A_long x, A_long y, Pixel* out) {
    if (refcon == nullptr) {
        return PF_Err_NONE;
    }
    const GridInfo& grid = *static_cast<const GridInfo*>(refcon);
    if (grid.squareColumns != nullptr) {
        return SquarePixel(grid, x, y, *out);
    }
    if (grid.latticeU != nullptr) {
        return WithGeometry(grid.geometry, [&](auto g) {
            return LatticeAxesPixel<Pixel, decltype(g)::value>(grid, x, y, *out);
        });
    }
    return ShadePixel(grid, x, y, *out);
}

}  // namespace

ZM_FLATTEN PF_Err MosaicFunc8(void* refcon, A_long x, A_long y, PF_Pixel*, PF_Pixel* out) {
    return MosaicPixel(refcon, x, y, out);
}

ZM_FLATTEN PF_Err MosaicFunc16(void* refcon, A_long x, A_long y, PF_Pixel16*, PF_Pixel16* out) {
    return MosaicPixel(refcon, x, y, out);
}

ZM_FLATTEN PF_Err MosaicFunc32(void* refcon, A_long x, A_long y, PF_PixelFloat*, PF_PixelFloat* out) {
    return MosaicPixel(refcon, x, y, out);
}
