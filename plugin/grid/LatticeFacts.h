// The geometric facts the shortcuts of the band and the pixel pass rely on, each stated once,
// here, as the test of its own name in lattice_facts_test proves it. Every shortcut asks the
// fact it needs by its name rather than arguing it again.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "grid/CellAddress.h"
#include "grid/GridInfo.h"
#include "grid/HexSites.h"
#include "grid/Lattice.h"
#include "grid/PopupValues.h"

// AxesSeparateWithoutRotation: u depends on a pixel's x alone and v on its y alone, so that u
// of a column and v of a row (LatticeUOfColumn, LatticeVOfRow) give every pixel's (u, v) and
// so its lattice point, owner and hit. It holds when sinRot is exactly 0 and the origin is
// finite: then every dx and dy is finite, dy * sinRot and dx * sinRot are zeros, and
// rx = dx * cosRot and ry = dy * cosRot up to the sign of a zero, which no floor, fraction,
// comparison or distance downstream tells (each zero is only added, multiplied, compared or
// taken absolute). A frame whose table was laid out has a finite origin.
inline bool LatticeAxesHold(const GridInfo& grid) {
    return grid.sinRot == 0.0 && std::isfinite(grid.originX) && std::isfinite(grid.originY);
}

// RowIndexIsMonotoneAlongAPixelRow: the row index j of the pixel centres along a pixel row
// only moves one way. It does for Square, Triangle and Hex, whose row coordinate b is v times a
// positive constant, and v is (dy cosRot - dx sinRot) / cellH with dx the only part that
// changes: every step of it is a rounded operation, monotone in its operand. For Diamond
// b = v - u, with v moving against sinRot and u with cosRot, so b is monotone when the two
// have the same sign (or one is 0).
template <int32_t Geometry>
bool RowIndexMonotone(const GridInfo& grid) {
    if constexpr (Geometry == GEOMETRY_DIAMOND) {
        return (grid.sinRot >= 0.0 && grid.cosRot >= 0.0) || (grid.sinRot <= 0.0 && grid.cosRot <= 0.0);
    } else {
        return true;
    }
}

// OwnersComeInRunsAlongAPixelRow: once the owner of the pixel centres along a pixel row is the
// same at two pixels, it is the same at every pixel between them. For Square the column
// floor(u) and the row floor(v) are each monotone in x. Where the axes separate (v is then the
// same all along the row) Diamond's a = v + u and b = v - u are too, and so are Triangle's
// column and row, and within one site its fractions' sum, which picks the half.
template <int32_t Geometry>
bool OwnerRunsHold(const GridInfo& grid) {
    if constexpr (Geometry == GEOMETRY_SQUARE) {
        return true;
    } else if constexpr (Geometry == GEOMETRY_DIAMOND || Geometry == GEOMETRY_TRIANGLE) {
        return LatticeAxesHold(grid);
    } else {
        return false;
    }
}

// HexOwnerRowsFromTheFraction: which site rows can own the points of the lattice row j
// (between the site rows j and j + 1) at the fraction fb of it: row j (lower) and row j + 1
// (upper). With t the distance along u to the nearest site of row j, the nearest of row j + 1
// lies 0.5 - t away, so row j + 1 is nearer by t - 1 + 1.5 fb in squared lattice units: never
// while fb <= 1/3 (t <= 0.5), and row j never while fb >= 2/3, by at least 1.5 times the
// fraction's distance from those bounds. The lattice triangle of a point holds the nearest
// site of each row that can win, so the owner's comparisons see that gap. Held for points whose
// u and v are below 2^24 in size: then fb, the centres and the squared distances are each
// within 1e-8 of their true values, and margins of 1e-6 on fb leave the gap far wider than the
// rounding.
struct HexOwnerRows {
    bool lower;
    bool upper;
};

constexpr double HEX_OWNER_ROWS_LIMIT = 16777216.0;

inline HexOwnerRows HexOwnerRowsAt(double fb) {
    return HexOwnerRows{!(fb >= 2.0 / 3.0 + 1e-6), !(fb <= 1.0 / 3.0 - 1e-6)};
}

