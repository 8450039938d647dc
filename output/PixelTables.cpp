#include "output/PixelTables.h"

#include <cmath>
#include <limits>

#include "grid/CellAddress.h"
#include "grid/Lattice.h"
#include "grid/PopupValues.h"
#include "host/WorldFormat.h"
#include "output/MosaicAt.h"
#include "output/StorePixel.h"

namespace {

// The least edgeDist from which a pixel takes its own tile's colour unchanged, so that its
// output is a function of the own entry alone. Antialiasing blends only within half a pixel of
// an edge: Square and Diamond blend while distCol or distRow is below 0.5, and edgeDist is the
// smaller of the two; Triangle and Hex while edgeDist is below 0.5. The faded gap scales by
// 1 - g with g = (halfGap + 0.5) - edgeDist held to [0, 1]; a difference of two doubles is not
// above 0 exactly when the first is not above the second, so from edgeDist >= halfGap + 0.5
// on g is 0 and the scale is by exactly 1. The hard gap cuts edgeDist <= halfGap, so the next
// double above halfGap is the first it spares; a gap that is not finite spares nothing here.
double DeepEdge(const GridInfo& grid) {
    const bool gap = grid.halfGap > 0.0;
    if (grid.antialias != 0) {
        return gap ? grid.halfGap + 0.5 : 0.5;
    }
    if (!gap) {
        return -std::numeric_limits<double>::infinity();
    }
    return std::isfinite(grid.halfGap) ? std::nextafter(grid.halfGap, std::numeric_limits<double>::infinity())
                                       : std::numeric_limits<double>::quiet_NaN();
}

// Each entry made straight and stored at the output's depth, by the same two steps as every
// pixel's colour.
template <class Pixel>
const Pixel* Finish(const GridInfo& grid, size_t count, std::vector<Pixel>& finished) {
    finished.resize(count);
    for (size_t k = 0; k < count; ++k) {
        StorePixel(Unpremultiply(Widen(grid.cells[k])), finished[k]);
    }
    return finished.data();
}

// Without rotation sinRot is exactly 0, so dy * sinRot and dx * sinRot are zeros and u, and
// with it a pixel's column and distCol, depend on its x alone, v and its row on y alone (a
// zero's sign can differ, which no floor, fraction or distance tells). Each column and row is
// worked out by the same lattice code as any pixel of it.
void FillSquareAxes(GridInfo& grid, PixelTables& tables, int32_t width, int32_t height) {
    tables.squareColumns.resize(static_cast<size_t>(width));
    tables.squareRows.resize(static_cast<size_t>(height));
    for (int32_t x = 0; x < width; ++x) {
        tables.squareColumns[static_cast<size_t>(x)] =
            SquareColumnOf(grid, LatticeAtIn<GEOMETRY_SQUARE>(grid, x, 0));
    }
    for (int32_t y = 0; y < height; ++y) {
        tables.squareRows[static_cast<size_t>(y)] =
            SquareRowOf(grid, LatticeAtIn<GEOMETRY_SQUARE>(grid, 0, y));
    }
    grid.squareColumns = tables.squareColumns.data();
    grid.squareRows = tables.squareRows.data();
    grid.squareWidth = width;
    grid.squareHeight = height;
}

// The same for Diamond, Triangle and Hex, whose lattice pair mixes u and v: u per column and v
// per row, each by the code of every pixel of it.
void FillLatticeAxes(GridInfo& grid, PixelTables& tables, int32_t width, int32_t height) {
    tables.latticeU.resize(static_cast<size_t>(width));
    tables.latticeV.resize(static_cast<size_t>(height));
    for (int32_t x = 0; x < width; ++x) {
        tables.latticeU[static_cast<size_t>(x)] = LatticeUOfColumn(grid, x);
    }
    for (int32_t y = 0; y < height; ++y) {
        tables.latticeV[static_cast<size_t>(y)] = LatticeVOfRow(grid, y);
    }
    grid.latticeU = tables.latticeU.data();
    grid.latticeV = tables.latticeV.data();
    grid.latticeWidth = width;
    grid.latticeHeight = height;
}

}  // namespace

void PreparePixelTables(GridInfo& grid, PixelTables& tables, PF_PixelFormat format, int32_t width,
                        int32_t height) {
    grid.finished8 = nullptr;
    grid.finished16 = nullptr;
    grid.finished32 = nullptr;
    grid.squareColumns = nullptr;
    grid.squareRows = nullptr;
    grid.squareWidth = 0;
    grid.squareHeight = 0;
    grid.latticeU = nullptr;
    grid.latticeV = nullptr;
    grid.latticeWidth = 0;
    grid.latticeHeight = 0;
    if (grid.cells == nullptr || grid.fastPaths == 0 || width <= 0 || height <= 0) {
        return;
    }
    grid.deepEdge = DeepEdge(grid);
    // Finishing runs on the command's thread, once per entry: it pays while the entries are
    // few beside the pixels that take them.
    const size_t count = static_cast<size_t>(grid.latCols) * static_cast<size_t>(grid.latRows) *
                         static_cast<size_t>(grid.cellsPerSite);
    if (static_cast<double>(count) * 16.0 <= static_cast<double>(width) * height) {
        WithPixelType(format, [&](auto pixel) {
            using Pixel = typename decltype(pixel)::type;
            FinishedPixels<Pixel>(grid) = Finish(grid, count, FinishedPixels<Pixel>(tables));
        });
    }
    if (grid.geometry == GEOMETRY_SQUARE && grid.sinRot == 0.0) {
        FillSquareAxes(grid, tables, width, height);
    } else if ((grid.geometry == GEOMETRY_DIAMOND || grid.geometry == GEOMETRY_TRIANGLE ||
                grid.geometry == GEOMETRY_HEX) &&
               LatticeAxesHold(grid)) {
        FillLatticeAxes(grid, tables, width, height);
    }
}
