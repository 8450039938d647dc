#include "sampling/MosaicLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sampling/LatticePair.h"
#include "shell/ParamIds.h"

namespace {

constexpr double MAX_EXTENT = 1e7;
constexpr int32_t MAX_BANDS = 64;

// The table holds two spare columns and rows beyond the floors on either side; every index
// it names must be a 32-bit integer.
bool FitsLattice(double low, double high)
{
    return std::floor(low) - 2.0 >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
           std::floor(high) + 2.0 <= static_cast<double>(std::numeric_limits<int32_t>::max());
}

}  // namespace

bool MosaicLayout(GridInfo& info, int32_t width, int32_t height,
                  std::vector<MosaicColor>& table, MosaicJob& job)
{
    info.cells = nullptr;

    // Grow the output by about one tile so that edge tiles average whole cells.
    const double margin = std::sqrt(info.cellW * info.cellW + info.cellH * info.cellH) * 1.2 + 2.0;
    const double corners[4][2] = {{-margin, -margin},
                                  {width + margin, -margin},
                                  {-margin, height + margin},
                                  {width + margin, height + margin}};
    double minA = 1e300;
    double maxA = -1e300;
    double minB = 1e300;
    double maxB = -1e300;
    for (const auto& corner : corners) {
        const LatticePair p = LatticePairAt(info, corner[0], corner[1]);
        // A cell size or rotation that is not a number must never reach an integer.
        if (!std::isfinite(p.a) || !std::isfinite(p.b)) {
            return false;
        }
        minA = std::min(minA, p.a);
        maxA = std::max(maxA, p.a);
        minB = std::min(minB, p.b);
        maxB = std::max(maxB, p.b);
    }
    if (maxA - minA > MAX_EXTENT || maxB - minB > MAX_EXTENT) {
        return false;
    }
    if (!FitsLattice(minA, maxA) || !FitsLattice(minB, maxB)) {
        return false;
    }

    const int32_t floorMinA = static_cast<int32_t>(std::floor(minA));
    const int32_t floorMaxA = static_cast<int32_t>(std::floor(maxA));
    const int32_t floorMinB = static_cast<int32_t>(std::floor(minB));
    const int32_t floorMaxB = static_cast<int32_t>(std::floor(maxB));
    info.latMinU = floorMinA - 2;
    info.latMinV = floorMinB - 2;
    info.latCols = floorMaxA - floorMinA + 5;
    info.latRows = floorMaxB - floorMinB + 5;
    info.cellsPerSite = info.geometry == GEOMETRY_TRIANGLE ? 2 : 1;

    // Clamped against the layer before becoming integers, so a wide margin cannot overflow.
    job.left = static_cast<int32_t>(std::max(static_cast<double>(info.layerLeft), std::floor(-margin)));
    job.top = static_cast<int32_t>(std::max(static_cast<double>(info.layerTop), std::floor(-margin)));
    job.right = static_cast<int32_t>(
        std::min(static_cast<double>(info.layerRight), std::ceil(width + margin)));
    job.bottom = static_cast<int32_t>(
        std::min(static_cast<double>(info.layerBottom), std::ceil(height + margin)));

    const double spanX = static_cast<double>(job.right) - static_cast<double>(job.left);
    const double spanY = static_cast<double>(job.bottom) - static_cast<double>(job.top);
    const double area = spanX > 0.0 && spanY > 0.0 ? spanX * spanY : 0.0;
    const double count = static_cast<double>(info.cellsPerSite) * static_cast<double>(info.latCols) *
                         static_cast<double>(info.latRows);
    if (count > 2.0 * area + 4096.0) {
        return false;
    }

    table.assign(static_cast<size_t>(count), MosaicColor{0.0f, 0.0f, 0.0f, 0.0f});

    const double rowOrigin = LatticePairAt(info, 0.0, 0.0).b;
    job.rowOrigin = rowOrigin;
    job.rowStepX = LatticePairAt(info, 1.0, 0.0).b - rowOrigin;
    job.rowStepY = LatticePairAt(info, 0.0, 1.0).b - rowOrigin;
    job.info = &info;
    job.cells = table.data();
    job.bandCount = std::min(info.latRows, MAX_BANDS);
    return true;
}
