// One sample of the source layer for an output-buffer position: its four channels on the
// 0 to 1 scale, straight, or transparent where there is no source pixel.
#pragma once

#include <cstdint>

#include "AE_Effect.h"
#include "grid/GridInfo.h"
#include "grid/Inlining.h"

struct SourceSample {
    double alpha;
    double red;
    double green;
    double blue;
};

// v / 255.0 for every 8-bit value, worked out once by the compiler: the same doubles as the
// division, without a division per channel.
struct UnitTable8 {
    double value[256];
};

constexpr UnitTable8 MakeUnitTable8() {
    UnitTable8 table{};
    for (int v = 0; v < 256; ++v) {
        table.value[v] = static_cast<double>(v) / 255.0;
    }
    return table;
}

inline constexpr UnitTable8 UNIT_TABLE_8 = MakeUnitTable8();

// 8-bit channels run to 255 and 16-bit ones to 32768; float channels are taken unclamped.
inline double UnitChannel(A_u_char v) { return UNIT_TABLE_8.value[v]; }
inline double UnitChannel(A_u_short v) { return static_cast<double>(v) * 3.0517578125e-05; }
inline double UnitChannel(PF_FpShort v) { return static_cast<double>(v); }

// One row of the source, found once for all the pixels read from it: no pixel can be read when
// the row lies outside the source or there is no source.
template <class Pixel>
struct SourceRow {
    const Pixel* pixels;  // the row's pixel 0
    int64_t offsetX;      // subtracted from an output-buffer x to give the source x
    int64_t width;        // pixels that can be read; 0 for none
};

template <class Pixel>
SourceRow<Pixel> SourceRowAt(const GridInfo& grid, int32_t y) {
    const int64_t sy = static_cast<int64_t>(y) - grid.sourceOffsetY;
    if (grid.source == nullptr || sy < 0 || sy >= grid.sourceHeight) {
        return SourceRow<Pixel>{nullptr, 0, 0};
    }
    const char* row =
        reinterpret_cast<const char*>(grid.source->data) + sy * static_cast<int64_t>(grid.source->rowbytes);
    return SourceRow<Pixel>{reinterpret_cast<const Pixel*>(row), grid.sourceOffsetX, grid.sourceWidth};
}

template <class Pixel>
ZM_ALWAYS_INLINE SourceSample SampleOf(const Pixel& p) {
    return SourceSample{UnitChannel(p.alpha), UnitChannel(p.red), UnitChannel(p.green), UnitChannel(p.blue)};
}

template <class Pixel>
ZM_ALWAYS_INLINE SourceSample ReadRow(const SourceRow<Pixel>& row, int32_t x) {
    const int64_t sx = static_cast<int64_t>(x) - row.offsetX;
    if (sx < 0 || sx >= row.width) {
        return SourceSample{0.0, 0.0, 0.0, 0.0};
    }
    return SampleOf(row.pixels[sx]);
}

template <class Pixel>
ZM_ALWAYS_INLINE SourceSample ReadSource(const GridInfo& grid, int32_t x, int32_t y) {
    return ReadRow(SourceRowAt<Pixel>(grid, y), x);
}
