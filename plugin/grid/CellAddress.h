// Which tile a pixel belongs to, how far its centre lies from that tile's nearest edge, and
// which tile lies across that edge. Inline: the per-pixel and the band code call it per pixel.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "grid/GridInfo.h"
#include "grid/HexSites.h"
#include "grid/Inlining.h"
#include "grid/Lattice.h"
#include "grid/PopupValues.h"
#include "grid/SquareAxis.h"

// One tile: a lattice site and, for Triangle, which half of the site's rhombus.
struct CellAddress {
    int32_t column;
    int32_t row;
    int32_t sub;  // 0; 1 for the upper triangle of a Triangle site
};

inline bool SameCell(const CellAddress& a, const CellAddress& b) {
    return a.column == b.column && a.row == b.row && a.sub == b.sub;
}

struct CellHit {
    CellAddress own;     // the tile that holds the pixel centre
    double edgeDist;     // pixels from the centre to the own tile's nearest edge
    double distCol;      // Square and Diamond: pixels to the nearer column edge
    double distRow;      // Square and Diamond: pixels to the nearer row edge
    int32_t stepCol;     // Square and Diamond: -1 or +1, the side of that column edge
    int32_t stepRow;     // Square and Diamond: -1 or +1, the side of that row edge
    CellAddress across;  // Triangle and Hex: the tile beyond the nearest edge
};

// A Triangle site's rhombus is cut along a + b = i + j + 1; a centre exactly on that diagonal
// belongs to the upper triangle.
inline bool TriangleIsUpper(const LatticePoint& p) { return p.fa + p.fb >= 1.0; }

template <int32_t Geometry>
ZM_ALWAYS_INLINE CellAddress OwningCellAt(const LatticePoint& p) {
    if constexpr (Geometry == GEOMETRY_TRIANGLE) {
        return CellAddress{p.i, p.j, TriangleIsUpper(p) ? 1 : 0};
    } else if constexpr (Geometry == GEOMETRY_HEX) {
        return WithNearestHexSite(p, [](const HexCandidates& hex, auto owner) ZM_INLINE_LAMBDA {
            return CellAddress{hex.column[owner.value], hex.row[owner.value], 0};
        });
    } else {
        return CellAddress{p.i, p.j, 0};
    }
}

template <int32_t Geometry>
ZM_ALWAYS_INLINE CellAddress OwningCellIn(const GridInfo& grid, int32_t x, int32_t y) {
    return OwningCellAt<Geometry>(LatticeAtIn<Geometry>(grid, x, y));
}

inline CellAddress OwningCell(const GridInfo& grid, int32_t x, int32_t y) {
    return WithGeometry(grid.geometry, [&](auto g) { return OwningCellIn<decltype(g)::value>(grid, x, y); });
}

// One axis of a Square tile: f is the fraction of the lattice coordinate along it and size
// the cell's size along it in pixels. A centre midway between two edges steps to the higher
// side.
inline SquareSide SquareSideOf(double f, double size) {
    const double low = f * size;
    const double high = size - low;
    return SquareSide{std::min(low, high), low < high ? -1 : 1};
}

// The two axes put together. Each depends on its own fraction alone.
inline void SetSquareHit(const SquareAxis& column, const SquareAxis& row, CellHit& hit) {
    hit.own = CellAddress{column.cell, row.cell, 0};
    hit.distCol = column.side.dist;
    hit.distRow = row.side.dist;
    hit.stepCol = column.side.step;
    hit.stepRow = row.side.step;
    hit.edgeDist = std::min(hit.distCol, hit.distRow);
}

// A Square table index is dr * latCols + dc, one site per entry (as FindCell forms it).
inline SquareAxis SquareColumnOf(const GridInfo& grid, const LatticePoint& p) {
    const int64_t dc = static_cast<int64_t>(p.i) - grid.latMinU;
    return SquareAxis{p.i, SquareSideOf(p.fa, grid.cellW), dc >= 0 && dc < grid.latCols ? dc : -1};
}

inline SquareAxis SquareRowOf(const GridInfo& grid, const LatticePoint& p) {
    const int64_t dr = static_cast<int64_t>(p.j) - grid.latMinV;
    return SquareAxis{p.j, SquareSideOf(p.fb, grid.cellH),
                      dr >= 0 && dr < grid.latRows ? dr * grid.latCols : -1};
}

inline void LocateSquare(const GridInfo& grid, const LatticePoint& p, CellHit& hit) {
    SetSquareHit(SquareColumnOf(grid, p), SquareRowOf(grid, p), hit);
}

inline void LocateDiamond(const GridInfo& grid, const LatticePoint& p, CellHit& hit) {
    hit.distCol = grid.edgeNorm[0] * std::min(p.fa, 1.0 - p.fa);
    hit.distRow = grid.edgeNorm[1] * std::min(p.fb, 1.0 - p.fb);
    hit.stepCol = p.fa < 1.0 - p.fa ? -1 : 1;
    hit.stepRow = p.fb < 1.0 - p.fb ? -1 : 1;
    hit.edgeDist = std::min(hit.distCol, hit.distRow);
}

