// The colour of one output pixel: from the tile colour table when the frame has one, else
// passed through from the layer. From the table, the own tile's entry is found, blended across
// a nearby edge when antialiasing, faded or cut out along the edges for the gap, then made
// straight; or, for a pixel deep inside its tile, taken finished from the frame's arrays.
#pragma once

#include <cstdint>
#include <type_traits>

#include "grid/CellAddress.h"
#include "grid/GeometryDispatch.h"
#include "grid/GridInfo.h"
#include "grid/Inlining.h"
#include "grid/PopupValues.h"
#include "output/PixelPass.h"
#include "output/PixelResult.h"
#include "output/PixelTables.h"
#include "output/RowSpans.h"
#include "output/StorePixel.h"
#include "sampling/MosaicColor.h"
#include "sampling/SourceSample.h"

// The table index of a cell, or -1 when the cell lies outside the lattice window the table
// holds. The offsets are formed in 64 bits so that a cell far outside the window can never
// wrap around into it; a negative one is a large unsigned one, so one unsigned comparison per
// axis tells both sides (latCols and latRows are never negative). Inside the window the index
// is below latRows * latCols * cellsPerSite, sub being below cellsPerSite.
inline int64_t CellIndex(const GridInfo& grid, const CellAddress& address) {
    const int64_t dc = static_cast<int64_t>(address.column) - grid.latMinU;
    const int64_t dr = static_cast<int64_t>(address.row) - grid.latMinV;
    if (!(static_cast<uint64_t>(dc) < static_cast<uint64_t>(grid.latCols) &&
          static_cast<uint64_t>(dr) < static_cast<uint64_t>(grid.latRows))) {
        return -1;
    }
    return (dr * grid.latCols + dc) * grid.cellsPerSite + address.sub;
}

// The table entry of a cell, or null outside the window.
inline const MosaicColor* FindCell(const GridInfo& grid, const CellAddress& address) {
    const int64_t index = CellIndex(grid, address);
    return index >= 0 ? grid.cells + index : nullptr;
}

// A table colour widened to double, still premultiplied by its alpha.
struct WorkingColor {
    double red;
    double green;
    double blue;
    double alpha;
};

inline WorkingColor Widen(const MosaicColor& c) {
    return WorkingColor{static_cast<double>(c.red), static_cast<double>(c.green), static_cast<double>(c.blue),
                        static_cast<double>(c.alpha)};
}

inline WorkingColor Scale(const WorkingColor& c, double w) {
    return WorkingColor{c.red * w, c.green * w, c.blue * w, c.alpha * w};
}

// A neighbour outside the table takes the current colour.
inline WorkingColor NeighbourOr(const GridInfo& grid, const CellAddress& address,
                                const WorkingColor& current) {
    const MosaicColor* entry = FindCell(grid, address);
    return entry != nullptr ? Widen(*entry) : current;
}

// c and n in the shares w and wn, each channel c w + n wn.
inline WorkingColor Mix(const WorkingColor& c, double w, const WorkingColor& n, double wn) {
    return WorkingColor{c.red * w + n.red * wn, c.green * w + n.green * wn, c.blue * w + n.blue * wn,
                        c.alpha * w + n.alpha * wn};
}

// Square and Diamond: the own tile's share along each direction runs from 0.5 with the pixel
// centre on the edge up to 1 half a pixel inside; the rest goes to the tiles across the nearer
// column edge, the nearer row edge and the corner between them.
// sparse where every table entry is finite and not negative, as at 8 and 16 bits, where every
// sample and so every average is: a share of exactly 1 along one direction gives the tile across
// it and the corner tile the weight +0 (a positive share times 1 - 1), their terms are +0, and
// adding +0 to a sum of terms that are +0 or above leaves it as it is. So the sum is that of
// the other two terms, in the same order, and the two tiles of weight +0 are not looked up.
inline WorkingColor BlendFourTiles(const GridInfo& grid, const CellHit& hit, const WorkingColor& c,
                                   bool sparse) {
    const double wCol = hit.distCol < 0.5 ? hit.distCol + 0.5 : 1.0;
    const double wRow = hit.distRow < 0.5 ? hit.distRow + 0.5 : 1.0;
    if (!(wCol < 1.0) && !(wRow < 1.0)) {
        return c;
    }
    const int32_t column = hit.own.column;
    const int32_t row = hit.own.row;
    if (sparse && !(wCol < 1.0)) {
        const WorkingColor nRow = NeighbourOr(grid, CellAddress{column, row + hit.stepRow, 0}, c);
        return Mix(c, wCol * wRow, nRow, wCol * (1.0 - wRow));
    }
    if (sparse && !(wRow < 1.0)) {
        const WorkingColor nCol = NeighbourOr(grid, CellAddress{column + hit.stepCol, row, 0}, c);
        return Mix(c, wCol * wRow, nCol, wRow * (1.0 - wCol));
    }
    const WorkingColor nCol = NeighbourOr(grid, CellAddress{column + hit.stepCol, row, 0}, c);
    const WorkingColor nRow = NeighbourOr(grid, CellAddress{column, row + hit.stepRow, 0}, c);
    const WorkingColor nDiag = NeighbourOr(grid, CellAddress{column + hit.stepCol, row + hit.stepRow, 0}, c);
    const double wOwn = wCol * wRow;
    const double wNCol = wRow * (1.0 - wCol);
    const double wNRow = wCol * (1.0 - wRow);
    const double wNDiag = (1.0 - wRow) * (1.0 - wCol);
    return WorkingColor{c.red * wOwn + nCol.red * wNCol + nRow.red * wNRow + nDiag.red * wNDiag,
                        c.green * wOwn + nCol.green * wNCol + nRow.green * wNRow + nDiag.green * wNDiag,
                        c.blue * wOwn + nCol.blue * wNCol + nRow.blue * wNRow + nDiag.blue * wNDiag,
                        c.alpha * wOwn + nCol.alpha * wNCol + nRow.alpha * wNRow + nDiag.alpha * wNDiag};
}

