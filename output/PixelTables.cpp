#include "output/PixelTables.h"

#include <cmath>
#include <limits>

#include "grid/CellAddress.h"
#include "grid/Lattice.h"
#include "grid/PopupValues.h"
#include "host/WorldFormat.h"
#include "output/MosaicAt.h"
#include "output/StorePixel.h"
#include "sampling/MosaicJob.h"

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

// Entries [first, last) made straight and stored at the output's depth, by the same two steps
// as every pixel's colour.
template <class Pixel>
void Finish(const MosaicColor* cells, size_t first, size_t last, Pixel* finished) {
    for (size_t k = first; k < last; ++k) {
        StorePixel(Unpremultiply(Widen(cells[k])), finished[k]);
    }
}

// Without rotation sinRot is exactly 0, so dy * sinRot and dx * sinRot are zeros and u, and
// with it a pixel's column and distCol, depend on its x alone, v and its row on y alone (a
// zero's sign can differ, which no floor, fraction or distance tells). Each column and row is
// worked out by the same lattice code as any pixel of it. An axis is deep where the frame has
// finished pixels, its cell lies in the table along it and its distance reaches deepEdge: the
// same test as edgeDist >= deepEdge for a pixel whose column and row are both deep, since
// edgeDist is the smaller of the two distances.
SquareAxis Deep(const GridInfo& grid, bool finished, SquareAxis axis) {
    if (finished && axis.offset >= 0 && axis.side.dist >= grid.deepEdge) {
        axis.deepOffset = axis.offset;
    }
    return axis;
}

bool HasFinished(const GridInfo& grid) {
    return grid.finished8 != nullptr || grid.finished16 != nullptr || grid.finished32 != nullptr;
}

// The share [count * band / bands, count * (band + 1) / bands) of count items.
struct Share {
    int64_t first;
    int64_t last;
};

Share ShareOf(int64_t count, int32_t band, int32_t bands) {
    return Share{count * band / bands, count * (band + 1) / bands};
}

// One array of the tables sized, for the grid to borrow.
template <class T>
const T* SizedArray(std::vector<T>& array, int32_t count) {
    array.resize(static_cast<size_t>(count));
    return array.data();
}

void Sized(void* context, GridInfo& grid, PF_PixelFormat format, int32_t width, int32_t height) {
    PixelTables& tables = *static_cast<PixelTables*>(context);
    tables.format = format;
    if (width <= 0 || height <= 0) {
        return;
    }
    grid.deepEdge = DeepEdge(grid);
    // Finishing costs once per entry: it pays while the entries are few beside the pixels
    // that take them.
    const size_t count = static_cast<size_t>(grid.latCols) * static_cast<size_t>(grid.latRows) *
                         static_cast<size_t>(grid.cellsPerSite);
    if (static_cast<double>(count) * 16.0 <= static_cast<double>(width) * height) {
        WithPixelType(format, [&](auto pixel) {
            using Pixel = typename decltype(pixel)::type;
            auto& finished = FinishedPixels<Pixel>(tables);
            finished.resize(count);
            FinishedPixels<Pixel>(grid) = finished.data();
        });
    }
    if (grid.geometry == GEOMETRY_SQUARE && grid.sinRot == 0.0) {
        grid.squareColumns = SizedArray(tables.squareColumns, width);
        grid.squareRows = SizedArray(tables.squareRows, height);
        grid.squareWidth = width;
        grid.squareHeight = height;
    } else if ((grid.geometry == GEOMETRY_DIAMOND || grid.geometry == GEOMETRY_TRIANGLE ||
                grid.geometry == GEOMETRY_HEX) &&
               LatticeAxesHold(grid)) {
        grid.latticeU = SizedArray(tables.latticeU, width);
        grid.latticeV = SizedArray(tables.latticeV, height);
        grid.latticeWidth = width;
        grid.latticeHeight = height;
    }
}

void Band(void* context, const MosaicJob& job, int32_t band) {
    PixelTables& tables = *static_cast<PixelTables*>(context);
    const GridInfo& grid = *job.info;
    const BandRows rows = BandRowsOf(job, band);
    if (HasFinished(grid) && rows.end > rows.start) {
        const size_t first = static_cast<size_t>(rows.start) * static_cast<size_t>(rows.stride);
        const size_t last = static_cast<size_t>(rows.end) * static_cast<size_t>(rows.stride);
        WithPixelType(tables.format, [&](auto pixel) {
            using Pixel = typename decltype(pixel)::type;
            Finish(job.cells, first, last, FinishedPixels<Pixel>(tables).data());
        });
    }
    if (grid.latticeU != nullptr) {
        // Diamond, Triangle and Hex, whose lattice pair mixes u and v: u per column and v per
        // row, each by the code of every pixel of it.
        const Share columns = ShareOf(grid.latticeWidth, band, job.bandCount);
        for (int64_t x = columns.first; x < columns.last; ++x) {
            tables.latticeU[static_cast<size_t>(x)] = LatticeUOfColumn(grid, static_cast<int32_t>(x));
        }
        const Share rowShare = ShareOf(grid.latticeHeight, band, job.bandCount);
        for (int64_t y = rowShare.first; y < rowShare.last; ++y) {
            tables.latticeV[static_cast<size_t>(y)] = LatticeVOfRow(grid, static_cast<int32_t>(y));
        }
    }
    if (grid.squareColumns == nullptr) {
        return;
    }
    const bool finished = HasFinished(grid);
    const Share columns = ShareOf(grid.squareWidth, band, job.bandCount);
    for (int64_t x = columns.first; x < columns.last; ++x) {
        tables.squareColumns[static_cast<size_t>(x)] =
            Deep(grid, finished,
                 SquareColumnOf(grid, LatticeAtIn<GEOMETRY_SQUARE>(grid, static_cast<int32_t>(x), 0)));
    }
    const Share rowShare = ShareOf(grid.squareHeight, band, job.bandCount);
    for (int64_t y = rowShare.first; y < rowShare.last; ++y) {
        tables.squareRows[static_cast<size_t>(y)] =
            Deep(grid, finished,
                 SquareRowOf(grid, LatticeAtIn<GEOMETRY_SQUARE>(grid, 0, static_cast<int32_t>(y))));
    }
}

}  // namespace

BandFollowUp PixelTablesFollowUp(PixelTables& tables) { return BandFollowUp{&tables, Sized, Band}; }
