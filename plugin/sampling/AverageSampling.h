// Average sampling: each tile of a band takes the mean premultiplied colour of the visited
// pixels whose centres it holds.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "grid/CellAddress.h"
#include "grid/GeometryDispatch.h"
#include "grid/Lattice.h"
#include "grid/LatticeFacts.h"
#include "grid/PopupValues.h"
#include "sampling/LatticeAxes.h"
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

// The part of a pixel row's span that can hold pixels of the band's lattice rows [low, high),
// when the row index j is monotone along it (RowIndexMonotone): the owner's row is j, or j or
// j + 1 for Hex (the corners of its lattice triangle), so the pixels it keeps are the only ones
// the skip test could pass. Evaluated with the owner's own lattice code, at the span's ends and
// by bisection, first near where the row coordinate, moving by one row every pixelsPerRow
// pixels (the reciprocal of rowStepX), reaches each bound.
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

// One past the last pixel of [x, end) whose owner is cell, the owner of x, when owners come in
// runs (OwnerRunsHold, HexRowHasRuns): tried first at x + guess, then by doubling and bisection.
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

// Square where the axes separate (LatticeAxesHold): a pixel's column depends on its x alone, so
// the column runs of the visit rectangle's first pixel row are those of every pixel row.
template <int32_t Geometry>
std::vector<ColumnRun> ColumnRunsOf(const MosaicJob& job) {
    const GridInfo& info = *job.info;
    std::vector<ColumnRun> columnRuns;
    if (job.bottom <= job.top) {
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

// Runs of pixels inside the source, each added to its own tile's sums, N at a time:
// the runs go in lockstep over the shortest, each then finishes alone, so every sum sees its own
// samples in their order, as when the runs are added one after another. The sums are taken
// into locals for the length of the runs: while they stay in memory each sample waits for the
// last one's store, and the chains of additions of different tiles cannot overlap.
template <class Pixel, int N>
ZM_ALWAYS_INLINE void AddRunsInStep(MosaicSum* const (&sums)[N], const Pixel* const (&pixels)[N],
                                    const int64_t (&lengths)[N]) {
    MosaicSum local[N];
    int64_t shortest = lengths[0];
    for (int n = 0; n < N; ++n) {
        local[n] = *sums[n];
        shortest = std::min(shortest, lengths[n]);
    }
    for (int64_t at = 0; at < shortest; ++at) {
        for (int n = 0; n < N; ++n) {
            AddSample(local[n], SampleOf(pixels[n][at]));
        }
    }
    for (int n = 0; n < N; ++n) {
        for (int64_t at = shortest; at < lengths[n]; ++at) {
            AddSample(local[n], SampleOf(pixels[n][at]));
        }
        *sums[n] = local[n];
    }
}

// Whether runs added in lockstep are faster than one after another: timed, at 8 bits they are
// (Square's sampling by an eighth), at 16 bits they gain nothing, and with float pixels the
// code for one run at a time is faster.
template <class Pixel>
constexpr bool RunsInStepPay() {
    return std::is_same_v<Pixel, PF_Pixel>;
}

// Where the cells of a band have their sums: one for each entry of the band's rows, in the
// table's order. A walk takes a copy of it, which no sum it adds to can change.
struct BandSums {
    MosaicSum* first;      // the sum of the band's first entry
    int64_t firstRow;      // the lattice row of the band's first table row
    int64_t rows;          // table rows in the band
    int64_t firstColumn;   // the table's first lattice column
    int64_t columns;       // lattice columns in the table
    int64_t stride;        // entries per table row
    int64_t cellsPerSite;  // entries per site
};

// The sum of a cell, or null when the cell is not one of the band's.
inline MosaicSum* SumOf(const BandSums& sums, const CellAddress& cell) {
    const int64_t r = static_cast<int64_t>(cell.row) - sums.firstRow;
    const int64_t c = static_cast<int64_t>(cell.column) - sums.firstColumn;
    if (r < 0 || r >= sums.rows || c < 0 || c >= sums.columns) {
        return nullptr;
    }
    return sums.first + (r * sums.stride + c * sums.cellsPerSite + cell.sub);
}

// The runs of a pixel row, added to their tiles' sums in their order along it: with inStep,
// each run the source holds whole is held back until the next, and the two are added in
// lockstep where they are of two tiles (AddRunsInStep); a next run of the same tile, or one the
// source does not hold whole, is added after the held one.
template <class Pixel>
struct HeldRun {
    const SourceRow<Pixel>& source;
    bool inStep;
    MosaicSum* sum = nullptr;  // the held run's; null for none
    int64_t x = 0;
    int64_t end = 0;

    void Flush() {
        if (sum != nullptr) {
            AddSpan(*sum, source, x, end);
            sum = nullptr;
        }
    }

    ZM_ALWAYS_INLINE void Add(MosaicSum* runSum, int64_t runX, int64_t runEnd) {
        if (!(inStep && runX >= source.offsetX && runEnd <= source.offsetX + source.width)) {
            Flush();
            AddSpan(*runSum, source, runX, runEnd);
        } else if (sum != nullptr && sum != runSum) {
            AddRunsInStep<Pixel, 2>(
                {sum, runSum},
                {source.pixels + (x - source.offsetX), source.pixels + (runX - source.offsetX)},
                {end - x, runEnd - runX});
            sum = nullptr;
        } else {
            Flush();
            sum = runSum;
            x = runX;
            end = runEnd;
        }
    }
};

// How a run guessed by WalkProvenRuns is proven to be its first pixel's owner's: by its last
// pixel's owner where owners come in runs (OwnerRunsHold), or by the depths of its first and
// last pixels in the tile (ConvexRunsHold).
enum class RunProof { LastPixel, Depth };

// How the lattice coordinates move from one pixel of a row to the next, along each direction a
// tile's sides face (Square's u and v, Diamond's a and b; Hex's u and the two directions of its
// slanted sides),
// with the pixels per unit of each: 0 for a direction that does not move.
struct RunSteps {
    double step[3];
    double pixels[3];
};

template <int32_t Geometry>
RunSteps RunStepsOf(const GridInfo& info) {
    const double su = info.cosRot * info.invCellW;
    const double sv = -info.sinRot * info.invCellH;
    RunSteps steps{};
    if constexpr (Geometry == GEOMETRY_SQUARE) {
        steps = RunSteps{{su, sv, 0.0}, {}};
    } else if constexpr (Geometry == GEOMETRY_DIAMOND) {
        steps = RunSteps{{sv + su, sv - su, 0.0}, {}};
    } else {
        const double h = LATTICE_ROW_HEIGHT;
        steps = RunSteps{{su, 0.5 * su + h * sv, 0.5 * su - h * sv}, {}};
    }
    for (int k = 0; k < 3; ++k) {
        steps.pixels[k] = steps.step[k] != 0.0 ? 1.0 / std::fabs(steps.step[k]) : 0.0;
    }
    return steps;
}

// One band's Average sampling: its lattice rows, its sums, and what its way of walking a pixel
// row keeps from row to row.
struct AverageBand {
    const MosaicJob& job;
    const GridInfo& info;
    int64_t low;  // the band's lattice rows [low, high)
    int64_t high;
    std::vector<MosaicSum> storage;  // the sums, all zero at the start
    BandSums sums;
    std::vector<ColumnRun> columnRuns;  // WalkColumnRuns: the columns of every pixel row
    // WalkOwnerRuns: runs along a pixel row take turns between two lengths at most (the halves
    // of Triangle's sites), so each run's end is looked for first at the length of the run
    // before the last.
    int64_t lastRun = 1;
    int64_t guess = 1;
    RunSteps steps{};  // WalkProvenRuns: how the lattice coordinates move along a pixel row
};

// The ways of walking the pixels [span.start, span.end) of the pixel row y, never empty: each
// adds every pixel's sample to the sum of the cell that owns it, in the order of x, and they
// differ only in how they find the owners. source is the row's pixels; a pixel outside it is a
// transparent sample.
template <class Pixel>
using RowWalk = void (*)(AverageBand& band, int32_t y, PixelSpan span, SourceRow<Pixel> source);

// Every pixel addressed on its own: the way round every shortcut.
template <class Pixel, int32_t Geometry>
ZM_ALWAYS_INLINE void WalkEveryPixel(AverageBand& band, int32_t y, PixelSpan span, SourceRow<Pixel> source) {
    const BandSums sums = band.sums;
    for (int32_t x = span.start; x < span.end; ++x) {
        if (MosaicSum* sum = SumOf(sums, OwningCellIn<Geometry>(band.info, x, y))) {
            AddSample(*sum, ReadRow(source, x));
        }
    }
}

// Where the axes separate: each pixel's owner from its column's u and its row's v in the
// frame's axes, the sum looked up again only where the owner changes.
template <class Pixel, int32_t Geometry>
ZM_ALWAYS_INLINE void WalkAxesPixels(AverageBand& band, int32_t y, PixelSpan span, SourceRow<Pixel> source) {
    const LatticeAxes& axes = *band.job.axes;
    const BandSums sums = band.sums;
    const double v = RowV(axes, y);
    // The row's columns, found once for it.
    const double* const u = &axes.u[static_cast<size_t>(static_cast<int64_t>(span.start) - axes.left)];
    auto owner = [&](int32_t x) ZM_INLINE_LAMBDA {
        return OwningCellAt<Geometry>(LatticePointOf<Geometry>(u[x - span.start], v));
    };
    int32_t x = span.start;
    CellAddress current = owner(x);
    MosaicSum* sum = SumOf(sums, current);
    for (;;) {
        if (sum != nullptr) {
            AddSample(*sum, ReadRow(source, x));
        }
        if (++x >= span.end) {
            break;
        }
        const CellAddress cell = owner(x);
        if (!SameCell(cell, current)) {
            current = cell;
            sum = SumOf(sums, cell);
        }
    }
}

// Where owners come in runs: each run addressed once, its end found by RunEnd.
template <class Pixel, int32_t Geometry>
ZM_ALWAYS_INLINE void WalkOwnerRuns(AverageBand& band, int32_t y, PixelSpan span, SourceRow<Pixel> source) {
    const BandSums sums = band.sums;
    for (int64_t x = span.start; x < span.end;) {
        const CellAddress cell = OwningCellIn<Geometry>(band.info, static_cast<int32_t>(x), y);
        const int64_t runEnd = RunEnd<Geometry>(band.info, y, x, span.end, cell, band.guess);
        band.guess = band.lastRun;
        band.lastRun = runEnd - x;
        if (MosaicSum* sum = SumOf(sums, cell)) {
            for (; x < runEnd; ++x) {
                AddSample(*sum, ReadRow(source, static_cast<int32_t>(x)));
            }
        }
        x = runEnd;
    }
}

// A run's guessed length: the pixels after its first that keep inside its tile (by the margin,
// for Depth), and for Hex the tile beyond the side it leaves by, where the next run most likely
// starts.
struct RunGuessed {
    double pixels;
    CellAddress across;
};

// The guess for a run from a pixel at p in the tile cell, as the lattice coordinates move by
// steps a pixel: from the lattice fractions, with nothing proven. Left a little short of the
// sides, so that a guess rounded up is rare.
template <int32_t Geometry, RunProof Proof>
ZM_ALWAYS_INLINE RunGuessed RunGuess(const LatticePoint& p, const CellAddress& cell, const RunSteps& steps) {
    const double half = 0.5 - (Proof == RunProof::Depth ? 2.0 * TILE_SIDE_MARGIN : 1e-9);
    // The pixels until the coordinate at offset c from the tile's middle along the direction k
    // comes within the margin of the side it moves towards.
    auto until = [&](double c, int k) ZM_INLINE_LAMBDA {
        const double g = steps.step[k];
        return g == 0.0 ? 1e300 : (half - (g > 0.0 ? c : -c)) * steps.pixels[k];
    };
    if constexpr (Geometry == GEOMETRY_SQUARE || Geometry == GEOMETRY_DIAMOND) {
        return RunGuessed{std::min(until(p.fa - 0.5, 0), until(p.fb - 0.5, 1)), cell};
    } else {
        const HexCentre centre = HexCentreOf(cell.column, cell.row);
        const double du = p.u - centre.x;
        const double dv = p.v - centre.y;
        const double h = LATTICE_ROW_HEIGHT;
        const double t[3] = {until(du, 0), until(0.5 * du + h * dv, 1), until(0.5 * du - h * dv, 2)};
        const int k = t[0] <= t[1] ? (t[0] <= t[2] ? 0 : 2) : (t[1] <= t[2] ? 1 : 2);
        // The neighbour along each direction, on the side the coordinate moves towards.
        const int32_t side = steps.step[k] > 0.0 ? 1 : -1;
        const int32_t column[3] = {side, 0, side};
        const int32_t row[3] = {0, side, -side};
        return RunGuessed{t[k], CellAddress{cell.column + column[k], cell.row + row[k], 0}};
    }
}

// Where tiles are convex: each run of one owner guessed from its first pixel's lattice fractions
// and proven (RunProof), the run's pixels inside the source read without a test each. A guess
// that is not proven is cut back by bisection; a first pixel on a tile's edge (Depth) is a run
// of its own. Axes reads u and v from the frame's axes, else every pixel's own.
template <class Pixel, int32_t Geometry, RunProof Proof, bool Axes>
ZM_ALWAYS_INLINE void WalkProvenRuns(AverageBand& band, int32_t y, PixelSpan span, SourceRow<Pixel> source) {
    const GridInfo& info = band.info;
    const BandSums sums = band.sums;
    const double* const u = Axes ? band.job.axes->u.data() : nullptr;
    const int64_t left = Axes ? band.job.axes->left : 0;
    const double v = Axes ? RowV(*band.job.axes, y) : 0.0;
    auto point = [&](int64_t x) ZM_INLINE_LAMBDA {
        if constexpr (Axes) {
            return LatticePointOf<Geometry>(u[x - left], v);
        } else {
            return LatticeAtIn<Geometry>(info, static_cast<int32_t>(x), y);
        }
    };
    const RunSteps& steps = band.steps;
    // Runs in lockstep only from the axes and at 8 bits (RunsInStepPay): on turned grids, timed,
    // they came out slower.
    HeldRun<Pixel> held{source, Axes && RunsInStepPay<Pixel>() && band.job.sampling.runsInStep};
    // Hex: the tile the last run's guess left for, taken as the next run's where its first
    // pixel is deep in it (and so owned by it), without the owner's code.
    CellAddress across{};
    bool guessed = false;
    for (int64_t x = span.start; x < span.end;) {
        const LatticePoint p = point(x);
        // Whether the point is deep in a tile (Depth); Square and Diamond have no guessed tile.
        auto deep = [&](const CellAddress& tile) {
            if constexpr (Proof == RunProof::Depth) {
                return TileDepth<Geometry>(p, tile) >= TILE_SIDE_MARGIN;
            } else {
                return true;
            }
        };
        const bool known = Geometry == GEOMETRY_HEX && guessed && deep(across);
        const CellAddress cell = [&] {
            if (known) {
                return across;
            }
            return OwningCellAt<Geometry>(p);
        }();
        // The pixels that are not proven the cell's: where owners come in runs, those of
        // another owner; else those not deep in the cell. The run's first pixel is proven.
        auto unproven = [&](int64_t at) {
            if constexpr (Proof == RunProof::LastPixel) {
                return !SameCell(OwningCellAt<Geometry>(point(at)), cell);
            } else {
                return !(TileDepth<Geometry>(point(at), cell) >= TILE_SIDE_MARGIN);
            }
        };
        int64_t last = x;
        guessed = false;
        if (known || deep(cell)) {
            const RunGuessed guess = RunGuess<Geometry, Proof>(p, cell, steps);
            const double room = static_cast<double>(span.end - 1 - x);
            const double pixels = std::min(guess.pixels, room);
            if (pixels >= 1.0) {
                last = x + static_cast<int64_t>(pixels);
                // A guess past the run is cut back to a proven pixel: a pixel is proven when
                // the last one before it is (Bisect keeps its low end proven).
                if (unproven(last)) {
                    last = Bisect(x, last, unproven) - 1;
                } else {
                    across = guess.across;
                    guessed = true;
                }
            }
        }
        if (MosaicSum* sum = SumOf(sums, cell)) {
            held.Add(sum, x, last + 1);
        }
        x = last + 1;
    }
    held.Flush();
}

// Square where the axes separate: the band's column runs, the same on every pixel row, with the
// row's one lattice row, whose sums are found once for the pixel row; the pixels of a run inside
// the source read without a test each, and two such runs side by side added in lockstep (two
// runs next to each other are of two columns: a run ends where its column changes).
template <class Pixel, int32_t Geometry>
ZM_ALWAYS_INLINE void WalkColumnRuns(AverageBand& band, int32_t y, PixelSpan span, SourceRow<Pixel> source) {
    const BandSums& sums = band.sums;
    const int64_t r = static_cast<int64_t>(LatticeAtIn<Geometry>(band.info, span.start, y).j) - sums.firstRow;
    if (r < 0 || r >= sums.rows) {
        return;
    }
    MosaicSum* const rowSums = sums.first + r * sums.stride;
    const int64_t firstColumn = sums.firstColumn;
    const int64_t columns = sums.columns;
    const int64_t cellsPerSite = sums.cellsPerSite;
    auto k = std::upper_bound(band.columnRuns.begin(), band.columnRuns.end(), int64_t{span.start},
                              [](int64_t x, const ColumnRun& run) { return x < run.end; });
    const bool inStep = RunsInStepPay<Pixel>() && band.job.sampling.runsInStep;
    // The run of k, from x, when the source holds all its pixels and the table its column.
    auto whole = [&](std::vector<ColumnRun>::const_iterator run, int64_t from) {
        const int64_t c = run->column - firstColumn;
        const int64_t runEnd = std::min<int64_t>(run->end, span.end);
        return c >= 0 && c < columns && from >= source.offsetX && runEnd <= source.offsetX + source.width;
    };
    for (int64_t x = span.start; x < span.end;) {
        // Two runs of the row that the source holds whole, added in lockstep (four at a time
        // need more registers than there are, and come out slower than two).
        if (inStep && k + 1 < band.columnRuns.cend() && k->end < span.end && whole(k, x) &&
            whole(k + 1, k->end)) {
            const int64_t middle = k->end;
            const int64_t runEnd = std::min<int64_t>(k[1].end, span.end);
            AddRunsInStep<Pixel, 2>(
                {&rowSums[(k[0].column - firstColumn) * cellsPerSite],
                 &rowSums[(k[1].column - firstColumn) * cellsPerSite]},
                {source.pixels + (x - source.offsetX), source.pixels + (middle - source.offsetX)},
                {middle - x, runEnd - middle});
            x = runEnd;
            k += 2;
            continue;
        }
        const int64_t runEnd = std::min<int64_t>(k->end, span.end);
        const int64_t c = k->column - firstColumn;
        if (c >= 0 && c < columns) {
            AddSpan(rowSums[c * cellsPerSite], source, x, runEnd);
        }
        x = runEnd;
        ++k;
    }
}

// Hex where the axes separate: the site rows that can own the pixel row tell, once for it,
// whether it is skipped whole (only the site row outside the band can own it: its lattice row j
// is just below the band, low - 1, or the band's top row, high - 1), and else, unless its runs
// are Proven (WalkProvenRuns), whether it is walked by runs (one site row owns it) or pixel by
// pixel from the axes.
template <class Pixel, int32_t Geometry, bool Proven>
ZM_ALWAYS_INLINE void WalkHexRow(AverageBand& band, int32_t y, PixelSpan span, SourceRow<Pixel> source) {
    const LatticePoint first = LatticeAtIn<Geometry>(band.info, span.start, y);
    const HexOwnerRows owners = HexRowOwners(first, LatticeAtIn<Geometry>(band.info, span.end - 1, y));
    if ((first.j == band.low - 1 && !owners.upper) || (first.j == band.high - 1 && !owners.lower)) {
        return;
    }
    if constexpr (Proven) {
        WalkProvenRuns<Pixel, Geometry, RunProof::Depth, true>(band, y, span, source);
    } else if (HexRowHasRuns(owners)) {
        WalkOwnerRuns<Pixel, Geometry>(band, y, span, source);
    } else {
        WalkAxesPixels<Pixel, Geometry>(band, y, span, source);
    }
}

// Every pixel row of the visit rectangle cut to the pixels that can belong to the band,
// narrowed further where the row index is monotone along it, and walked by Walk.
template <class Pixel, int32_t Geometry, RowWalk<Pixel> Walk>
void WalkRows(AverageBand& band) {
    const MosaicJob& job = band.job;
    const GridInfo& info = band.info;
    const bool narrow = job.shortcuts == Shortcuts::On && RowIndexMonotone<Geometry>(info);
    const double rowLo = static_cast<double>(band.low) - 1.0;
    const double rowHi = static_cast<double>(band.high) + 1.0;
    const double pixelsPerRow = 1.0 / job.rowStepX;
    for (int32_t y = job.top; y < job.bottom; ++y) {
        const double base = job.rowStepY * (static_cast<double>(y) + 0.5) + job.rowOrigin;
        PixelSpan span = BandSpan(job, base, rowLo, rowHi);
        if (narrow) {
            span = NarrowToBand<Geometry>(info, y, span, band.low, band.high, pixelsPerRow);
        }
        if (span.start < span.end) {
            Walk(band, y, span, SourceRowAt<Pixel>(info, y));
        }
    }
}

template <class Pixel>
using BandWalk = void (*)(AverageBand& band);

// The band's way of walking its pixel rows, chosen once for the band from the facts that hold
// for its grid, with what it needs set up. Runs are guessed and proven (WalkProvenRuns) where a
// fact proves them: turned Square's and Diamond's by the last pixel where owners come in runs
// (OwnerRunsHold), else, like Hex's, by depths where the tiles' convexity tells
// (ConvexRunsHold); found by doubling and bisection (RunEnd) they cost more. Triangle's, as long
// as the cells, are found by RunEnd.
template <class Pixel, int32_t Geometry>
BandWalk<Pixel> ChooseRowWalk(AverageBand& band) {
    const MosaicJob& job = band.job;
    if (job.shortcuts == Shortcuts::Off) {
        return WalkRows<Pixel, Geometry, WalkEveryPixel<Pixel, Geometry>>;
    }
    if constexpr (Geometry == GEOMETRY_SQUARE) {
        if (LatticeAxesHold(band.info)) {
            band.columnRuns = ColumnRunsOf<Geometry>(job);
            return WalkRows<Pixel, Geometry, WalkColumnRuns<Pixel, Geometry>>;
        }
        if (job.sampling.provenRuns) {
            band.steps = RunStepsOf<Geometry>(band.info);
            return WalkRows<Pixel, Geometry, WalkProvenRuns<Pixel, Geometry, RunProof::LastPixel, false>>;
        }
        return WalkRows<Pixel, Geometry, WalkOwnerRuns<Pixel, Geometry>>;
    } else if constexpr (Geometry == GEOMETRY_TRIANGLE) {
        return OwnerRunsHold<Geometry>(band.info)
                   ? WalkRows<Pixel, Geometry, WalkOwnerRuns<Pixel, Geometry>>
                   : WalkRows<Pixel, Geometry, WalkEveryPixel<Pixel, Geometry>>;
    } else {
        const bool axes = job.axes != nullptr;
        band.steps = RunStepsOf<Geometry>(band.info);
        // Diamond's runs average 1 / (|step a| + |step b|) pixels, a and b each crossing a side
        // every 1 / |step| pixels; timed, runs of 12 pixels on average (24 px cells) were a third
        // faster than pixel by pixel, runs of 8 (16 px cells) 5 to 20 % slower.
        const bool longRuns =
            Geometry == GEOMETRY_HEX || std::fabs(band.steps.step[0]) + std::fabs(band.steps.step[1]) <= 0.1;
        if (job.sampling.provenRuns && longRuns) {
            if (Geometry == GEOMETRY_DIAMOND && axes && OwnerRunsHold<Geometry>(band.info)) {
                return WalkRows<Pixel, Geometry, WalkProvenRuns<Pixel, Geometry, RunProof::LastPixel, true>>;
            }
            if (ConvexRunsHold(band.info, job.left, job.top, job.right, job.bottom)) {
                if (!axes) {
                    return WalkRows<Pixel, Geometry, WalkProvenRuns<Pixel, Geometry, RunProof::Depth, false>>;
                }
                if constexpr (Geometry == GEOMETRY_HEX) {
                    return WalkRows<Pixel, Geometry, WalkHexRow<Pixel, Geometry, true>>;
                }
            }
        }
        if (!axes) {
            return WalkRows<Pixel, Geometry, WalkEveryPixel<Pixel, Geometry>>;
        }
        return Geometry == GEOMETRY_DIAMOND ? WalkRows<Pixel, Geometry, WalkAxesPixels<Pixel, Geometry>>
                                            : WalkRows<Pixel, Geometry, WalkHexRow<Pixel, Geometry, false>>;
    }
}

// For one geometry, fixed when compiled: the band's pixel rows walked its way, then every entry
// with samples gets its mean.
template <class Pixel, int32_t Geometry>
void AverageSamplingIn(const MosaicJob& job, const BandRows& rows) {
    const GridInfo& info = *job.info;
    AverageBand band{job,
                     info,
                     static_cast<int64_t>(rows.start) + info.latMinV,
                     static_cast<int64_t>(rows.end) + info.latMinV,
                     std::vector<MosaicSum>(static_cast<size_t>(rows.end - rows.start) * rows.stride,
                                            MosaicSum{0.0, 0.0, 0.0, 0.0, 0}),
                     {},
                     {}};
    band.sums = BandSums{band.storage.data(), band.low,    rows.end - rows.start, info.latMinU,
                         info.latCols,        rows.stride, info.cellsPerSite};
    ChooseRowWalk<Pixel, Geometry>(band)(band);

    MosaicColor* run = job.cells + static_cast<ptrdiff_t>(rows.start) * rows.stride;
    for (size_t k = 0; k < band.storage.size(); ++k) {
        const MosaicSum& sum = band.storage[k];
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
