#include "output/PixelTables.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "grid/CellAddress.h"
#include "grid/Lattice.h"
#include "grid/PopupValues.h"
#include "output/MosaicAt.h"
#include "output/StorePixel.h"
#include "sampling/LatticeAxes.h"
#include "sampling/MosaicJob.h"
#include "suites/WorldFormat.h"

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

// Pixels from a tile's centre to its nearest side, with edgeNorm the tile's width across each
// family of sides: half the least width of a Square, Diamond or Hex tile, and for a Triangle
// 1 / (1 / h0 + 1 / h1 + 1 / h2) of its three heights.
double TileInradius(const GridInfo& grid) {
    const double* h = grid.edgeNorm;
    switch (grid.geometry) {
        case GEOMETRY_DIAMOND: return 0.5 * std::min(h[0], h[1]);
        case GEOMETRY_TRIANGLE: return 1.0 / (1.0 / h[0] + 1.0 / h[1] + 1.0 / h[2]);
        case GEOMETRY_HEX: return 0.5 * std::min({h[0], h[1], h[2]});
        default: return 0.5 * std::min(grid.cellW, grid.cellH);
    }
}

// Entries [first, last) made straight and stored at the output's depth, by the same two steps
// as every pixel's colour.
template <class Pixel>
void Finish(const MosaicColor* cells, size_t first, size_t last, Pixel* finished) {
    for (size_t k = first; k < last; ++k) {
        StorePixel(Unpremultiply(Widen(cells[k])), finished[k]);
    }
}

// An axis is deep where the frame has finished pixels, its cell lies in the table along it and
// its distance reaches deepEdge: the same test as edgeDist >= deepEdge for a pixel whose column
// and row are both deep, since edgeDist is the smaller of the two distances.
SquareAxis Deep(const PixelTables& tables, bool finished, SquareAxis axis) {
    if (finished && axis.offset >= 0 && axis.side.dist >= tables.deepEdge) {
        axis.deepOffset = axis.offset;
    }
    return axis;
}

bool HasFinished(const PixelTables& tables) {
    return !tables.finished8.empty() || !tables.finished16.empty() || !tables.finished32.empty();
}

// The share [count * band / bands, count * (band + 1) / bands) of count items.
struct Share {
    int64_t first;
    int64_t last;
};

Share ShareOf(int64_t count, int32_t band, int32_t bands) {
    return Share{count * band / bands, count * (band + 1) / bands};
}

void Sized(void* context, const MosaicJob& job, PF_PixelFormat format, int32_t width, int32_t height) {
    PixelTables& tables = *static_cast<PixelTables*>(context);
    const GridInfo& grid = *job.info;
    const PixelShortcuts shortcuts = tables.shortcuts;
    tables = PixelTables{};
    tables.format = format;
    tables.shortcuts = shortcuts;
    // Every sample of an 8- or 16-bit layer is finite and not negative, and so are their
    // products, sums and averages, and the entries of tiles nothing was averaged into (+0).
    tables.sparseBlend = shortcuts.sparseBlend && format != PF_PixelFormat_ARGB128;
    if (width <= 0 || height <= 0) {
        return;
    }
    tables.deepEdge = DeepEdge(grid);
    // Finishing costs once per entry: it pays while the entries are few beside the pixels
    // that take them.
    const size_t count = static_cast<size_t>(grid.latCols) * static_cast<size_t>(grid.latRows) *
                         static_cast<size_t>(grid.cellsPerSite);
    if (static_cast<double>(count) * 16.0 <= static_cast<double>(width) * height) {
        WithPixelType(format, [&](auto pixel) {
            FinishedPixels<typename decltype(pixel)::type>(tables).resize(count);
        });
    }
    const bool squareAxes = job.axes != nullptr && grid.geometry == GEOMETRY_SQUARE;
    // Stretches pay where the deep part of a tile is a stretch's least length across, so that
    // most of its pixels' searches find one, and only where the Square tables do not already
    // give every deep pixel its finished pixel. Their finished pixels' indices are recorded in
    // 32 bits.
    const bool spansPay = TileInradius(grid) - std::max(tables.deepEdge, 0.0) >= 0.5 * ROW_SPAN_LEAST;
    if (shortcuts.rowSpans && HasFinished(tables) && !squareAxes && spansPay &&
        count <= static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        SizeRowSpans(tables.spans, grid, tables.deepEdge, width, height);
    }
    if (job.axes == nullptr) {
        return;
    }
    if (grid.geometry == GEOMETRY_SQUARE) {
        tables.squareColumns.resize(static_cast<size_t>(width));
        tables.squareRows.resize(static_cast<size_t>(height));
    } else if (grid.geometry == GEOMETRY_DIAMOND || grid.geometry == GEOMETRY_TRIANGLE ||
               grid.geometry == GEOMETRY_HEX) {
        // The frame's axes hold the output's columns and rows, from its pixel (0, 0) on.
        tables.latticeU = job.axes->u.data() + (0 - static_cast<int64_t>(job.axes->left));
        tables.latticeV = job.axes->v.data() + (0 - static_cast<int64_t>(job.axes->top));
        tables.latticeWidth = width;
        tables.latticeHeight = height;
    }
}

void Band(void* context, const MosaicJob& job, int32_t band) {
    PixelTables& tables = *static_cast<PixelTables*>(context);
    const GridInfo& grid = *job.info;
    const BandRows rows = BandRowsOf(job, band);
    const bool finished = HasFinished(tables);
    if (finished && rows.end > rows.start) {
        const size_t first = static_cast<size_t>(rows.start) * static_cast<size_t>(rows.stride);
        const size_t last = static_cast<size_t>(rows.end) * static_cast<size_t>(rows.stride);
        WithPixelType(tables.format, [&](auto pixel) {
            using Pixel = typename decltype(pixel)::type;
            Finish(job.cells, first, last, FinishedPixels<Pixel>(tables).data());
        });
    }
    if (tables.squareColumns.empty()) {
        return;
    }
    // Each column and row from the frame's axes, as every pixel of it takes its lattice point.
    const LatticeAxes& axes = *job.axes;
    const Share columns = ShareOf(static_cast<int64_t>(tables.squareColumns.size()), band, job.bandCount);
    for (int64_t x = columns.first; x < columns.last; ++x) {
        const double u = ColumnU(axes, static_cast<int32_t>(x));
        tables.squareColumns[static_cast<size_t>(x)] =
            Deep(tables, finished, SquareColumnOf(grid, LatticePointOf<GEOMETRY_SQUARE>(u, 0.0)));
    }
    const Share rowShare = ShareOf(static_cast<int64_t>(tables.squareRows.size()), band, job.bandCount);
    for (int64_t y = rowShare.first; y < rowShare.last; ++y) {
        const double v = RowV(axes, static_cast<int32_t>(y));
        tables.squareRows[static_cast<size_t>(y)] =
            Deep(tables, finished, SquareRowOf(grid, LatticePointOf<GEOMETRY_SQUARE>(0.0, v)));
    }
}

}  // namespace

BandFollowUp PixelTablesFollowUp(PixelTables& tables, PixelShortcuts shortcuts) {
    tables.shortcuts = shortcuts;
    return BandFollowUp{&tables, Sized, Band};
}
