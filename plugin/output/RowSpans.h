// Stretches of output rows whose pixels all take one finished pixel. The first pixel of a
// stretch to be drawn finds how far it reaches and records it for its row, where every later
// pixel of the row finds it, whichever thread the host gives it to: each pixel of the stretch
// then takes its finished pixel by one look at its row's record instead of locating itself in
// the grid.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "grid/CellAddress.h"
#include "grid/GridInfo.h"
#include "grid/Inlining.h"
#include "grid/Lattice.h"
#include "grid/LatticeFacts.h"

// The stretch a row holds: its first pixel in bits 0 to 15, the pixel after its last in bits 16
// to 31 and the finished pixel it takes in bits 32 to 63. One word, so that a pixel reads a
// whole stretch however the threads write it: every stretch written is true of the frame, so a
// pixel that reads an older one, or finds another thread's in its place, is only slower. On a
// line of its own, so that threads on neighbouring rows do not share it.
// No stretch: it ends where it starts, and holds no pixel at all.
constexpr uint64_t ROW_SPAN_NONE = 0;

struct alignas(64) RowSpanSlot {
    std::atomic<uint64_t> span{ROW_SPAN_NONE};
};

// Rows are at most 65535 pixels wide where they have stretches, so that the pixel after the last
// fits 16 bits.
constexpr int32_t ROW_SPAN_WIDTH_LIMIT = 65535;

struct RowSpansView {
    RowSpanSlot* slots = nullptr;
    int32_t height = 0;  // the rows held; 0 when the frame has none
    int32_t width = 0;
};

// The frame's row records, all empty.
struct RowSpanStore {
    std::unique_ptr<RowSpanSlot[]> slots;
    RowSpansView view;
};

// A fresh record per row for an output of width x height pixels, when its stretches tell
// (MarginStretchesHoldAlongRow holds for every row: the reach it bounds is largest at the first
// or the last row), else none. Throws std::bad_alloc when the records cannot be had.
inline void SizeRowSpans(RowSpanStore& store, const GridInfo& grid, double deepEdge, int32_t width,
                         int32_t height) {
    store = RowSpanStore{};
    if (width <= 0 || height <= 0 || width > ROW_SPAN_WIDTH_LIMIT ||
        !MarginStretchesHoldAlongRow(grid, deepEdge, 0, width) ||
        !MarginStretchesHoldAlongRow(grid, deepEdge, height - 1, width)) {
        return;
    }
    store.slots.reset(new RowSpanSlot[static_cast<size_t>(height)]);
    store.view = RowSpansView{store.slots.get(), height, width};
}

// The finished pixel the stretch its row holds gives the pixel (x, y), or -1 where none does.
ZM_ALWAYS_INLINE int64_t FinishedOfSpan(const RowSpansView& view, int32_t x, int32_t y) {
    if (!(static_cast<uint32_t>(y) < static_cast<uint32_t>(view.height))) {
        return -1;
    }
    const uint64_t span = view.slots[y].span.load(std::memory_order_relaxed);
    const uint32_t first = static_cast<uint32_t>(span & 0xFFFFu);
    const uint32_t end = static_cast<uint32_t>((span >> 16) & 0xFFFFu);
    return static_cast<uint32_t>(x) - first < end - first ? static_cast<int64_t>(span >> 32) : -1;
}

// Stretches shorter than this are not worth proving.
constexpr int32_t ROW_SPAN_LEAST = 4;

// For the pixel (x, y) of a row that takes the finished pixel at index, its own tile own's: how
// far the pixels after it do too, recorded for the row when that is at least ROW_SPAN_LEAST
// pixels. The pixel after it and the guessed last one lie MarginDeep in own, so every pixel
// between takes own's finished pixel (MarginDeepEndsProveTheStretchBetween); a guess that does
// not hold moves back one pixel at a time and then halfway to the pixel after x. The tile comes
// as its three parts rather than by reference, so that the caller's hit need not be kept in
// memory for it.
template <int32_t Geometry>
ZM_NOINLINE void RecordRowSpan(const RowSpansView& view, const GridInfo& grid, double deepEdge, int32_t x,
                               int32_t y, int32_t column, int32_t row, int32_t sub, int64_t index) {
    // Only rows the records hold, and pixels of them: the host may name any.
    if (!(static_cast<uint32_t>(y) < static_cast<uint32_t>(view.height)) || x < 0 ||
        !(x < view.width - (ROW_SPAN_LEAST - 1))) {
        return;
    }
    const int32_t second = x + 1;
    const int32_t least = x + ROW_SPAN_LEAST - 1;
    double u;
    double v;
    PixelCoordinates(grid, second, y, u, v);
    const TileSides<Geometry> sides = TileSidesAt<Geometry>(grid, CellAddress{column, row, sub}, u, v);
    const double stepU = RowStepU(grid);
    const double stepV = RowStepV(grid);
    const double reach = MarginDeepReach(sides, deepEdge, stepU, stepV);
    if (!(second + reach >= least) || !MarginDeep(sides, deepEdge)) {
        return;
    }
    const double end = static_cast<double>(view.width - 1);
    int32_t last = !(second + reach < end) ? view.width - 1 : second + static_cast<int32_t>(reach);
    for (int tries = 0;
         last >= least && !MarginDeep(TileSidesAlong(sides, stepU, stepV, last - second), deepEdge);
         ++tries) {
        last = tries < 2 ? last - 1 : second + (last - second) / 2;
    }
    if (last >= least) {
        const uint64_t span = static_cast<uint64_t>(x) | static_cast<uint64_t>(last + 1) << 16 |
                              static_cast<uint64_t>(index) << 32;
        view.slots[y].span.store(span, std::memory_order_relaxed);
    }
}
