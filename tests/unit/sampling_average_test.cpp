// Average sampling: each tile the mean premultiplied colour of the visited pixels it holds.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "emulator/World.h"
#include "grid/PopupValues.h"
#include "sampling/MosaicBand.h"
#include "sampling/MosaicLayout.h"
#include "unit/grid_fixtures.h"
#include "unit/sampling_fixtures.h"

namespace {

struct Frame {
    int32_t width;
    int32_t height;
    int32_t sourceX;  // where the source's pixel (0, 0) lies in the output buffer
    int32_t sourceY;
    int32_t sourceW;
    int32_t sourceH;
};

// Lays out grid over the frame, splits its rows into bandCount bands (0: the layout's own
// count), runs the bands in reverse and compares with the brute force.
template <class Pixel>
void ExpectBruteForce(GridInfo grid, const Frame& f, int32_t bandCount, std::mt19937& rng) {
    zm::World source(f.sourceW, f.sourceH, zm::PixelTraits<Pixel>::format);
    FillRandom<Pixel>(source, rng);
    AttachSource(grid, source, f.sourceX, f.sourceY);
    std::vector<MosaicColor> table;
    MosaicJob job{};
    ASSERT_TRUE(MosaicLayout(grid, f.width, f.height, table, job));
    if (bandCount != 0) job.bandCount = std::min(bandCount, grid.latRows);
    for (int32_t band = job.bandCount - 1; band >= 0; --band) MosaicBand<Pixel>(job, band);
    EXPECT_TRUE(SameTable(AverageByBruteForce<Pixel>(grid, job), table));
}

TEST(AverageSampling, EqualsBruteForceOnRandomGrids) {
    std::mt19937 rng(20261218);
    std::uniform_int_distribution<int> geometry(GEOMETRY_SQUARE, GEOMETRY_HEX);
    std::uniform_real_distribution<double> rotation(-180.0, 180.0);
    std::uniform_real_distribution<double> cell(1.5, 14.0);
    std::uniform_real_distribution<double> stretch(0.4, 2.5);
    std::uniform_real_distribution<double> origin(-30.0, 90.0);
    std::uniform_int_distribution<int> size(20, 70);
    std::uniform_int_distribution<int> offset(-25, 40);
    std::uniform_int_distribution<int> bands(5, 64);
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE(trial);
        const double cellW = cell(rng);
        GridInfo grid =
            MakeGrid(geometry(rng), rotation(rng), cellW, cellW * stretch(rng), origin(rng), origin(rng));
        const Frame f{size(rng), size(rng), offset(rng), offset(rng), size(rng), size(rng)};
        const int32_t bandCount = trial % 3 == 0 ? 0 : bands(rng);
        switch (trial % 3) {
            case 0: ExpectBruteForce<PF_Pixel>(grid, f, bandCount, rng); break;
            case 1: ExpectBruteForce<PF_Pixel16>(grid, f, bandCount, rng); break;
            default: ExpectBruteForce<PF_PixelFloat>(grid, f, bandCount, rng); break;
        }
    }
}

// Rows of pixels whose row coordinate hardly changes along x: not at all, just above the
// 1e-12 per pixel below which a row counts as flat (its range ends lie some 1e12 pixels
// away), a little more, and a turn of a right angle.
TEST(AverageSampling, EqualsBruteForceOnNearlyFlatRows) {
    std::mt19937 rng(7);
    const Frame f{64, 48, -3, 2, 70, 40};
    for (const double sinRot : {0.0, -6e-12, 6e-12, 1e-9}) {
        for (const int32_t geometry : {GEOMETRY_SQUARE, GEOMETRY_TRIANGLE}) {
            SCOPED_TRACE(::testing::Message() << sinRot << " geometry " << geometry);
            GridInfo grid = MakeGrid(geometry, 0.0, 6.0, 5.0, 2.5, 1.25);
            grid.sinRot = sinRot;
            ExpectBruteForce<PF_Pixel>(grid, f, 0, rng);
        }
    }
    GridInfo quarter = MakeGrid(GEOMETRY_DIAMOND, 90.0, 6.0, 5.0, 2.5, 1.25);
    ExpectBruteForce<PF_Pixel>(quarter, f, 9, rng);
}

