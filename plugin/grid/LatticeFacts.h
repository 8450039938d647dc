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

// MarginDeepEndsProveTheStretchBetween: every tile is the part of the plane inside all of its
// sides, and how far a point lies inside one side (its slack) is affine in the point. Along a
// pixel row u and v are affine in x up to rounding, so each slack is too: at the pixel n steps
// on it is the slack here plus n times its rate, the change of one pixel to the right
// (TileSidesAlong). So when a pixel centre and the one n pixels on both lie MARGIN lattice units
// beyond the tile edge and beyond the depth deepEdge inside every side of one tile
// (MarginDeep), every pixel centre between them does too, and the lattice code of each of those
// pixels (its owner and edgeDist, however rounded) finds that tile and an edgeDist of at least
// deepEdge: it takes the tile's finished pixel. The margin covers the rounding: the row's
// centres are at most about 2^-26 lattice units off the line while (|dx| + |dy|)
// max(invCellW, invCellH) stays below 2^24; the rate, a rounded product, is off by a few units
// in its last place, which n steps within one tile (its slack changes by at most 1) turn into
// no more than 1e-15; each slack below is within 1e-7 of its true value, and so is every
// fraction and distance of the lattice code; 1e-6 is five times what they can take together.
// Hex's owner, the nearest of the three corners of the lattice triangle that holds the point,
// is then the tile's site: a point inside its hexagon lies in a lattice triangle that has the
// site as a corner (the triangles around it cover its hexagon, and the far edges of those
// triangles lie outside it), and the site is nearer than any other by twice the slack to their
// common side. deepEdge up to 2^20 pixels, whose rounding is far below MARGIN times pixels per
// lattice unit while cells are a pixel or more; a deepEdge not a number takes no stretch.
constexpr double TILE_SIDE_MARGIN = 1e-6;
constexpr double TILE_SIDE_LIMIT = 16777216.0;
constexpr double TILE_DEEP_EDGE_LIMIT = 1048576.0;

// One side of a tile seen from a point: how far the point lies inside it in the side's lattice
// units (negative outside), how that changes with u and with v, and pixels per those units.
struct TileSide {
    double slack;
    double du;
    double dv;
    double norm;
};

// The sides of a tile of the geometry: six for Hex, three for Triangle, four for the others.
template <int32_t Geometry>
constexpr int TILE_SIDE_COUNT = Geometry == GEOMETRY_HEX ? 6 : (Geometry == GEOMETRY_TRIANGLE ? 3 : 4);

template <int32_t Geometry>
struct TileSides {
    TileSide side[TILE_SIDE_COUNT<Geometry>];
};

// The sides of the tile own seen from (u, v), worked out on their own from the tile's lattice
// site rather than by the pixel's code.
template <int32_t Geometry>
TileSides<Geometry> TileSidesAt(const GridInfo& grid, const CellAddress& own, double u, double v) {
    const double i = static_cast<double>(own.column);
    const double j = static_cast<double>(own.row);
    if constexpr (Geometry == GEOMETRY_HEX) {
        const double du = u - (0.5 * j + i);
        const double dv = v - LATTICE_ROW_HEIGHT * j;
        auto side = [&](double ex, double ey, int family) {
            return TileSide{0.5 - (du * ex + dv * ey), -ex, -ey, grid.edgeNorm[family]};
        };
        const double h = LATTICE_ROW_HEIGHT;
        return TileSides<Geometry>{{side(1.0, 0.0, 0), side(-1.0, 0.0, 0), side(0.5, h, 1), side(-0.5, -h, 1),
                                    side(-0.5, h, 2), side(0.5, -h, 2)}};
    } else {
        const LatticePair ab = LatticePairOf<Geometry>(u, v);
        const double fa = ab.a - i;
        const double fb = ab.b - j;
        if constexpr (Geometry == GEOMETRY_TRIANGLE) {
            // a = u - LATTICE_SKEW v, b = LATTICE_ROW_SCALE v; the lower half has fa, fb and
            // 1 - fa - fb at least 0, the upper one 1 - fa, 1 - fb and fa + fb - 1.
            const double s = own.sub != 0 ? -1.0 : 1.0;
            const double base = own.sub != 0 ? 1.0 : 0.0;
            const double da = s * 1.0;
            const double dva = -s * LATTICE_SKEW;
            const double dvb = s * LATTICE_ROW_SCALE;
            return TileSides<Geometry>{
                {TileSide{base + s * fa, da, dva, grid.edgeNorm[0]},
                 TileSide{base + s * fb, 0.0, dvb, grid.edgeNorm[1]},
                 TileSide{s * (1.0 - (fa + fb)), -da, -(dva + dvb), grid.edgeNorm[2]}}};
        } else if constexpr (Geometry == GEOMETRY_DIAMOND) {
            // a = v + u, b = v - u.
            return TileSides<Geometry>{
                {TileSide{fa, 1.0, 1.0, grid.edgeNorm[0]}, TileSide{1.0 - fa, -1.0, -1.0, grid.edgeNorm[0]},
                 TileSide{fb, -1.0, 1.0, grid.edgeNorm[1]}, TileSide{1.0 - fb, 1.0, -1.0, grid.edgeNorm[1]}}};
        } else {
            return TileSides<Geometry>{
                {TileSide{fa, 1.0, 0.0, grid.cellW}, TileSide{1.0 - fa, -1.0, 0.0, grid.cellW},
                 TileSide{fb, 0.0, 1.0, grid.cellH}, TileSide{1.0 - fb, 0.0, -1.0, grid.cellH}}};
        }
    }
}

