#include "sampling/MosaicLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "grid/BuildGridInfo.h"
#include "grid/Lattice.h"
#include "grid/PopupValues.h"

namespace {

constexpr double MAX_EXTENT = 1e7;
constexpr int32_t MAX_BANDS = 64;

// A rectangle of output-buffer pixels, right and bottom exclusive.
struct PixelRect {
    int64_t left;
    int64_t top;
    int64_t right;
    int64_t bottom;
};

// The range of the lattice pair (a, b) over a rectangle grown by the margin.
struct LatticeBox {
    double minA;
    double maxA;
    double minB;
    double maxB;
};

// The table holds two spare columns and rows beyond the floors on either side; every index
// it names must be a 32-bit integer.
bool FitsLattice(double low, double high) {
    return std::floor(low) - 2.0 >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
           std::floor(high) + 2.0 <= static_cast<double>(std::numeric_limits<int32_t>::max());
}

// The corners are moved into the reference frame in integers before the margin is added, so
// that a rectangle of the frame has one box whichever buffer it is seen from. False when a
// corner is not a finite lattice position: a cell size or rotation that is not a number must
// never reach an integer.
bool BoxOf(const GridInfo& info, const PixelRect& r, double margin, LatticeBox& box) {
    const double left = static_cast<double>(r.left + info.bufferLeft) - margin;
    const double top = static_cast<double>(r.top + info.bufferTop) - margin;
    const double right = static_cast<double>(r.right + info.bufferLeft) + margin;
    const double bottom = static_cast<double>(r.bottom + info.bufferTop) + margin;
    const double corners[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    box = LatticeBox{1e300, -1e300, 1e300, -1e300};
    for (const auto& corner : corners) {
        const LatticePair p = LatticePairAt(info, corner[0], corner[1]);
        if (!std::isfinite(p.a) || !std::isfinite(p.b)) {
            return false;
        }
        box.minA = std::min(box.minA, p.a);
        box.maxA = std::max(box.maxA, p.a);
        box.minB = std::min(box.minB, p.b);
        box.maxB = std::max(box.maxB, p.b);
    }
    return FitsLattice(box.minA, box.maxA) && FitsLattice(box.minB, box.maxB);
}

// Table entries for the box: its floors with two spare columns and rows on either side.
double EntriesOf(const GridInfo& info, const LatticeBox& box) {
    const double cols = std::floor(box.maxA) - std::floor(box.minA) + 5.0;
    const double rows = std::floor(box.maxB) - std::floor(box.minB) + 5.0;
    return static_cast<double>(info.cellsPerSite) * cols * rows;
}

// The layer pixels within the margin of the rectangle. Clamped against the layer before
// becoming integers, so a wide margin cannot overflow.
PixelRect VisitOf(const GridInfo& info, const PixelRect& r, double margin) {
    return PixelRect{static_cast<int64_t>(std::max(static_cast<double>(info.layerLeft),
                                                   std::floor(static_cast<double>(r.left) - margin))),
                     static_cast<int64_t>(std::max(static_cast<double>(info.layerTop),
                                                   std::floor(static_cast<double>(r.top) - margin))),
                     static_cast<int64_t>(std::min(static_cast<double>(info.layerRight),
                                                   std::ceil(static_cast<double>(r.right) + margin))),
                     static_cast<int64_t>(std::min(static_cast<double>(info.layerBottom),
                                                   std::ceil(static_cast<double>(r.bottom) + margin)))};
}

double AreaOf(const PixelRect& r) {
    const double spanX = static_cast<double>(r.right) - static_cast<double>(r.left);
    const double spanY = static_cast<double>(r.bottom) - static_cast<double>(r.top);
    return spanX > 0.0 && spanY > 0.0 ? spanX * spanY : 0.0;
}

// The row coordinate of an output-buffer pixel corner, moved into the reference frame first.
double RowAt(const GridInfo& info, int64_t x, int64_t y) {
    return LatticePairAt(info, static_cast<double>(x + info.bufferLeft),
                         static_cast<double>(y + info.bufferTop))
        .b;
}

}  // namespace

bool MosaicLayout(GridInfo& info, int32_t width, int32_t height, std::vector<MosaicColor>& table,
                  MosaicJob& job) {
    info.cells = nullptr;

    const double margin = TileMargin(info.cellW, info.cellH);
    const PixelRect output{0, 0, width, height};
    // Whether the frame is refused is the whole frame's answer, whatever part of it this call
    // renders: it is decided for the layer and this buffer together, as if that were the
    // output. For a buffer that is the whole layer, that is the buffer itself.
    const PixelRect frame{std::min<int64_t>(info.layerLeft, 0), std::min<int64_t>(info.layerTop, 0),
                          std::max<int64_t>(info.layerRight, width),
                          std::max<int64_t>(info.layerBottom, height)};
    LatticeBox frameBox;
    if (!BoxOf(info, frame, margin, frameBox)) {
        return false;
    }
    if (frameBox.maxA - frameBox.minA > MAX_EXTENT || frameBox.maxB - frameBox.minB > MAX_EXTENT) {
        return false;
    }
    LatticeBox box;
    if (!BoxOf(info, output, margin, box)) {
        return false;
    }

    const int32_t floorMinA = static_cast<int32_t>(std::floor(box.minA));
    const int32_t floorMaxA = static_cast<int32_t>(std::floor(box.maxA));
    const int32_t floorMinB = static_cast<int32_t>(std::floor(box.minB));
    const int32_t floorMaxB = static_cast<int32_t>(std::floor(box.maxB));
    info.latMinU = floorMinA - 2;
    info.latMinV = floorMinB - 2;
    info.latCols = floorMaxA - floorMinA + 5;
    info.latRows = floorMaxB - floorMinB + 5;
    info.cellsPerSite = info.geometry == GEOMETRY_TRIANGLE ? 2 : 1;

    // The tiles of the output and those across their edges are averaged whole.
    const PixelRect visit = VisitOf(info, output, SampleReach(info.cellW, info.cellH));
    job.left = static_cast<int32_t>(visit.left);
    job.top = static_cast<int32_t>(visit.top);
    job.right = static_cast<int32_t>(visit.right);
    job.bottom = static_cast<int32_t>(visit.bottom);

    if (EntriesOf(info, frameBox) > 2.0 * AreaOf(VisitOf(info, frame, margin)) + 4096.0) {
        return false;
    }

    const double count = static_cast<double>(info.cellsPerSite) * static_cast<double>(info.latCols) *
                         static_cast<double>(info.latRows);
    table.assign(static_cast<size_t>(count), MosaicColor{0.0f, 0.0f, 0.0f, 0.0f});

    const double rowOrigin = RowAt(info, 0, 0);
    job.rowOrigin = rowOrigin;
    job.rowStepX = RowAt(info, 1, 0) - rowOrigin;
    job.rowStepY = RowAt(info, 0, 1) - rowOrigin;
    job.info = &info;
    job.cells = table.data();
    job.bandCount = std::min(info.latRows, MAX_BANDS);
    return true;
}
