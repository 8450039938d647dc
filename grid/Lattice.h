// The lattice coordinates of a pixel centre, shared by every geometry and by both the full
// addressing and the owner-only addressing, so the two agree bit for bit.
#pragma once

#include <cmath>
#include <cstdint>

#include "grid/GeometryDispatch.h"
#include "grid/GridInfo.h"
#include "grid/PopupValues.h"

// The doubles nearest to sqrt(3)/3, 2 sqrt(3)/3 and sqrt(3)/2. Written out rather than computed:
// 1/sqrt(3) and 2/sqrt(3) evaluated at run time come out one unit in the last place higher.
constexpr double LATTICE_SKEW = 0.5773502691896257;
constexpr double LATTICE_ROW_SCALE = 1.1547005383792515;
constexpr double LATTICE_ROW_HEIGHT = 0.8660254037844386;

// A pixel centre on the grid: (u, v) along the grid's axes in cells, the geometry's lattice
// pair (a, b) split into its site (i, j) and the fractions (fa, fb) in [0, 1).
struct LatticePoint {
    double u;
    double v;
    int32_t i;
    int32_t j;
    double fa;
    double fb;
};

// For one geometry, fixed when compiled.
template <int32_t Geometry>
LatticePoint LatticeAtIn(const GridInfo& grid, int32_t x, int32_t y)
{
    // Moved into the reference frame in integers first, so that a pixel gets the same lattice
    // position wherever the host's buffer for it starts.
    const double px = static_cast<double>(static_cast<int64_t>(x) + grid.bufferLeft) + 0.5;
    const double py = static_cast<double>(static_cast<int64_t>(y) + grid.bufferTop) + 0.5;
    const double dx = px - grid.originX;
    const double dy = py - grid.originY;
    const double rx = dx * grid.cosRot + dy * grid.sinRot;
    const double ry = dy * grid.cosRot - dx * grid.sinRot;

    LatticePoint p;
    p.u = rx * grid.invCellW;
    p.v = ry * grid.invCellH;

    double a;
    double b;
    if constexpr (Geometry == GEOMETRY_DIAMOND) {
        a = p.v + p.u;
        b = p.v - p.u;
    } else if constexpr (Geometry == GEOMETRY_TRIANGLE || Geometry == GEOMETRY_HEX) {
        a = p.u - LATTICE_SKEW * p.v;
        b = LATTICE_ROW_SCALE * p.v;
    } else {
        a = p.u;
        b = p.v;
    }
    const double fi = std::floor(a);
    const double fj = std::floor(b);
    p.i = static_cast<int32_t>(fi);
    p.j = static_cast<int32_t>(fj);
    p.fa = a - fi;
    p.fb = b - fj;
    return p;
}

inline LatticePoint LatticeAt(const GridInfo& grid, int32_t x, int32_t y)
{
    return WithGeometry(grid.geometry,
                        [&](auto g) { return LatticeAtIn<decltype(g)::value>(grid, x, y); });
}