// Whether the point lies the margin beyond deepEdge inside every side.
template <int32_t Geometry>
bool MarginDeep(const TileSides<Geometry>& sides, double deepEdge) {
    bool deep = true;
    for (const TileSide& s : sides.side) {
        deep &= s.slack >= TILE_SIDE_MARGIN && (s.slack - TILE_SIDE_MARGIN) * s.norm >= deepEdge;
    }
    return deep;
}

// TileDepthsProveTheOwnersBetween: with deepEdge 0, the fact above in the form Average
// sampling takes it. TileDepth is the least slack of a tile's sides seen from a point, worked out
// from the tile's site rather than by the owner's code (the test checks it against TileSidesAt); along a
// pixel row it is the least of a few affine functions of x, so it is at least the smaller of its values at
// two pixels of the row. So two pixel centres of a row whose depth in a tile is at least TILE_SIDE_MARGIN
// have every centre between them inside every side of the tile by the margin less their rounding, and the
// owner's code finds the tile for each of them: Diamond's site is the pair (a, b) rounded down, Hex's the
// nearest corner of the lattice triangle, as above. Where ConvexRunsHold, each pixel's (u, v)
// lies within 1e-8 of the exact image of its centre (each of dx, dy, the rotation and the scaling
// is one rounded operation on values below 2^24 cells).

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
    return cells < TILE_SIDE_LIMIT;
}

// How deep the point lies inside the tile: the least slack of its sides (TileSidesAt), negative
// or below the margin for a point outside it or near its edge, by fewer operations: for Diamond
// the least of the fractions of (a, b) to the sides of its own site's tile (none other is
// measured), for Hex 0.5 less the largest of the point's distances from the tile's centre along
// the three directions to its neighbours.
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

// The sides seen from the pixel centre steps pixels to the right, where one pixel to the right
// moves (u, v) by (stepU, stepV): each slack moved by steps times its rate.
template <int32_t Geometry>
TileSides<Geometry> TileSidesAlong(const TileSides<Geometry>& sides, double stepU, double stepV,
                                   double steps) {
    TileSides<Geometry> along = sides;
    for (TileSide& s : along.side) {
        s.slack += (s.du * stepU + s.dv * stepV) * steps;
    }
    return along;
}

// One pixel to the right on the lattice: the change of (u, v).
inline double RowStepU(const GridInfo& grid) { return grid.cosRot * grid.invCellW; }
inline double RowStepV(const GridInfo& grid) { return -grid.sinRot * grid.invCellH; }

// A guess, in steps of (stepU, stepV) from the point, of where it stops being MarginDeep:
// MarginDeep of TileSidesAlong there then proves or refutes it.
template <int32_t Geometry>
double MarginDeepReach(const TileSides<Geometry>& sides, double deepEdge, double stepU, double stepV) {
    double reach = 1e18;
    for (const TileSide& s : sides.side) {
        const double rate = s.du * stepU + s.dv * stepV;
        if (rate < 0.0) {
            const double need = TILE_SIDE_MARGIN + std::max(deepEdge, 0.0) / s.norm;
            reach = std::min(reach, (s.slack - need) / -rate);
        }
    }
    return reach;
}

// Whether the fact holds for the pixels [0, width) of the output row y: deepEdge is a number no
// larger than the limit, cells are a pixel or more, and the row's ends are within the size for
// which the margin covers the rounding.
inline bool MarginStretchesHoldAlongRow(const GridInfo& grid, double deepEdge, int32_t y, int32_t width) {
    if (!(deepEdge <= TILE_DEEP_EDGE_LIMIT) || !(grid.cellW >= 1.0 && grid.cellH >= 1.0) || width <= 0) {
        return false;
    }
    const double py = static_cast<double>(static_cast<int64_t>(y) + grid.bufferTop) + 0.5;
    const double first = static_cast<double>(grid.bufferLeft) + 0.5;
    const double last = static_cast<double>(static_cast<int64_t>(width - 1) + grid.bufferLeft) + 0.5;
    const double reach = std::max(std::fabs(first - grid.originX), std::fabs(last - grid.originX)) +
                         std::fabs(py - grid.originY);
    return reach * std::max(grid.invCellW, grid.invCellH) < TILE_SIDE_LIMIT;
}
