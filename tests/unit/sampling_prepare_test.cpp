// Filling a frame's table through the host: depth from the world suite, bands on the host's
// threads, the serial fallback, missing suites and refused frames.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "AE_EffectSuites.h"
#include "emulator/CommandScope.h"
#include "emulator/Host.h"
#include "emulator/PixelFormat.h"
#include "emulator/Suites.h"
#include "emulator/World.h"
#include "grid/PopupValues.h"
#include "sampling/MosaicBand.h"
#include "sampling/PrepareMosaic.h"
#include "suites/WorldFormat.h"
#include "unit/grid_fixtures.h"
#include "unit/sampling_fixtures.h"

namespace {

constexpr int32_t WIDTH = 90;
constexpr int32_t HEIGHT = 70;

class PrepareMosaicTest : public ::testing::Test {
protected:
    // A rotated Hex grid over a random source of the given format, offset from the output.
    GridInfo Frame(zm::World& source, int32_t sampleMode) {
        std::mt19937 rng(99);
        zm::WithPixel(source.format(), [&]<class Pixel>(Pixel) { FillRandom<Pixel>(source, rng); });
        GridInfo grid = MakeGrid(GEOMETRY_HEX, 33.0, 5.0, 6.5, 11.0, -4.0);
        grid.sampleMode = sampleMode;
        AttachSource(grid, source, -6, 3);
        return grid;
    }

    // PrepareMosaic run as one command; checks that it gave back every suite it took.
    void Prepare(GridInfo& grid, zm::World& output, std::vector<MosaicColor>& table) {
        zm::CommandScope command(host);
        PrepareMosaic(command.in_data(), grid, output.def(), output.format(), table, axes);
        for (const std::string& line : command.Leftovers()) ADD_FAILURE() << "left over: " << line;
        iterateAcquires = command.context().suites.acquires(kPFIterate8Suite);
    }

    zm::Host host{zm::NoModule{}, 4};
    LatticeAxes axes;
    int iterateAcquires = 0;
};

template <class Pixel>
void ExpectSameAsSerial(GridInfo grid, const std::vector<MosaicColor>& table) {
    EXPECT_TRUE(SameTable(SampleSerially<Pixel>(grid, WIDTH, HEIGHT), table));
}

TEST_F(PrepareMosaicTest, SamplesAtTheOutputsDepthOnTheHostsThreads) {
    for (const int32_t mode : {SAMPLE_AVERAGE, SAMPLE_CENTER}) {
        for (const PF_PixelFormat format :
             {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB128}) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << " format " << format);
            zm::World source(80, 75, format);
            zm::World output(WIDTH, HEIGHT, format);
            GridInfo grid = Frame(source, mode);
            std::vector<MosaicColor> table;
            Prepare(grid, output, table);
            ASSERT_FALSE(table.empty());
            EXPECT_EQ(grid.cells, table.data());
            EXPECT_EQ(iterateAcquires, 1);
            WithPixelType(
                format, [&](auto pixel) { ExpectSameAsSerial<typename decltype(pixel)::type>(grid, table); });
        }
    }
}

// iterate_generic runs some bands, or none, then fails: every band runs again on the command's
// thread and the table is the one the host's threads give.
TEST_F(PrepareMosaicTest, FailedIterationFallsBackToTheSameTable) {
    zm::World source(80, 75, PF_PixelFormat_ARGB64);
    zm::World output(WIDTH, HEIGHT, PF_PixelFormat_ARGB64);
    GridInfo grid = Frame(source, SAMPLE_AVERAGE);
    std::vector<MosaicColor> expected;
    Prepare(grid, output, expected);
    ASSERT_FALSE(expected.empty());
    for (const int ran : {0, 3, grid.latRows - 1}) {
        SCOPED_TRACE(ran);
        host.faults().genericFailAfter = ran;
        GridInfo again = Frame(source, SAMPLE_AVERAGE);
        std::vector<MosaicColor> table;
        Prepare(again, output, table);
        EXPECT_EQ(again.cells, table.data());
        EXPECT_TRUE(SameTable(expected, table));
    }
}