inline void LocateTriangle(const GridInfo& grid, const LatticePoint& p, CellHit& hit) {
    const double s = p.fa + p.fb;
    const bool upper = TriangleIsUpper(p);
    const int32_t t = upper ? 1 : 0;
    const int32_t sigma = upper ? 1 : -1;
    hit.own = CellAddress{p.i, p.j, t};

    const double ea = upper ? p.fa - 1.0 : p.fa;
    const double eb = upper ? p.fb - 1.0 : p.fb;
    const double d0 = std::fabs(ea) * grid.edgeNorm[0];       // the edge of constant a
    const double d1 = std::fabs(eb) * grid.edgeNorm[1];       // the edge of constant b
    const double d2 = std::fabs(s - 1.0) * grid.edgeNorm[2];  // the diagonal
    hit.edgeDist = std::min(d0, std::min(d1, d2));

    // On a tie the diagonal wins over the edge of constant a, and that edge over the other.
    if (hit.edgeDist == d2) {
        hit.across = CellAddress{p.i, p.j, 1 - t};
    } else if (hit.edgeDist == d0) {
        hit.across = CellAddress{p.i + sigma, p.j, 1 - t};
    } else {
        hit.across = CellAddress{p.i, p.j + sigma, 1 - t};
    }
}

// The edge the own hexagon shares with the hexagon of (column, row), when nearer than the
// nearest found so far.
inline void MeasureHexEdge(const GridInfo& grid, const LatticePoint& p, int32_t column, int32_t row,
                           CellHit& hit) {
    const double dist = HexEdgeDistance(grid, p, hit.own.column, hit.own.row, column, row);
    if (dist < hit.edgeDist) {
        hit.edgeDist = dist;
        hit.across = CellAddress{column, row, 0};
    }
}

// Every side of the own hexagon, kept out of line: only cells taller than wide need it.
ZM_NOINLINE inline void MeasureEveryHexSide(const GridInfo& grid, const LatticePoint& p, CellHit& hit) {
    const int32_t c = hit.own.column;
    const int32_t r = hit.own.row;
    MeasureHexEdge(grid, p, c + 1, r, hit);
    MeasureHexEdge(grid, p, c - 1, r, hit);
    MeasureHexEdge(grid, p, c, r + 1, hit);
    MeasureHexEdge(grid, p, c - 1, r + 1, hit);
    MeasureHexEdge(grid, p, c, r - 1, hit);
    MeasureHexEdge(grid, p, c + 1, r - 1, hit);
}

ZM_ALWAYS_INLINE void LocateHex(const GridInfo& grid, const LatticePoint& p, CellHit& hit) {
    WithNearestHexSite(p, [&](const HexCandidates& hex, auto owner) ZM_INLINE_LAMBDA {
        constexpr int own = decltype(owner)::value;
        hit.own = CellAddress{hex.column[own], hex.row[own], 0};
        hit.edgeDist = 1e30;
        hit.across = hit.own;

        // The other two corners in their order, each with the centres and the edge family the
        // candidates already hold: the same operations on the same operands as naming them anew.
        auto measure = [&](auto other) ZM_INLINE_LAMBDA {
            constexpr int k = decltype(other)::value;
            const double dist =
                HexBisectorDistance(grid, p, hex.centre[own], hex.centre[k], hex.family[3 - own - k]);
            if (dist < hit.edgeDist) {
                hit.edgeDist = dist;
                hit.across = CellAddress{hex.column[k], hex.row[k], 0};
            }
        };
        measure(std::integral_constant < int, own == 0 ? 1 : 0 > {});
        measure(std::integral_constant < int, own == 2 ? 1 : 2 > {});
        // The two edges facing the other corners of the lattice triangle are the nearest while
        // cells are no taller than wide; on cells stretched along V another side of the same
        // hexagon can be nearer in pixels, so there every side is measured. Only a strictly
        // nearer side replaces the choice, so measuring those two again changes nothing.
        if (grid.cellH > grid.cellW) {
            MeasureEveryHexSide(grid, p, hit);
        }
    });
}

// The hit of a pixel centre already on the lattice.
template <int32_t Geometry>
ZM_ALWAYS_INLINE CellHit LocateCellAt(const GridInfo& grid, const LatticePoint& p) {
    CellHit hit{};
    hit.own = CellAddress{p.i, p.j, 0};
    if constexpr (Geometry == GEOMETRY_TRIANGLE) {
        LocateTriangle(grid, p, hit);
    } else if constexpr (Geometry == GEOMETRY_HEX) {
        LocateHex(grid, p, hit);
    } else if constexpr (Geometry == GEOMETRY_DIAMOND) {
        LocateDiamond(grid, p, hit);
    } else {
        LocateSquare(grid, p, hit);
    }
    return hit;
}

template <int32_t Geometry>
CellHit LocateCellIn(const GridInfo& grid, int32_t x, int32_t y) {
    return LocateCellAt<Geometry>(grid, LatticeAtIn<Geometry>(grid, x, y));
}

inline CellHit LocateCell(const GridInfo& grid, int32_t x, int32_t y) {
    return WithGeometry(grid.geometry, [&](auto g) { return LocateCellIn<decltype(g)::value>(grid, x, y); });
}