// Triangle and Hex: within half a pixel of the nearest edge, the tile across it takes a share
// that reaches one half on the edge itself.
inline WorkingColor BlendTwoTiles(const GridInfo& grid, const CellHit& hit, const WorkingColor& c) {
    if (!(hit.edgeDist < 0.5)) {
        return c;
    }
    const double w = 0.5 + hit.edgeDist;
    return Mix(c, w, NeighbourOr(grid, hit.across, c), 1.0 - w);
}

template <int32_t Geometry>
WorkingColor Antialias(const GridInfo& grid, const CellHit& hit, const WorkingColor& c, bool sparse) {
    if constexpr (Geometry == GEOMETRY_TRIANGLE || Geometry == GEOMETRY_HEX) {
        return BlendTwoTiles(grid, hit, c);
    } else {
        return BlendFourTiles(grid, hit, c, sparse);
    }
}

// With antialiasing the gap fades over one pixel centred on the line halfGap inside the tile
// edge; without, everything up to and including that line is cut out.
inline WorkingColor ApplyGap(const GridInfo& grid, const CellHit& hit, const WorkingColor& c) {
    if (grid.antialias != 0) {
        double g = (grid.halfGap + 0.5) - hit.edgeDist;
        if (g > 1.0) {
            g = 1.0;
        }
        if (!(g > 0.0)) {
            g = 0.0;
        }
        return Scale(c, 1.0 - g);
    }
    if (hit.edgeDist <= grid.halfGap) {
        return WorkingColor{0.0, 0.0, 0.0, 0.0};
    }
    return c;
}

// A colour whose alpha has all but vanished is transparent black, so no division by it occurs.
// A division by an alpha of exactly 1 leaves every channel as it is, so none is made.
inline PixelResult Unpremultiply(const WorkingColor& c) {
    if (c.alpha <= 1e-12) {
        return PixelResult{0.0, 0.0, 0.0, 0.0};
    }
    if (c.alpha == 1.0) {
        return PixelResult{c.alpha, c.red, c.green, c.blue};
    }
    return PixelResult{c.alpha, c.red / c.alpha, c.green / c.alpha, c.blue / c.alpha};
}

// The colour of a pixel with its hit and the own tile's entry, null for a tile outside the
// table, which starts from transparent black; sparse as BlendFourTiles takes it.
template <int32_t Geometry>
PixelResult ShadeHit(const GridInfo& grid, const CellHit& hit, const MosaicColor* own, bool sparse) {
    WorkingColor c = own != nullptr ? Widen(*own) : WorkingColor{0.0, 0.0, 0.0, 0.0};
    if (grid.antialias != 0) {
        c = Antialias<Geometry>(grid, hit, c, sparse);
    }
    if (grid.halfGap > 0.0) {
        c = ApplyGap(grid, hit, c);
    }
    return Unpremultiply(c);
}

// The colour of an output pixel when the frame has no tile colour table: the layer pixel
// under it, unchanged apart from the scale of its channels. Outside the source, without a
// source, or where the layer is fully transparent, the result is transparent black whatever
// the colour channels hold.
template <class Pixel>
PixelResult PassThrough(const GridInfo& grid, int32_t x, int32_t y) {
    const SourceSample s = ReadSource<Pixel>(grid, x, y);
    if (!(s.alpha > 0.0)) {
        return PixelResult{0.0, 0.0, 0.0, 0.0};
    }
    return PixelResult{s.alpha, s.red, s.green, s.blue};
}