// The same for a whole Hex pixel row where the axes separate: v, and with it the lattice row j
// and its fraction fb, is the same all along it, so the site rows that can own its pixels are
// those of its first pixel; both when u at either end of the pixels looked at (u is monotone
// along them) or v is beyond the size for which the fraction tells.
inline HexOwnerRows HexRowOwners(const LatticePoint& first, const LatticePoint& last) {
    if (!(std::fabs(first.v) < HEX_OWNER_ROWS_LIMIT && std::fabs(first.u) < HEX_OWNER_ROWS_LIMIT &&
          std::fabs(last.u) < HEX_OWNER_ROWS_LIMIT)) {
        return HexOwnerRows{true, true};
    }
    return HexOwnerRowsAt(first.fb);
}

// HexPixelRowsOfOneOwnerRowHaveOwnersInRuns: when one site row alone owns a Hex pixel row, the
// owners come in runs: every comparison that picks among the lattice triangle's corners of
// that row is between two sites of one row, one unit apart in u, with the same (v - Y)^2, so it
// turns once along the row (each (u - X)^2 is monotone on its side of the midpoint, and so is
// adding the same term); the owner's column thus only moves one way, from triangle to triangle
// as within one.
inline bool HexRowHasRuns(const HexOwnerRows& owners) { return !(owners.lower && owners.upper); }

// TileDepthsProveTheOwnersBetween: Diamond and Hex tiles are convex, so a tile that holds two
// pixel centres of a pixel row deeper than a margin holds every centre between them as deep,
// and the owner of each is that tile. TileDepth is how far a point lies inside a tile, by its
// own arithmetic rather than the owner's: for Diamond the least of the fractions of (a, b) to
// the tile's sides, for Hex 0.5 less the largest of the point's distances from the tile's
// centre along the three directions to its neighbours (the hexagon's inradius is 0.5 in (u, v)).
// Either is the least of a few affine functions of the point, so along a line it is at least
// the smaller of its values at two points of it. The argument: where ConvexRunsHold, each
// pixel's (u, v) lies within 1e-8 of the exact image of its centre under the affine map of the
// grid (each of dx, dy, the rotation and the scaling is one rounded operation on values below
// 2^24 cells), the images of a pixel row's centres lie on one line, in order, and a depth, the
// lattice pair and the owner's comparisons (as for HexOwnerRows) are each within 1e-8 of their
// exact values. So two centres of a row deeper than CONVEX_RUN_MARGIN in a tile have every
// centre between them deeper than the margin less 1e-7, and each is owned by the tile.
constexpr double CONVEX_RUN_MARGIN = 1e-6;

// Where that holds: every pixel of the output-buffer rectangle [left, right) x [top, bottom)
// lies less than 2^24 cells from the grid's origin along either axis of the frame.
inline bool ConvexRunsHold(const GridInfo& grid, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    auto reach = [](double low, double high, double origin) {
        return std::max(std::fabs(low + 0.5 - origin), std::fabs(high - 0.5 - origin));
    };
    const double dx = reach(static_cast<double>(static_cast<int64_t>(left) + grid.bufferLeft),
                            static_cast<double>(static_cast<int64_t>(right) + grid.bufferLeft), grid.originX);
    const double dy = reach(static_cast<double>(static_cast<int64_t>(top) + grid.bufferTop),
                            static_cast<double>(static_cast<int64_t>(bottom) + grid.bufferTop), grid.originY);
    const double cells = (dx + dy) * std::max(std::fabs(grid.invCellW), std::fabs(grid.invCellH));
    return cells < HEX_OWNER_ROWS_LIMIT;
}

// How deep the point lies inside the tile: negative or below the margin for a point outside it
// or near its edge. Diamond's tile is that of the point's own site, or none.
template <int32_t Geometry>
double TileDepth(const LatticePoint& p, const CellAddress& cell) {
    static_assert(Geometry == GEOMETRY_DIAMOND || Geometry == GEOMETRY_HEX, "Diamond and Hex only");
    if constexpr (Geometry == GEOMETRY_DIAMOND) {
        if (p.i != cell.column || p.j != cell.row) {
            return -1.0;
        }
        return std::min(std::min(p.fa, 1.0 - p.fa), std::min(p.fb, 1.0 - p.fb));
    } else {
        const HexCentre centre = HexCentreOf(cell.column, cell.row);
        const double du = std::fabs(p.u - centre.x);
        const double dv = std::fabs(p.v - centre.y);
        return 0.5 - std::max(du, 0.5 * du + LATTICE_ROW_HEIGHT * dv);
    }
}
