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
#include "grid/Lattice.h"
#include "grid/PopupValues.h"
#include "sampling/MosaicJob.h"
#include "sampling/SourceSample.h"

// The pixels [start, end) of one pixel row whose row coordinate may fall within the band.
struct PixelSpan {
    int32_t start;
    int32_t end;
};

// rowLo and rowHi widen the band by one lattice row on either side and the span is widened
// by one pixel at each end; they only limit what is looked at, never what is counted. The
// ends are clamped on the true doubles, however far outside the 32-bit range they lie.
inline PixelSpan BandSpan(const MosaicJob& job, double base, double rowLo, double rowHi) {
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

// The first x of (low, high] where pred holds, when it fails at low and holds at high (or high
// is past the end) and holds from some x on.
template <class Pred>
int64_t Bisect(int64_t low, int64_t high, Pred pred) {
    while (high - low > 1) {
        const int64_t mid = low + (high - low) / 2;
        if (pred(mid)) {
            high = mid;
        } else {
            low = mid;
        }
    }
    return high;
}

// The first x of [low, high) where pred holds, or high; pred must hold from some x on.
template <class Pred>
int64_t FirstWhere(int64_t low, int64_t high, Pred pred) {
    if (low >= high || pred(low)) {
        return low;
    }
    return Bisect(low, high, pred);
}

// The same, looked for first at guess, then among the few pixels around it: the answer is x
// when pred fails at x - 1 and holds at x, and lies among them when pred fails just before them
// and holds at their end. guess only says where to look; NaN or one near either end looks
// everywhere.
template <class Pred>
int64_t FirstWhereNear(int64_t low, int64_t high, double guess, Pred pred) {
    if (guess >= static_cast<double>(low) + 3.0 && guess < static_cast<double>(high) - 3.0) {
        const int64_t g = static_cast<int64_t>(std::ceil(guess));
        const bool at = pred(g);
        if (at && !pred(g - 1)) {
            return g;
        }
        if (at ? !pred(g - 3) : pred(g + 2)) {
            return FirstWhere(at ? g - 2 : g + 1, at ? g - 1 : g + 2, pred);
        }
    }
    return FirstWhere(low, high, pred);
}

// Whether the row index j of the pixel centres along a pixel row is monotone in x. It is for
// Square, Triangle and Hex, whose row coordinate b is v times a positive constant, and v is
// (dy cosRot - dx sinRot) / cellH with dx the only part that changes: every step of it is a
// rounded operation, monotone in its operand. For Diamond b = v - u, with v moving against
// sinRot and u with cosRot, so b is monotone when the two have the same sign (or one is 0).
template <int32_t Geometry>
bool RowIndexMonotone(const GridInfo& info) {
    if constexpr (Geometry == GEOMETRY_DIAMOND) {
        return (info.sinRot >= 0.0 && info.cosRot >= 0.0) || (info.sinRot <= 0.0 && info.cosRot <= 0.0);
    } else {
        return true;
    }
}

// The part of a pixel row's span that can hold pixels of the band's lattice rows [low, high),
// when the row index j is monotone along it: the owner's row is j, or j or j + 1 for Hex (the
// corners of its lattice triangle), so the pixels it keeps are the only ones the skip test
// could pass. Evaluated with the owner's own lattice code, at the span's ends and by bisection,
// first near where the row coordinate, moving by one row every pixelsPerRow pixels (the
// reciprocal of rowStepX), reaches each bound.
template <int32_t Geometry>
PixelSpan NarrowToBand(const GridInfo& info, int32_t y, PixelSpan span, int64_t low, int64_t high,
                       double pixelsPerRow) {
    if (span.end <= span.start) {
        return span;
    }
    const int64_t jLow = Geometry == GEOMETRY_HEX ? low - 1 : low;
    auto j = [&](int64_t x) {
        return static_cast<int64_t>(LatticeAtIn<Geometry>(info, static_cast<int32_t>(x), y).j);
    };
    const LatticePoint first = LatticeAtIn<Geometry>(info, span.start, y);
    const double b = static_cast<double>(first.j) + first.fb;
    auto near = [&](int64_t row) {
        return static_cast<double>(span.start) + (static_cast<double>(row) - b) * pixelsPerRow;
    };
    int64_t start;
    int64_t end;
    if (first.j <= j(span.end - 1)) {
        start = FirstWhereNear(span.start, span.end, near(jLow), [&](int64_t x) { return j(x) >= jLow; });
        end = FirstWhereNear(start, span.end, near(high), [&](int64_t x) { return j(x) >= high; });
    } else {
        start = FirstWhereNear(span.start, span.end, near(high), [&](int64_t x) { return j(x) < high; });
        end = FirstWhereNear(start, span.end, near(jLow), [&](int64_t x) { return j(x) < jLow; });
    }
    return PixelSpan{static_cast<int32_t>(start), static_cast<int32_t>(end)};
}

// Whether the owner of the pixel centres along a pixel row, once it is the same at two pixels,
// is the same at every pixel between them. For Square the column floor(u) and the row floor(v)
// are each monotone in x. Without rotation (sinRot exactly 0, so v is the same along the row)
// Diamond's a = v + u and b = v - u are too, and so are Triangle's column and row, and within
// one site its fractions' sum, which picks the half.
template <int32_t Geometry>
bool OwnerRunsHold(const GridInfo& info) {
    if constexpr (Geometry == GEOMETRY_SQUARE) {
        return true;
    } else if constexpr (Geometry == GEOMETRY_DIAMOND || Geometry == GEOMETRY_TRIANGLE) {
        return info.sinRot == 0.0;
    } else {
        return false;
    }
}

// One past the last pixel of [x, end) whose owner is cell, the owner of x, when owners come in
// runs: tried first at x + guess, then by doubling and bisection.
template <int32_t Geometry>
int64_t RunEnd(const GridInfo& info, int32_t y, int64_t x, int64_t end, const CellAddress& cell,
               int64_t guess) {
    auto same = [&](int64_t at) {
        return SameCell(OwningCellIn<Geometry>(info, static_cast<int32_t>(at), y), cell);
    };
    int64_t low = x;  // owned by cell
    int64_t high = end;
    const int64_t probe = x + guess - 1;
    if (probe > x && probe < end) {
        if (same(probe)) {
            low = probe;
        } else {
            high = probe;
        }
    }
    if (high == end) {
        for (int64_t step = 1; low + step < end; step *= 2) {
            if (!same(low + step)) {
                high = low + step;
                break;
            }
            low += step;
        }
    }
    return Bisect(low, high, [&](int64_t at) { return !same(at); });
}

// One run of pixels with the same column: up to end, exclusive.
struct ColumnRun {
    int64_t end;
    int32_t column;
};

// Square without rotation: sinRot is exactly 0, so dy * sinRot and dx * sinRot are zeros and a
// pixel's column depends on its x alone, its row on its y alone (a zero's sign can differ, which
// no floor tells). The column runs of the visit rectangle's first pixel row are then those of
// every pixel row, found once for the band rather than once per pixel row.
template <int32_t Geometry>
std::vector<ColumnRun> ColumnRunsOf(const MosaicJob& job) {
    const GridInfo& info = *job.info;
    std::vector<ColumnRun> columnRuns;
    if (Geometry != GEOMETRY_SQUARE || !(info.sinRot == 0.0) || job.bottom <= job.top) {
        return columnRuns;
    }
    int64_t guess = 1;
    for (int64_t x = job.left; x < job.right;) {
        const CellAddress cell = OwningCellIn<Geometry>(info, static_cast<int32_t>(x), job.top);
        const int64_t end = RunEnd<Geometry>(info, job.top, x, job.right, cell, guess);
        guess = end - x;
        columnRuns.push_back(ColumnRun{end, cell.column});
        x = end;
    }
    return columnRuns;
}

inline void AddSample(MosaicSum& sum, const SourceSample& s) {
    sum.sumRed += s.alpha * s.red;
    sum.sumGreen += s.alpha * s.green;
    sum.sumBlue += s.alpha * s.blue;
    sum.sumAlpha += s.alpha;
    sum.count += 1;
}

// The samples [x, end) of one pixel row added in order to one tile's sums, the pixels inside
// the source read without a test each. A pixel outside the source is a transparent sample: its
// products and its alpha are +0, and adding +0 leaves every sum as it is (a sum that starts at
// +0 never becomes -0, the one value +0 would change), so it only counts.
template <class Pixel>
ZM_ALWAYS_INLINE void AddSpan(MosaicSum& sum, const SourceRow<Pixel>& source, int64_t x, int64_t end) {
    const int64_t first = std::clamp(source.offsetX, x, end);
    const int64_t last = std::clamp(source.offsetX + source.width, first, end);
    sum.count += static_cast<int32_t>((first - x) + (end - last));
    for (int64_t at = first; at < last; ++at) {
        AddSample(sum, SampleOf(source.pixels[at - source.offsetX]));
    }
}

// For one geometry, fixed when compiled. With the shortcuts, each pixel row is first narrowed to
// the pixels that can belong to the band, and where owners come in runs each run is addressed
// once; either way the same pixels are added to the same sums in the same order.
// Hex without rotation: v, and with it the lattice row j and its fraction fb, is the same all
// along a pixel row, so the site rows that can own its pixels are known for the whole pixel
// row; both when u at either end of the span (u is monotone along it) or v is beyond the size
// for which that holds.
inline HexOwnerRows HexRowOwners(const LatticePoint& first, const LatticePoint& last) {
    if (!(std::fabs(first.v) < HEX_OWNER_ROWS_LIMIT && std::fabs(first.u) < HEX_OWNER_ROWS_LIMIT &&
          std::fabs(last.u) < HEX_OWNER_ROWS_LIMIT)) {
        return HexOwnerRows{true, true};
    }
    return HexOwnerRowsAt(first.fb);
}

// When one site row alone owns a Hex pixel row, the owners come in runs: every comparison that
// picks among the lattice triangle's corners of that row is between two sites of one row, one
// unit apart in u, with the same (v - Y)^2, so it turns once along the row (each (u - X)^2 is
// monotone on its side of the midpoint, and so is adding the same term); the owner's column
// thus only moves one way, from triangle to triangle as within one.
template <class Pixel, int32_t Geometry>
void AverageSamplingIn(const MosaicJob& job, const BandRows& rows) {
    const GridInfo& info = *job.info;
    const int64_t rowCount = rows.end - rows.start;
    std::vector<MosaicSum> sums(static_cast<size_t>(rowCount * rows.stride),
                                MosaicSum{0.0, 0.0, 0.0, 0.0, 0});
    // The accumulator of a cell, or null when the cell is not one of the band's.
    auto sumOf = [&](const CellAddress& cell) -> MosaicSum* {
        const int64_t r = static_cast<int64_t>(cell.row) - info.latMinV - rows.start;
        const int64_t c = static_cast<int64_t>(cell.column) - info.latMinU;
        if (r < 0 || r >= rowCount || c < 0 || c >= info.latCols) {
            return nullptr;
        }
        return &sums[static_cast<size_t>(r * rows.stride + c * info.cellsPerSite + cell.sub)];
    };

    const bool narrow = job.shortcuts == Shortcuts::On && RowIndexMonotone<Geometry>(info);
    const bool runs = job.shortcuts == Shortcuts::On && OwnerRunsHold<Geometry>(info);
    const bool hexRows = Geometry == GEOMETRY_HEX && job.shortcuts == Shortcuts::On && LatticeAxesHold(info);
    const int64_t bandLow = static_cast<int64_t>(rows.start) + info.latMinV;
    const int64_t bandHigh = static_cast<int64_t>(rows.end) + info.latMinV;
    const double rowLo = static_cast<double>(rows.start) + info.latMinV - 1.0;
    const double rowHi = static_cast<double>(rows.end) + info.latMinV + 1.0;
    const std::vector<ColumnRun> columnRuns = runs ? ColumnRunsOf<Geometry>(job) : std::vector<ColumnRun>{};
    // Runs along a pixel row take turns between two lengths at most (the halves of Triangle's
    // sites), so each run's end is looked for first at the length of the run before the last.
    int64_t lastRun = 1;
    int64_t guess = 1;
    const double pixelsPerRow = 1.0 / job.rowStepX;
    // Diamond and Hex without rotation: u of every column of the visit rectangle and v of each
    // pixel row, each by the code of every pixel of it, so that a pixel's owner takes only its
    // lattice pair from them. Hex pixel rows without runs are then taken pixel by pixel from
    // them, and so are all of Diamond's, whose runs are so short that finding where each ends
    // costs more. (Triangle's runs, as long as the cells, cost less than either.)
    const bool columnAxes = (Geometry == GEOMETRY_DIAMOND || Geometry == GEOMETRY_HEX) &&
                            job.shortcuts == Shortcuts::On && LatticeAxesHold(info);
    std::vector<double> columnU(columnAxes && job.right > job.left ? static_cast<size_t>(job.right - job.left)
                                                                   : 0);
    for (size_t k = 0; k < columnU.size(); ++k) {
        columnU[k] = LatticeUOfColumn(info, job.left + static_cast<int32_t>(k));
    }
    for (int32_t y = job.top; y < job.bottom; ++y) {
        const double base = job.rowStepY * (static_cast<double>(y) + 0.5) + job.rowOrigin;
        PixelSpan span = BandSpan(job, base, rowLo, rowHi);
        if (narrow) {
            span = NarrowToBand<Geometry>(info, y, span, bandLow, bandHigh, pixelsPerRow);
        }
        bool rowRuns = runs && !columnAxes;
        if (hexRows && span.start < span.end) {
            // A pixel row whose lattice row j is just below the band (low - 1) or its top row
            // (high - 1) is skipped whole when only the site row outside the band can own it.
            const LatticePoint first = LatticeAtIn<Geometry>(info, span.start, y);
            const HexOwnerRows owners = HexRowOwners(first, LatticeAtIn<Geometry>(info, span.end - 1, y));
            if ((first.j == bandLow - 1 && !owners.upper) || (first.j == bandHigh - 1 && !owners.lower)) {
                continue;
            }
            rowRuns = !(owners.lower && owners.upper);
        }
        // Pixels outside the source count as transparent samples.
        const SourceRow<Pixel> source = SourceRowAt<Pixel>(info, y);
        if (!columnRuns.empty() && span.start < span.end) {
            const int32_t row = LatticeAtIn<Geometry>(info, span.start, y).j;
            auto k = std::upper_bound(columnRuns.begin(), columnRuns.end(), int64_t{span.start},
                                      [](int64_t x, const ColumnRun& r) { return x < r.end; });
            for (int64_t x = span.start; x < span.end; ++k) {
                const int64_t runEnd = std::min<int64_t>(k->end, span.end);
                if (MosaicSum* sum = sumOf(CellAddress{k->column, row, 0})) {
                    AddSpan(*sum, source, x, runEnd);
                }
                x = runEnd;
            }
            continue;
        }
        if (rowRuns) {
            for (int64_t x = span.start; x < span.end;) {
                const CellAddress cell = OwningCellIn<Geometry>(info, static_cast<int32_t>(x), y);
                const int64_t runEnd = RunEnd<Geometry>(info, y, x, span.end, cell, guess);
                guess = lastRun;
                lastRun = runEnd - x;
                if (MosaicSum* sum = sumOf(cell)) {
                    for (; x < runEnd; ++x) {
                        AddSample(*sum, ReadRow(source, static_cast<int32_t>(x)));
                    }
                }
                x = runEnd;
            }
            continue;
        }
        if (columnAxes) {
            const double v = LatticeVOfRow(info, y);
            MosaicSum* sum = nullptr;
            CellAddress current{};
            for (int32_t x = span.start; x < span.end; ++x) {
                const double u = columnU[static_cast<size_t>(x - job.left)];
                const CellAddress cell = OwningCellAt<Geometry>(LatticePointOf<Geometry>(u, v));
                if (x == span.start || !SameCell(cell, current)) {
                    current = cell;
                    sum = sumOf(cell);
                }
                if (sum != nullptr) {
                    AddSample(*sum, ReadRow(source, x));
                }
            }
            continue;
        }
        for (int32_t x = span.start; x < span.end; ++x) {
            if (MosaicSum* sum = sumOf(OwningCellIn<Geometry>(info, x, y))) {
                AddSample(*sum, ReadRow(source, x));
            }
        }
    }

    MosaicColor* run = job.cells + static_cast<ptrdiff_t>(rows.start) * rows.stride;
    for (size_t k = 0; k < sums.size(); ++k) {
        const MosaicSum& sum = sums[k];
        if (sum.count != 0) {
            const double f = 1.0 / sum.count;
            run[k] = MosaicColor{static_cast<float>(sum.sumRed * f), static_cast<float>(sum.sumGreen * f),
                                 static_cast<float>(sum.sumBlue * f), static_cast<float>(sum.sumAlpha * f)};
        }
    }
}

template <class Pixel>
void AverageSampling(const MosaicJob& job, const BandRows& rows) {
    WithGeometry(job.info->geometry,
                 [&](auto g) { AverageSamplingIn<Pixel, decltype(g)::value>(job, rows); });
}