TEST_F(PrepareMosaicTest, MissingIterateSuiteThrowsAndPublishesNothing) {
    host.faults().missingSuites.insert(kPFIterate8Suite);
    zm::World source(80, 75, PF_PixelFormat_ARGB32);
    zm::World output(WIDTH, HEIGHT, PF_PixelFormat_ARGB32);
    GridInfo grid = Frame(source, SAMPLE_AVERAGE);
    grid.cells = reinterpret_cast<MosaicColor*>(&grid);
    std::vector<MosaicColor> table;
    zm::CommandScope command(host);
    try {
        PrepareMosaic(command.in_data(), grid, output.def(), output.format(), table, axes);
        ADD_FAILURE() << "no exception";
    } catch (PF_Err err) {
        EXPECT_EQ(err, PF_Err_BAD_CALLBACK_PARAM);
    }
    EXPECT_EQ(grid.cells, nullptr);
    EXPECT_EQ(command.context().suites.acquires(kPFWorldSuite), 0) << "the depth is the caller's";
    EXPECT_TRUE(command.Leftovers().empty());
}

TEST_F(PrepareMosaicTest, RefusedFramePassesThroughWithoutIterating) {
    zm::World source(80, 75, PF_PixelFormat_ARGB32);
    zm::World output(WIDTH, HEIGHT, PF_PixelFormat_ARGB32);
    GridInfo grid = MakeGrid(GEOMETRY_SQUARE, 0.0, 0.001, 0.001, 0.0, 0.0);
    AttachSource(grid, source, 0, 0);
    std::vector<MosaicColor> table;
    Prepare(grid, output, table);
    EXPECT_EQ(grid.cells, nullptr);
    EXPECT_EQ(iterateAcquires, 0);
}

// The host's iterate_generic, given the band callback, runs bands on more than one thread at
// once. Each band waits a little for a second thread to show up, so that the caller cannot
// drain all bands alone.
struct ThreadLog {
    MosaicJob* job;
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::set<A_long> indices;
};

PF_Err LoggedBand(void* refcon, A_long thread, A_long i, A_long count) {
    auto& log = *static_cast<ThreadLog*>(refcon);
    {
        std::lock_guard lock(log.mutex);
        log.threads.insert(std::this_thread::get_id());
        log.indices.insert(thread);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) {
        {
            std::lock_guard lock(log.mutex);
            if (log.threads.size() > 1) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return MosaicBandFn<PF_Pixel>(log.job, thread, i, count);
}

TEST_F(PrepareMosaicTest, BandsRunOnSeveralHostThreads) {
    zm::World source(80, 75, PF_PixelFormat_ARGB32);
    GridInfo grid = Frame(source, SAMPLE_AVERAGE);
    std::vector<MosaicColor> table;
    MosaicJob job{};
    ASSERT_TRUE(MosaicLayout(grid, WIDTH, HEIGHT, table, job));
    ThreadLog log;
    log.job = &job;
    {
        zm::CommandScope command(host);
        EXPECT_EQ(zm::Iterate8Suite()->iterate_generic(job.bandCount, &log, LoggedBand), PF_Err_NONE);
    }
    EXPECT_GT(log.threads.size(), 1u);
    EXPECT_EQ(log.threads.size(), log.indices.size());
    ExpectSameAsSerial<PF_Pixel>(grid, table);
}

// A band whose sums cannot be had (here more of them than a vector can hold) reports it
// instead of throwing on the host's thread; run on the command's own thread, it throws.
TEST(MosaicBandFn, AllocationFailureBecomesOutOfMemory) {
    GridInfo grid{};
    grid.geometry = GEOMETRY_SQUARE;
    grid.sampleMode = SAMPLE_AVERAGE;
    grid.latCols = 2000000000;
    grid.latRows = 2000000000;
    grid.cellsPerSite = 1;
    MosaicJob job{};
    job.info = &grid;
    job.bandCount = 5;
    EXPECT_EQ(MosaicBandFn<PF_Pixel>(&job, 1, 0, 5), PF_Err_OUT_OF_MEMORY);
    EXPECT_ANY_THROW(MosaicBand<PF_PixelFloat>(job, 0));
}

}  // namespace
