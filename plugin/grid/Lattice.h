// The one transform from the reference frame to lattice coordinates: of a point, which sizes
// the tile colour table, and of a pixel centre, shared by every geometry and by both the full
// addressing and the owner-only addressing, so that they all agree bit for bit.
#pragma once

#include <cmath>
#include <cstdint>

#include "grid/GeometryDispatch.h"
#include "grid/GridInfo.h"
#include "grid/Inlining.h"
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

// The lattice pair (a, b) of a geometry; b is the row coordinate.
struct LatticePair {
    double a;
    double b;
};

// The geometry's lattice pair of the lattice coordinates (u, v), for one geometry fixed when
// compiled.
template <int32_t Geometry>
ZM_ALWAYS_INLINE LatticePair LatticePairOf(double u, double v) {
    if constexpr (Geometry == GEOMETRY_DIAMOND) {
        return LatticePair{v + u, v - u};
    } else if constexpr (Geometry == GEOMETRY_TRIANGLE || Geometry == GEOMETRY_HEX) {
        return LatticePair{u - LATTICE_SKEW * v, LATTICE_ROW_SCALE * v};
    } else {
        return LatticePair{u, v};
    }
}

// A point of the reference frame on the grid: (u, v) along the grid's axes in cells.
ZM_ALWAYS_INLINE void LatticeCoordinates(const GridInfo& grid, double px, double py, double& u, double& v) {
    const double dx = px - grid.originX;
    const double dy = py - grid.originY;
    const double rx = dx * grid.cosRot + dy * grid.sinRot;
    const double ry = dy * grid.cosRot - dx * grid.sinRot;
    u = rx * grid.invCellW;
    v = ry * grid.invCellH;
}

// A point of the reference frame on the grid: (u, v) and the geometry's lattice pair, for one
// geometry fixed when compiled.
template <int32_t Geometry>
ZM_ALWAYS_INLINE LatticePair LatticePairIn(const GridInfo& grid, double px, double py, double& u, double& v) {
    LatticeCoordinates(grid, px, py, u, v);
    return LatticePairOf<Geometry>(u, v);
}

// The lattice pair of a point of the reference frame, taken at the point itself rather than
// at a pixel centre.
inline LatticePair LatticePairAt(const GridInfo& grid, double px, double py) {
    return WithGeometry(grid.geometry, [&](auto g) {
        double u;
        double v;
        return LatticePairIn<decltype(g)::value>(grid, px, py, u, v);
    });
}

// The pixel centre whose lattice coordinates are (u, v), split into its site and fractions.
template <int32_t Geometry>
ZM_ALWAYS_INLINE LatticePoint LatticePointOf(double u, double v) {
    LatticePoint p;
    p.u = u;
    p.v = v;
    const LatticePair ab = LatticePairOf<Geometry>(u, v);
    const double fi = std::floor(ab.a);
    const double fj = std::floor(ab.b);
    p.i = static_cast<int32_t>(fi);
    p.j = static_cast<int32_t>(fj);
    p.fa = ab.a - fi;
    p.fb = ab.b - fj;
    return p;
}

// The centre of the output buffer's pixel (x, y) in the reference frame. Moved there in
// integers first, so that a pixel gets the same lattice position wherever the host's buffer
// for it starts.
ZM_ALWAYS_INLINE void PixelCoordinates(const GridInfo& grid, int32_t x, int32_t y, double& u, double& v) {
    const double px = static_cast<double>(static_cast<int64_t>(x) + grid.bufferLeft) + 0.5;
    const double py = static_cast<double>(static_cast<int64_t>(y) + grid.bufferTop) + 0.5;
    LatticeCoordinates(grid, px, py, u, v);
}

// The pixel (x, y) of the output buffer, at its centre, for one geometry fixed when compiled.
template <int32_t Geometry>
ZM_ALWAYS_INLINE LatticePoint LatticeAtIn(const GridInfo& grid, int32_t x, int32_t y) {
    double u;
    double v;
    PixelCoordinates(grid, x, y, u, v);
    return LatticePointOf<Geometry>(u, v);
}

// u of the output-buffer column x and v of the row y, by the same code as every pixel of them.
inline double LatticeUOfColumn(const GridInfo& grid, int32_t x) {
    double u;
    double v;
    PixelCoordinates(grid, x, 0, u, v);
    return u;
}

inline double LatticeVOfRow(const GridInfo& grid, int32_t y) {
    double u;
    double v;
    PixelCoordinates(grid, 0, y, u, v);
    return v;
}

inline LatticePoint LatticeAt(const GridInfo& grid, int32_t x, int32_t y) {
    return WithGeometry(grid.geometry, [&](auto g) { return LatticeAtIn<decltype(g)::value>(grid, x, y); });
}
