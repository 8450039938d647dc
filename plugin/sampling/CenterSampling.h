// Center sampling: each tile of a band takes the colour of the layer pixel under its centre.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "grid/Lattice.h"
#include "grid/PopupValues.h"
#include "sampling/MosaicJob.h"
#include "sampling/SourceSample.h"

// The lattice coordinates (u, v) of a tile's centre.
struct TileCentre {
    double u;
    double v;
};

inline TileCentre TileCentreOf(int32_t geometry, int32_t column, int32_t row, int32_t sub) {
    const double i = static_cast<double>(column);
    const double j = static_cast<double>(row);
    if (geometry == GEOMETRY_DIAMOND) {
        // The point whose lattice pair is (i + 0.5, j + 0.5).
        return TileCentre{((i + 0.5) - (j + 0.5)) * 0.5, ((i + 0.5) + (j + 0.5)) * 0.5};
    }
    if (geometry == GEOMETRY_TRIANGLE) {
        // The centroid of the lower (sub 0) or upper (sub 1) triangle of the site.
        const double t = sub == 0 ? 0.3333333333333333 : 0.6666666666666666;
        const double a = i + t;
        const double b = j + t;
        return TileCentre{a + 0.5 * b, LATTICE_ROW_HEIGHT * b};
    }
    if (geometry == GEOMETRY_HEX) {
        return TileCentre{i + 0.5 * j, LATTICE_ROW_HEIGHT * j};
    }
    return TileCentre{i + 0.5, j + 0.5};
}

// floor(v) held into [low, high]; a position that is not a number takes low. v is in the
// reference frame and the result in the output buffer, offset being where the buffer's pixel 0
// lies in the reference frame: the floor is taken where the grid lies, so that a centre on a
// pixel boundary picks the same pixel wherever the host's buffer starts.
inline int32_t ClampedFloor(double v, int32_t low, int32_t high, int32_t offset) {
    const double f = std::floor(v);
    const int64_t lowRef = static_cast<int64_t>(low) + offset;
    const int64_t highRef = static_cast<int64_t>(high) + offset;
    if (!(f > static_cast<double>(lowRef))) {
        return low;
    }
    return f < static_cast<double>(highRef) ? static_cast<int32_t>(static_cast<int64_t>(f) - offset) : high;
}

template <class Pixel>
void CenterSampling(const MosaicJob& job, const BandRows& rows) {
    const GridInfo& info = *job.info;
    if (info.layerRight <= info.layerLeft || info.layerBottom <= info.layerTop) {
        return;
    }
    MosaicColor* entry = job.cells + static_cast<ptrdiff_t>(rows.start) * rows.stride;
    for (int32_t r = rows.start; r < rows.end; ++r) {
        for (int32_t c = 0; c < info.latCols; ++c) {
            for (int32_t sub = 0; sub < info.cellsPerSite; ++sub) {
                const TileCentre centre =
                    TileCentreOf(info.geometry, c + info.latMinU, r + info.latMinV, sub);
                const double su = centre.u * info.cellW;
                const double sv = centre.v * info.cellH;
                const double px = (su * info.cosRot + info.originX) - sv * info.sinRot;
                const double py = (su * info.sinRot + info.originY) + sv * info.cosRot;
                // A centre outside the layer takes the nearest layer pixel along each axis.
                const int32_t x = ClampedFloor(px, info.layerLeft, info.layerRight - 1, info.bufferLeft);
                const int32_t y = ClampedFloor(py, info.layerTop, info.layerBottom - 1, info.bufferTop);
                const SourceSample s = ReadSource<Pixel>(info, x, y);
                *entry++ =
                    MosaicColor{static_cast<float>(s.red * s.alpha), static_cast<float>(s.green * s.alpha),
                                static_cast<float>(s.blue * s.alpha), static_cast<float>(s.alpha)};
            }
        }
    }
}