// Square 10 x 10 tiles on an opaque white source 45 pixels wide: the tile from x = 40 to 50
// has half its pixels outside the source, and those count as transparent.
TEST(AverageSampling, TileHalfOverTheSourceEdgeGetsHalfTheAlpha) {
    zm::World source(45, 50, PF_PixelFormat_ARGB32);
    source.Fill(std::byte{255});
    GridInfo grid = MakeGrid(GEOMETRY_SQUARE, 0.0, 10.0, 10.0, 0.0, 0.0);
    AttachSource(grid, source, 0, 0);
    grid.layerRight = 100;  // the layer reaches on past its pixels
    const std::vector<MosaicColor> table = SampleSerially<PF_Pixel>(grid, 100, 50);
    ASSERT_FALSE(table.empty());
    auto entry = [&](int32_t column, int32_t row) {
        return table[(column - grid.latMinU) + (row - grid.latMinV) * grid.latCols];
    };
    EXPECT_EQ(entry(3, 2).alpha, 1.0f);
    EXPECT_EQ(entry(3, 2).red, 1.0f);
    EXPECT_EQ(entry(4, 2).alpha, 0.5f);
    EXPECT_EQ(entry(4, 2).green, 0.5f);
    EXPECT_TRUE(IsZero(entry(5, 2)));   // visited, but wholly transparent
    EXPECT_TRUE(IsZero(entry(4, 5)));   // below the layer: never visited
    EXPECT_TRUE(IsZero(entry(-3, 0)));  // left of the layer
}

// Tiles smaller than a pixel: most hold no pixel centre and stay transparent black even on
// an opaque source, while every tile that does hold one is opaque.
TEST(AverageSampling, TileWithoutAPixelCentreStaysZero) {
    // The layer is the output, so that the frame's table of cells this small is not refused.
    zm::World source(20, 20, PF_PixelFormat_ARGB32);
    source.Fill(std::byte{200});
    GridInfo grid = MakeGrid(GEOMETRY_HEX, 17.0, 0.6, 0.6, 0.0, 0.0);
    AttachSource(grid, source, 0, 0);
    std::vector<MosaicColor> table;
    MosaicJob job{};
    ASSERT_TRUE(MosaicLayout(grid, 20, 20, table, job));
    for (int32_t band = 0; band < job.bandCount; ++band) MosaicBand<PF_Pixel>(job, band);
    std::vector<bool> holdsPixel(table.size(), false);
    for (int32_t y = job.top; y < job.bottom; ++y) {
        for (int32_t x = job.left; x < job.right; ++x) {
            const CellAddress cell = OwningCell(grid, x, y);
            holdsPixel[(cell.column - grid.latMinU) + (cell.row - grid.latMinV) * grid.latCols] = true;
        }
    }
    size_t empty = 0;
    for (size_t k = 0; k < table.size(); ++k) {
        if (holdsPixel[k]) {
            EXPECT_EQ(table[k].alpha, float(200 / 255.0)) << k;
        } else {
            EXPECT_TRUE(IsZero(table[k])) << k;
            ++empty;
        }
    }
    EXPECT_GT(empty, table.size() / 2);
}

TEST(AverageSampling, EmptyVisitRectangleLeavesEveryTileZero) {
    // Far beyond the grown output, and large enough that the frame's table, which reaches
    // from the output to the layer, is not refused.
    zm::World source(300, 300, PF_PixelFormat_ARGB32);
    source.Fill(std::byte{255});
    GridInfo grid = MakeGrid(GEOMETRY_TRIANGLE, 20.0, 10.0, 10.0, 0.0, 0.0);
    AttachSource(grid, source, 1000, 1000);
    std::vector<MosaicColor> table;
    MosaicJob job{};
    ASSERT_TRUE(MosaicLayout(grid, 100, 50, table, job));
    EXPECT_TRUE(job.right <= job.left || job.bottom <= job.top);
    for (int32_t band = 0; band < job.bandCount; ++band) MosaicBand<PF_Pixel>(job, band);
    for (const MosaicColor& entry : table) ASSERT_TRUE(IsZero(entry));
}

// Sample values 1 (Average) and anything but 2 average; 2 takes the centre pixel.
TEST(AverageSampling, EverySampleValueButTwoAverages) {
    std::mt19937 rng(3);
    zm::World source(60, 40, PF_PixelFormat_ARGB32);
    FillRandom<PF_Pixel>(source, rng);
    GridInfo grid = MakeGrid(GEOMETRY_DIAMOND, 25.0, 9.0, 7.0, 5.0, 5.0);
    AttachSource(grid, source, 0, 0);
    grid.sampleMode = SAMPLE_AVERAGE;
    const std::vector<MosaicColor> average = SampleSerially<PF_Pixel>(grid, 60, 40);
    grid.sampleMode = SAMPLE_CENTER;
    const std::vector<MosaicColor> center = SampleSerially<PF_Pixel>(grid, 60, 40);
    EXPECT_FALSE(SameTable(average, center));
    for (const int32_t mode : {0, 3, -1}) {
        SCOPED_TRACE(mode);
        grid.sampleMode = mode;
        EXPECT_TRUE(SameTable(average, SampleSerially<PF_Pixel>(grid, 60, 40)));
    }
}

}  // namespace
