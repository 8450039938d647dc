// The lattice pair (a, b) of a point of the output buffer, taken at the point itself rather
// than at a pixel centre; b is the row coordinate.
#pragma once

#include "grid/GridInfo.h"
#include "grid/Lattice.h"
#include "grid/PopupValues.h"

struct LatticePair {
    double a;
    double b;
};

inline LatticePair LatticePairAt(const GridInfo& grid, double x, double y)
{
    const double dx = x - grid.originX;
    const double dy = y - grid.originY;
    const double u = (dx * grid.cosRot + dy * grid.sinRot) * grid.invCellW;
    const double v = (dy * grid.cosRot - dx * grid.sinRot) * grid.invCellH;
    if (grid.geometry == GEOMETRY_DIAMOND) {
        return LatticePair{v + u, v - u};
    }
    if (grid.geometry == GEOMETRY_TRIANGLE || grid.geometry == GEOMETRY_HEX) {
        return LatticePair{u - LATTICE_SKEW * v, LATTICE_ROW_SCALE * v};
    }
    return LatticePair{u, v};
}
