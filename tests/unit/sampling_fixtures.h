// Layers, tables and a brute-force reference for the tile colour sampling tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "AE_Effect.h"
#include "emulator/PixelFormat.h"
#include "emulator/World.h"
#include "grid/CellAddress.h"
#include "grid/GridInfo.h"
#include "sampling/MosaicBand.h"
#include "sampling/MosaicColor.h"
#include "sampling/MosaicJob.h"
#include "sampling/MosaicLayout.h"

// Places world as the source with its pixel (0, 0) at (x, y) of the output buffer; the layer
// covers the whole world unless changed afterwards.
inline void AttachSource(GridInfo& grid, zm::World& world, int32_t x, int32_t y) {
    grid.source = world.def();
    grid.sourceOffsetX = x;
    grid.sourceOffsetY = y;
    grid.sourceWidth = world.width();
    grid.sourceHeight = world.height();
    grid.layerLeft = x;
    grid.layerTop = y;
    grid.layerRight = x + world.width();
    grid.layerBottom = y + world.height();
}

// Random channels: the full integer range, or floats well outside 0 to 1.
template <class Pixel>
void FillRandom(zm::World& world, std::mt19937& rng) {
    for (A_long y = 0; y < world.height(); ++y) {
        for (A_long x = 0; x < world.width(); ++x) {
            Pixel& p = world.At<Pixel>(x, y);
            if constexpr (std::is_same_v<Pixel, PF_PixelFloat>) {
                std::uniform_real_distribution<float> d(-0.5f, 1.5f);
                p = Pixel{d(rng), d(rng), d(rng), d(rng)};
            } else {
                const int top = std::is_same_v<Pixel, PF_Pixel> ? 255 : 32768;
                std::uniform_int_distribution<int> d(0, top);
                using C = decltype(Pixel::alpha);
                p = Pixel{C(d(rng)), C(d(rng)), C(d(rng)), C(d(rng))};
            }
        }
    }
}

// A layer pixel's channels on the 0 to 1 scale, in the order alpha, red, green, blue.
inline void Unit(const PF_Pixel& p, double c[4]) {
    const A_u_char v[4] = {p.alpha, p.red, p.green, p.blue};
    for (int k = 0; k < 4; ++k) c[k] = v[k] / 255.0;
}
inline void Unit(const PF_Pixel16& p, double c[4]) {
    const A_u_short v[4] = {p.alpha, p.red, p.green, p.blue};
    for (int k = 0; k < 4; ++k) c[k] = v[k] / 32768.0;
}
inline void Unit(const PF_PixelFloat& p, double c[4]) {
    const float v[4] = {p.alpha, p.red, p.green, p.blue};
    for (int k = 0; k < 4; ++k) c[k] = v[k];
}

// The table laid out by MosaicLayout and filled by running every band in turn; empty when the
// layout refuses the frame.
template <class Pixel>
std::vector<MosaicColor> SampleSerially(GridInfo& grid, int32_t width, int32_t height) {
    std::vector<MosaicColor> table;
    MosaicJob job{};
    if (!MosaicLayout(grid, width, height, table, job)) return {};
    for (int32_t band = 0; band < job.bandCount; ++band) MosaicBand<Pixel>(job, band);
    return table;
}

// Average sampling done the plain way: every pixel of the visit rectangle, row by row, adds
// its sample to the cell that owns it; then every cell with samples is divided out.
template <class Pixel>
std::vector<MosaicColor> AverageByBruteForce(const GridInfo& grid, const MosaicJob& job) {
    const size_t entries = static_cast<size_t>(grid.cellsPerSite) * grid.latCols * grid.latRows;
    std::vector<double> sums(entries * 4, 0.0);
    std::vector<int> counts(entries, 0);
    for (int32_t y = job.top; y < job.bottom; ++y) {
        for (int32_t x = job.left; x < job.right; ++x) {
            const CellAddress cell = OwningCell(grid, x, y);
            const int32_t c = cell.column - grid.latMinU;
            const int32_t r = cell.row - grid.latMinV;
            if (c < 0 || c >= grid.latCols || r < 0 || r >= grid.latRows) continue;
            const size_t k = static_cast<size_t>(c + r * grid.latCols) * grid.cellsPerSite + cell.sub;
            double s[4] = {0.0, 0.0, 0.0, 0.0};
            const int32_t sx = x - grid.sourceOffsetX;
            const int32_t sy = y - grid.sourceOffsetY;
            if (sx >= 0 && sx < grid.sourceWidth && sy >= 0 && sy < grid.sourceHeight) {
                const auto* row = reinterpret_cast<const char*>(grid.source->data) +
                                  static_cast<ptrdiff_t>(sy) * grid.source->rowbytes;
                Unit(reinterpret_cast<const Pixel*>(row)[sx], s);
            }
            sums[k * 4 + 0] += s[0] * s[1];
            sums[k * 4 + 1] += s[0] * s[2];
            sums[k * 4 + 2] += s[0] * s[3];
            sums[k * 4 + 3] += s[0];
            counts[k] += 1;
        }
    }
    std::vector<MosaicColor> table(entries, MosaicColor{0.0f, 0.0f, 0.0f, 0.0f});
    for (size_t k = 0; k < entries; ++k) {
        if (counts[k] == 0) continue;
        const double f = 1.0 / counts[k];
        table[k] = MosaicColor{float(sums[k * 4] * f), float(sums[k * 4 + 1] * f), float(sums[k * 4 + 2] * f),
                               float(sums[k * 4 + 3] * f)};
    }
    return table;
}

// Bit for bit, so that a -0.0 or a NaN difference shows.
inline ::testing::AssertionResult SameTable(const std::vector<MosaicColor>& expected,
                                            const std::vector<MosaicColor>& actual) {
    if (expected.size() != actual.size()) {
        return ::testing::AssertionFailure() << "sizes " << expected.size() << " and " << actual.size();
    }
    for (size_t k = 0; k < expected.size(); ++k) {
        if (std::memcmp(&expected[k], &actual[k], sizeof(MosaicColor)) != 0) {
            const MosaicColor& e = expected[k];
            const MosaicColor& a = actual[k];
            return ::testing::AssertionFailure()
                   << "entry " << k << ": expected (" << e.red << ", " << e.green << ", " << e.blue << ", "
                   << e.alpha << ") got (" << a.red << ", " << a.green << ", " << a.blue << ", " << a.alpha
                   << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

inline bool IsZero(const MosaicColor& c) {
    return c.red == 0.0f && c.green == 0.0f && c.blue == 0.0f && c.alpha == 0.0f;
}
