// Center sampling: each tile the colour of the layer pixel under its centre.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "emulator/World.h"
#include "grid/PopupValues.h"
#include "sampling/MosaicBand.h"
#include "sampling/MosaicLayout.h"
#include "unit/grid_fixtures.h"
#include "unit/sampling_fixtures.h"

namespace {

// A float source whose every pixel names itself: red its x, green its y in the source.
void FillWithCoordinates(zm::World& source) {
    for (A_long y = 0; y < source.height(); ++y) {
        for (A_long x = 0; x < source.width(); ++x) {
            source.At<PF_PixelFloat>(x, y) = PF_PixelFloat{1.0f, float(x), float(y), 0.25f};
        }
    }
}

size_t EntryOf(const GridInfo& grid, int32_t column, int32_t row, int32_t sub) {
    return static_cast<size_t>((column - grid.latMinU) + (row - grid.latMinV) * grid.latCols) *
               grid.cellsPerSite +
           sub;
}

// Square 10 x 10 tiles: the centre of tile (i, j) lies at ((i + 0.5) 10 + 2.5, (j + 0.5) 10 +
// 1.5). The layer runs 10 pixels past the source on the right.
TEST(CenterSampling, SquareTakesThePixelUnderTheCentreClampedIntoTheLayer) {
    zm::World source(30, 30, PF_PixelFormat_ARGB128);
    FillWithCoordinates(source);
    GridInfo grid = MakeGrid(GEOMETRY_SQUARE, 0.0, 10.0, 10.0, 2.5, 1.5);
    grid.sampleMode = SAMPLE_CENTER;
    AttachSource(grid, source, 5, 4);
    grid.layerRight = 45;
    const std::vector<MosaicColor> table = SampleSerially<PF_PixelFloat>(grid, 50, 40);
    ASSERT_FALSE(table.empty());
    int transparent = 0;
    for (int32_t j = grid.latMinV; j < grid.latMinV + grid.latRows; ++j) {
        for (int32_t i = grid.latMinU; i < grid.latMinU + grid.latCols; ++i) {
            SCOPED_TRACE(::testing::Message() << "tile " << i << ", " << j);
            const int32_t x = std::clamp(int32_t((i + 0.5) * 10 + 2.5), 5, 44);
            const int32_t y = std::clamp(int32_t((j + 0.5) * 10 + 1.5), 4, 33);
            const MosaicColor& entry = table[EntryOf(grid, i, j, 0)];
            if (x - 5 < 30) {
                EXPECT_EQ(entry.red, float(x - 5));
                EXPECT_EQ(entry.green, float(y - 4));
                EXPECT_EQ(entry.blue, 0.25f);
                EXPECT_EQ(entry.alpha, 1.0f);
            } else {
                EXPECT_TRUE(IsZero(entry));  // the nearest layer pixel has no source pixel
                ++transparent;
            }
        }
    }
    EXPECT_GT(transparent, 0);
}

// Any geometry, rotation and stretch: the pixel a tile reads lies in the layer, and when it is
// not on the layer's border, so was not clamped, the tile itself owns it.
TEST(CenterSampling, EveryTileReadsAPixelItOwns) {
    std::mt19937 rng(41);
    std::uniform_real_distribution<double> rotation(-180.0, 180.0);
    std::uniform_real_distribution<double> cell(6.0, 15.0);
    std::uniform_real_distribution<double> stretch(0.7, 1.4);
    std::uniform_real_distribution<double> origin(0.0, 60.0);
    zm::World source(70, 50, PF_PixelFormat_ARGB128);
    FillWithCoordinates(source);
    for (int trial = 0; trial < 24; ++trial) {
        const int32_t geometry = GEOMETRY_SQUARE + trial % 4;
        SCOPED_TRACE(::testing::Message() << "trial " << trial << " geometry " << geometry);
        const double cellW = cell(rng);
        GridInfo grid =
            MakeGrid(geometry, rotation(rng), cellW, cellW * stretch(rng), origin(rng), origin(rng));
        grid.sampleMode = SAMPLE_CENTER;
        AttachSource(grid, source, -3, 4);
        const std::vector<MosaicColor> table = SampleSerially<PF_PixelFloat>(grid, 64, 56);
        ASSERT_FALSE(table.empty());
        int owned = 0;
        for (int32_t r = 0; r < grid.latRows; ++r) {
            for (int32_t c = 0; c < grid.latCols; ++c) {
                for (int32_t sub = 0; sub < grid.cellsPerSite; ++sub) {
                    const CellAddress tile{c + grid.latMinU, r + grid.latMinV, sub};
                    const MosaicColor& entry = table[EntryOf(grid, tile.column, tile.row, sub)];
                    ASSERT_EQ(entry.alpha, 1.0f);
                    const int32_t x = int32_t(entry.red) + grid.sourceOffsetX;
                    const int32_t y = int32_t(entry.green) + grid.sourceOffsetY;
                    if (x <= grid.layerLeft || x >= grid.layerRight - 1 || y <= grid.layerTop ||
                        y >= grid.layerBottom - 1) {
                        continue;
                    }
                    const CellAddress owner = OwningCell(grid, x, y);
                    EXPECT_EQ(owner.column, tile.column);
                    EXPECT_EQ(owner.row, tile.row);
                    EXPECT_EQ(owner.sub, tile.sub);
                    ++owned;
                }
            }
        }
        EXPECT_GT(owned, 8);
    }
}

// Triangle: sub 0 of site (i, j) reads at the lattice pair (i + 1/3, j + 1/3) and sub 1 at
// (i + 2/3, j + 2/3); on 8-pixel cells from origin (0.25, 0.25) those lie in these pixels.
TEST(CenterSampling, TriangleReadsAtBothCentroidsOfItsSite) {
    zm::World source(60, 40, PF_PixelFormat_ARGB128);
    FillWithCoordinates(source);
    GridInfo grid = MakeGrid(GEOMETRY_TRIANGLE, 0.0, 8.0, 8.0, 0.25, 0.25);
    grid.sampleMode = SAMPLE_CENTER;
    AttachSource(grid, source, 0, 0);
    const std::vector<MosaicColor> table = SampleSerially<PF_PixelFloat>(grid, 60, 40);
    ASSERT_FALSE(table.empty());
    struct Case {
        CellAddress tile;
        float x, y;
    };
    const Case cases[] = {
        {{0, 0, 0}, 4, 2},
        {{0, 0, 1}, 8, 4},
        {{2, 1, 0}, 24, 9},
        {{2, 1, 1}, 28, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.tile.column << ", " << c.tile.row << ", " << c.tile.sub);
        const MosaicColor& entry = table[EntryOf(grid, c.tile.column, c.tile.row, c.tile.sub)];
        EXPECT_EQ(entry.red, c.x);
        EXPECT_EQ(entry.green, c.y);
    }
}

TEST(CenterSampling, EmptyLayerWritesNothing) {
    zm::World source(100, 50, PF_PixelFormat_ARGB32);
    source.Fill(std::byte{255});
    const PF_LRect layers[] = {{0, 0, 0, 50}, {0, 20, 100, 20}, {60, 0, 40, 50}};
    for (const PF_LRect& layer : layers) {
        GridInfo grid = MakeGrid(GEOMETRY_HEX, 0.0, 10.0, 10.0, 0.0, 0.0);
        grid.sampleMode = SAMPLE_CENTER;
        AttachSource(grid, source, 0, 0);
        grid.layerLeft = layer.left;
        grid.layerTop = layer.top;
        grid.layerRight = layer.right;
        grid.layerBottom = layer.bottom;
        std::vector<MosaicColor> table;
        MosaicJob job{};
        ASSERT_TRUE(MosaicLayout(grid, 100, 50, table, job));
        std::fill(table.begin(), table.end(), MosaicColor{0.5f, 0.5f, 0.5f, 0.5f});
        for (int32_t band = 0; band < job.bandCount; ++band) MosaicBand<PF_Pixel>(job, band);
        for (const MosaicColor& entry : table) ASSERT_EQ(entry.alpha, 0.5f);
    }
}

}  // namespace
