// u of every column and v of every row of a rectangle of output-buffer pixels, for a frame
// whose grid's axes separate (LatticeAxesHold): worked out once per frame before the bands, by
// the code of every pixel of them, and read by the band pass and the pixel pass alike.
#pragma once

#include <cstdint>
#include <vector>

#include "grid/GridInfo.h"

struct LatticeAxes {
    int32_t left = 0;       // the first column held
    int32_t top = 0;        // the first row held
    std::vector<double> u;  // u of the column left + k at k
    std::vector<double> v;  // v of the row top + k at k
};

// The columns [left, right) and rows [top, bottom) of a grid whose axes separate, else none at
// all. Throws std::bad_alloc when the arrays cannot be had.
LatticeAxes MeasureLatticeAxes(const GridInfo& grid, int32_t left, int32_t top, int32_t right,
                               int32_t bottom);

// Whether the axes hold anything; a frame without them takes every pixel's own lattice code.
inline bool HasAxes(const LatticeAxes& axes) { return !axes.u.empty() && !axes.v.empty(); }

// u of a column and v of a row the axes hold.
inline double ColumnU(const LatticeAxes& axes, int32_t x) {
    return axes.u[static_cast<size_t>(static_cast<int64_t>(x) - axes.left)];
}
inline double RowV(const LatticeAxes& axes, int32_t y) {
    return axes.v[static_cast<size_t>(static_cast<int64_t>(y) - axes.top)];
}
