// Average sampling: each tile of a band takes the mean premultiplied colour of the visited
// pixels whose centres it holds.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "grid/CellAddress.h"
#include "grid/GeometryDispatch.h"
#include "sampling/BandRows.h"
#include "sampling/MosaicJob.h"
#include "sampling/MosaicSum.h"
#include "sampling/SourceSample.h"

// The pixels [start, end) of one pixel row whose row coordinate may fall within the band.
struct PixelSpan {
    int32_t start;
    int32_t end;
};

// rowLo and rowHi widen the band by one lattice row on either side and the span is widened
// by one pixel at each end; they only limit what is looked at, never what is counted. The
// ends are clamped on the true doubles, however far outside the 32-bit range they lie.
inline PixelSpan BandSpan(const MosaicJob& job, double base, double rowLo, double rowHi)
{
    const PixelSpan none{0, 0};
    if (std::fabs(job.rowStepX) < 1e-12) {
        return rowLo <= base && base < rowHi ? PixelSpan{job.left, job.right} : none;
    }
    const double t1 = (rowLo - base) / job.rowStepX;
    const double t2 = (rowHi - base) / job.rowStepX;
    const double start = std::max(static_cast<double>(job.left), std::floor(std::min(t1, t2)) - 1.0);
    const double end = std::min(static_cast<double>(job.right), std::ceil(std::max(t1, t2)) + 1.0);
    if (!(start < end)) {
        return none;
    }
    return PixelSpan{static_cast<int32_t>(start), static_cast<int32_t>(end)};
}

// For one geometry, fixed when compiled.
template <class Pixel, int32_t Geometry>
void AverageSamplingIn(const MosaicJob& job, const BandRows& rows)
{
    const GridInfo& info = *job.info;
    const int64_t rowCount = rows.end - rows.start;
    std::vector<MosaicSum> sums(static_cast<size_t>(rowCount * rows.stride),
                                MosaicSum{0.0, 0.0, 0.0, 0.0, 0});

    const double rowLo = static_cast<double>(rows.start) + info.latMinV - 1.0;
    const double rowHi = static_cast<double>(rows.end) + info.latMinV + 1.0;
    for (int32_t y = job.top; y < job.bottom; ++y) {
        const double base = job.rowStepY * (static_cast<double>(y) + 0.5) + job.rowOrigin;
        const PixelSpan span = BandSpan(job, base, rowLo, rowHi);
        const SourceRow<Pixel> source = SourceRowAt<Pixel>(info, y);
        for (int32_t x = span.start; x < span.end; ++x) {
            const CellAddress cell = OwningCellIn<Geometry>(info, x, y);
            const int64_t r = static_cast<int64_t>(cell.row) - info.latMinV - rows.start;
            const int64_t c = static_cast<int64_t>(cell.column) - info.latMinU;
            if (r < 0 || r >= rowCount || c < 0 || c >= info.latCols) {
                continue;
            }
            // Pixels outside the source count as transparent samples.
            const SourceSample s = ReadRow(source, x);
            MosaicSum& sum = sums[static_cast<size_t>(r * rows.stride + c * info.cellsPerSite +
                                                      cell.sub)];
            sum.sumRed += s.alpha * s.red;
            sum.sumGreen += s.alpha * s.green;
            sum.sumBlue += s.alpha * s.blue;
            sum.sumAlpha += s.alpha;
            sum.count += 1;
        }
    }

    MosaicColor* run = job.cells + static_cast<ptrdiff_t>(rows.start) * rows.stride;
    for (size_t k = 0; k < sums.size(); ++k) {
        const MosaicSum& sum = sums[k];
        if (sum.count != 0) {
            const double f = 1.0 / sum.count;
            run[k] = MosaicColor{static_cast<float>(sum.sumRed * f),
                                 static_cast<float>(sum.sumGreen * f),
                                 static_cast<float>(sum.sumBlue * f),
                                 static_cast<float>(sum.sumAlpha * f)};
        }
    }
}

template <class Pixel>
void AverageSampling(const MosaicJob& job, const BandRows& rows)
{
    WithGeometry(job.info->geometry,
                 [&](auto g) { AverageSamplingIn<Pixel, decltype(g)::value>(job, rows); });
}
