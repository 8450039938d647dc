// The Hex tiling: one hexagon around every site of the triangular lattice, each pixel owned by
// the nearest site centre in lattice units.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "grid/GridInfo.h"
#include "grid/Inlining.h"
#include "grid/Lattice.h"

// A site's centre in (u, v).
struct HexCentre {
    double x;
    double y;
};

inline HexCentre HexCentreOf(int32_t column, int32_t row) {
    return HexCentre{0.5 * static_cast<double>(row) + static_cast<double>(column),
                     LATTICE_ROW_HEIGHT * static_cast<double>(row)};
}

// The three corners of the lattice triangle that holds a point, their centres, and which of
// them is nearest. family[k] is the edge family of the two corners other than k: 0 along a
// row, 1 to a neighbour in the same column, 2 to one that differs in both.
struct HexCandidates {
    int32_t column[3];
    int32_t row[3];
    HexCentre centre[3];
    int family[3];
    int owner;
};

// The corners of the upper (fa + fb >= 1) or the lower lattice triangle, fixed when compiled so
// that the corners and their families are named by constants wherever they are read.
template <bool Upper>
ZM_ALWAYS_INLINE HexCandidates HexCornersOf(const LatticePoint& p) {
    HexCandidates hex =
        Upper ? HexCandidates{{p.i + 1, p.i, p.i + 1}, {p.j, p.j + 1, p.j + 1}, {}, {0, 1, 2}, 0}
              : HexCandidates{{p.i, p.i + 1, p.i}, {p.j, p.j, p.j + 1}, {}, {2, 1, 0}, 0};
    // A centre equally far from two candidates goes to the one listed first.
    double best = 1e30;
    for (int k = 0; k < 3; ++k) {
        hex.centre[k] = HexCentreOf(hex.column[k], hex.row[k]);
        const double du = p.u - hex.centre[k].x;
        const double dv = p.v - hex.centre[k].y;
        const double e = du * du + dv * dv;
        if (e < best) {
            best = e;
            hex.owner = k;
        }
    }
    return hex;
}

// Calls f with the candidates and the owner's index as a constant (std::integral_constant),
// so that f reads the owner and the other corners without indexing by a variable.
template <bool Upper, class F>
ZM_ALWAYS_INLINE decltype(auto) WithNearestHexSiteIn(const LatticePoint& p, F& f) {
    const HexCandidates hex = HexCornersOf<Upper>(p);
    switch (hex.owner) {
        case 0: return f(hex, std::integral_constant<int, 0>{});
        case 1: return f(hex, std::integral_constant<int, 1>{});
        default: return f(hex, std::integral_constant<int, 2>{});
    }
}

template <class F>
ZM_ALWAYS_INLINE decltype(auto) WithNearestHexSite(const LatticePoint& p, F&& f) {
    if (p.fa + p.fb >= 1.0) {
        return WithNearestHexSiteIn<true>(p, f);
    }
    return WithNearestHexSiteIn<false>(p, f);
}

inline HexCandidates NearestHexSite(const LatticePoint& p) {
    return p.fa + p.fb >= 1.0 ? HexCornersOf<true>(p) : HexCornersOf<false>(p);
}

// Pixels from the point to the perpendicular bisector of the centres of the own site and a
// neighbouring site, the edge their hexagons share. The offset between neighbours has unit
// length in (u, v); edgeNorm turns a distance along it into pixels for its edge family.
inline double HexBisectorDistance(const GridInfo& grid, const LatticePoint& p, const HexCentre& own,
                                  const HexCentre& other, int family) {
    const double ex = other.x - own.x;
    const double ey = other.y - own.y;
    const double mx = own.x + 0.5 * ex;
    const double my = own.y + 0.5 * ey;
    return std::fabs((p.u - mx) * ex + (p.v - my) * ey) * grid.edgeNorm[family];
}

// The same for any neighbour named by its column and row.
inline double HexEdgeDistance(const GridInfo& grid, const LatticePoint& p, int32_t ownColumn, int32_t ownRow,
                              int32_t column, int32_t row) {
    const int family = row == ownRow ? 0 : (column != ownColumn ? 2 : 1);
    return HexBisectorDistance(grid, p, HexCentreOf(ownColumn, ownRow), HexCentreOf(column, row), family);
}