// Where a pixel's colour goes: stored in the output pixel at its depth, or kept as it is.
template <class Pixel>
ZM_ALWAYS_INLINE void Deliver(const PixelResult& r, Pixel& out) {
    StorePixel(r, out);
}
ZM_ALWAYS_INLINE void Deliver(const PixelResult& r, PixelResult& out) { out = r; }

// Whether out is the output pixel itself, which alone can take a finished pixel; a PixelResult
// is always worked out in full.
template <class Pixel, class Out>
constexpr bool TAKES_FINISHED = std::is_same_v<Pixel, Out>;

// A pixel whose edgeDist reaches deepEdge has nothing blended in and no gap faded over it, so
// its output is its own entry's finished pixel, when the frame has them at this depth. Where the
// axes separate the frame's u per column and v per row give the pixel's lattice point.
template <class Pixel, int32_t Geometry, class Out>
ZM_ALWAYS_INLINE void TileAt(const PixelPass& pass, int32_t x, int32_t y, Out& out) {
    const GridInfo& grid = pass.grid;
    CellHit hit{};
    if (Geometry == GEOMETRY_SQUARE && SquareTablesHold(pass, x, y)) {
        SetSquareHit(pass.squareColumns[x], pass.squareRows[y], hit);
    } else if (Geometry != GEOMETRY_SQUARE && LatticeAxesCover(pass, x, y)) {
        hit = LocateCellAt<Geometry>(grid, LatticeFromAxes<Geometry>(pass, x, y));
    } else {
        hit = LocateCellIn<Geometry>(grid, x, y);
    }
    const MosaicColor* own = FindCell(grid, hit.own);
    if constexpr (TAKES_FINISHED<Pixel, Out>) {
        const Pixel* finished = FinishedPixels<Pixel>(pass);
        if (finished != nullptr && own != nullptr && hit.edgeDist >= pass.deepEdge) {
            const int64_t index = own - grid.cells;
            out = finished[index];
            if (pass.spans.height != 0) {
                RecordRowSpan<Geometry>(pass.spans, grid, pass.deepEdge, x, y, hit.own.column, hit.own.row,
                                        hit.own.sub, index);
            }
            return;
        }
    }
    Deliver(ShadeHit<Geometry>(grid, hit, own, pass.sparseBlend), out);
}

// Every pixel's path but the Square shortcut, out of line so that the shortcut stays short.
template <class Pixel, class Out>
ZM_NOINLINE ZM_FLATTEN void PixelAt(const PixelPass& pass, int32_t x, int32_t y, Out& out) {
    const GridInfo& grid = pass.grid;
    if (grid.cells == nullptr) {
        Deliver(PassThrough<Pixel>(grid, x, y), out);
        return;
    }
    WithGeometry(grid.geometry, [&](auto g) { TileAt<Pixel, decltype(g)::value>(pass, x, y, out); });
}

// The colour of the output pixel (x, y) into out, an output pixel or a PixelResult. The pixel
// type says how a layer pixel is read and which finished pixels the frame may have.
// Square where the frame has the axis tables: a pixel whose column and row are both deep takes
// its own entry's finished pixel, at the index the two offsets add up to. Elsewhere a pixel of
// one of the frame's row stretches takes the stretch's finished pixel.
template <class Pixel, class Out>
ZM_ALWAYS_INLINE void MosaicAt(const PixelPass& pass, int32_t x, int32_t y, Out& out) {
    if constexpr (TAKES_FINISHED<Pixel, Out>) {
        if (SquareTablesHold(pass, x, y)) {
            const int64_t column = pass.squareColumns[x].deepOffset;
            const int64_t row = pass.squareRows[y].deepOffset;
            if (ZM_LIKELY((column | row) >= 0)) {
                out = FinishedPixels<Pixel>(pass)[column + row];
                return;
            }
        }
        const int64_t spanned = FinishedOfSpan(pass.spans, x, y);
        if (spanned >= 0) {
            out = FinishedPixels<Pixel>(pass)[spanned];
            return;
        }
    }
    PixelAt<Pixel>(pass, x, y, out);
}

// The colour of the output pixel (x, y) of a grid alone, without the pixel pass's arrays.
template <class Pixel>
PixelResult MosaicAt(const GridInfo& grid, int32_t x, int32_t y) {
    PixelResult r;
    MosaicAt<Pixel>(PixelPass{grid}, x, y, r);
    return r;
}
