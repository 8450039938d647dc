// Grids with a hand-made tile colour table, and probes of which tile holds any point, for
// checking the pixel output against.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "grid/CellAddress.h"
#include "grid/GridInfo.h"
#include "grid/PopupValues.h"
#include "sampling/MosaicColor.h"

// A grid and the table its cells point into. Keep it in place once made: grid.cells points
// into table.
struct TiledGrid {
    GridInfo grid{};
    std::vector<MosaicColor> table;

    MosaicColor& Entry(const CellAddress& a) {
        const int32_t dc = a.column - grid.latMinU;
        const int32_t dr = a.row - grid.latMinV;
        return table[static_cast<size_t>((dc + dr * grid.latCols) * grid.cellsPerSite + a.sub)];
    }
};

// Puts a table over the sites [minU, minU + cols) x [minV, minV + rows) under base. Every
// entry gets its own premultiplied colour, alpha between 0.2 and 1; about one in
// transparentOneIn entries is left transparent black (0 = none).
inline void AttachTable(TiledGrid& tiled, const GridInfo& base, int32_t minU, int32_t minV, int32_t cols,
                        int32_t rows, uint32_t seed, int transparentOneIn = 0) {
    tiled.grid = base;
    tiled.grid.latMinU = minU;
    tiled.grid.latMinV = minV;
    tiled.grid.latCols = cols;
    tiled.grid.latRows = rows;
    tiled.grid.cellsPerSite = base.geometry == GEOMETRY_TRIANGLE ? 2 : 1;
    tiled.table.assign(static_cast<size_t>(cols) * rows * tiled.grid.cellsPerSite, MosaicColor{});
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> opacity(0.2f, 1.0f);
    for (MosaicColor& c : tiled.table) {
        if (transparentOneIn > 0 && rng() % transparentOneIn == 0) {
            continue;
        }
        const float a = opacity(rng);
        c = MosaicColor{unit(rng) * a, unit(rng) * a, unit(rng) * a, a};
    }
    tiled.grid.cells = tiled.table.data();
}

// The tile that holds the point (x, y) of the output buffer, not only a pixel centre: the
// grid is moved so that the pixel centre of (0, 0) falls on the point.
inline CellAddress CellAtPoint(const GridInfo& grid, double x, double y) {
    GridInfo moved = grid;
    moved.originX = grid.originX - (x - 0.5);
    moved.originY = grid.originY - (y - 0.5);
    return OwningCell(moved, 0, 0);
}

// Whether every tile within radius of the point, sampled on the circle of that radius, is
// the tile that holds the point. Tiles are convex, so when the answer is yes the point lies
// at least radius * cos(pi / samples) from every edge of its tile.
inline bool ClearOfEdges(const GridInfo& grid, double x, double y, double radius, int samples = 64) {
    const CellAddress own = CellAtPoint(grid, x, y);
    for (int k = 0; k < samples; ++k) {
        const double t = 2.0 * 3.141592653589793 * k / samples;
        if (!SameCell(CellAtPoint(grid, x + radius * std::cos(t), y + radius * std::sin(t)), own)) {
            return false;
        }
    }
    return true;
}
