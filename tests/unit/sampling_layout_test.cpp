// The tile colour table's window over the lattice, its refusals and the band job.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "grid/Lattice.h"
#include "grid/PopupValues.h"
#include "sampling/MosaicLayout.h"
#include "unit/grid_fixtures.h"
#include "unit/sampling_fixtures.h"

namespace {

constexpr int32_t UNTOUCHED = -777;

// An unrotated grid on which the margin is exactly 2 pixels and one lattice unit spans
// 1 / inverse pixels, so that the window's corners are exact.
GridInfo ExactGrid(int32_t geometry, double inverseW, double inverseH) {
    GridInfo grid{};
    grid.geometry = geometry;
    grid.cosRot = 1.0;
    grid.invCellW = inverseW;
    grid.invCellH = inverseH;
    grid.latMinU = grid.latMinV = grid.latCols = grid.latRows = grid.cellsPerSite = UNTOUCHED;
    return grid;
}

TEST(MosaicLayout, WorkedExampleSquareAndTriangle) {
    struct Case {
        int32_t geometry;
        int32_t latMinU, latCols, latMinV, latRows, cellsPerSite;
        double rowStepY;
    };
    const Case cases[] = {
        {GEOMETRY_SQUARE, -4, 18, -4, 13, 1, 0.1},
        {GEOMETRY_TRIANGLE, -8, 23, -5, 15, 2, LATTICE_ROW_SCALE / 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.geometry);
        GridInfo grid = MakeGrid(c.geometry, 0.0, 10.0, 10.0, 0.0, 0.0);
        grid.layerRight = 100;
        grid.layerBottom = 50;
        grid.cells = reinterpret_cast<MosaicColor*>(&grid);  // must be cleared
        std::vector<MosaicColor> table(3, MosaicColor{1.0f, 1.0f, 1.0f, 1.0f});
        MosaicJob job{};
        ASSERT_TRUE(MosaicLayout(grid, 100, 50, table, job));

        EXPECT_EQ(grid.cells, nullptr);
        EXPECT_EQ(grid.latMinU, c.latMinU);
        EXPECT_EQ(grid.latCols, c.latCols);
        EXPECT_EQ(grid.latMinV, c.latMinV);
        EXPECT_EQ(grid.latRows, c.latRows);
        EXPECT_EQ(grid.cellsPerSite, c.cellsPerSite);
        EXPECT_EQ(job.info, &grid);
        EXPECT_EQ(job.cells, table.data());
        EXPECT_EQ(job.left, 0);
        EXPECT_EQ(job.top, 0);
        EXPECT_EQ(job.right, 100);
        EXPECT_EQ(job.bottom, 50);
        EXPECT_EQ(job.bandCount, c.latRows);
        EXPECT_EQ(job.rowOrigin, 0.0);
        EXPECT_EQ(job.rowStepX, 0.0);
        EXPECT_DOUBLE_EQ(job.rowStepY, c.rowStepY);
        ASSERT_EQ(table.size(), size_t(c.cellsPerSite * c.latCols * c.latRows));
        for (const MosaicColor& entry : table) EXPECT_TRUE(IsZero(entry));
    }
}

// A lattice extent of exactly 1e7 gets past the extent test, which shows in the window being
// written even though this table is then too large for its pixels; any more is refused there.
TEST(MosaicLayout, ExtentOfExactlyTenMillionPasses) {
    struct Case {
        int32_t width, height;
        double inverseW, inverseH;
        bool passesExtent;
    };
    const Case cases[] = {
        {9999996, 1, 1.0, 1.0, true},
        {9999996, 1, 1.0000000000000002, 1.0, false},
        {9999997, 1, 1.0, 1.0, false},
        {1, 9999996, 1.0, 1.0, true},
        {1, 9999996, 1.0, 1.0000000000000002, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        GridInfo grid = ExactGrid(GEOMETRY_SQUARE, c.inverseW, c.inverseH);
        std::vector<MosaicColor> table;
        MosaicJob job{};
        EXPECT_FALSE(MosaicLayout(grid, c.width, c.height, table, job));
        EXPECT_EQ(grid.latCols != UNTOUCHED, c.passesExtent);
        if (c.passesExtent) {
            EXPECT_EQ(std::max(grid.latCols, grid.latRows), 10000005);
        }
        EXPECT_TRUE(table.empty());
    }
}

// With a 2-pixel margin the table holds (width + 9) x (height + 9) sites; the layer alone
// decides how many pixels are visited; an empty layer visits none.
TEST(MosaicLayout, CountAtTwiceTheVisitedAreaPlus4096Passes) {
    struct Case {
        int32_t width, height;
        PF_LRect layer;
        double entries;
        bool accepted;
    };
    const Case cases[] = {
        {24, 117, {0, 0, 1, 31}, 4158, true},   // 2 x 31 + 4096
        {24, 116, {0, 0, 14, 1}, 4125, false},  // 2 x 14 + 4096 + 1
        // A layer away from the buffer: the buffer's table is sized as ever, but the frame's
        // answer is taken for the layer and the buffer together, whose table reaches to x 600.
        {55, 55, {500, 0, 600, 50}, 4096, false},
        {8, 232, {500, 0, 600, 50}, 4097, false},
        {55, 55, {0, 0, 0, 0}, 4096, true},  // an empty layer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        GridInfo grid = ExactGrid(GEOMETRY_SQUARE, 1.0, 1.0);
        grid.layerLeft = c.layer.left;
        grid.layerTop = c.layer.top;
        grid.layerRight = c.layer.right;
        grid.layerBottom = c.layer.bottom;
        std::vector<MosaicColor> table;
        MosaicJob job{};
        EXPECT_EQ(MosaicLayout(grid, c.width, c.height, table, job), c.accepted);
        EXPECT_EQ(double(grid.latCols) * grid.latRows, c.entries);
        EXPECT_EQ(table.size(), c.accepted ? size_t(c.entries) : 0u);
        EXPECT_EQ(grid.cells, nullptr);
    }
}

TEST(MosaicLayout, SmallestCellIsRefusedAtTheCount) {
    GridInfo grid = MakeGrid(GEOMETRY_SQUARE, 0.0, 0.001, 0.001, 0.0, 0.0);
    grid.layerRight = 100;
    grid.layerBottom = 50;
    std::vector<MosaicColor> table(5, MosaicColor{1.0f, 2.0f, 3.0f, 4.0f});
    MosaicJob job{};
    EXPECT_FALSE(MosaicLayout(grid, 100, 50, table, job));
    EXPECT_GT(grid.latCols, 100000);  // past the extent test
    EXPECT_LT(grid.latCols, 110000);
    ASSERT_EQ(table.size(), 5u);
    EXPECT_EQ(table[4].alpha, 4.0f);
}

// A cell size, scale or rotation that is not a number, or a grid so far away that its lattice
// indices leave the 32-bit range, refuses the frame before anything is converted to an integer.
TEST(MosaicLayout, NonFiniteOrOutOfRangeLatticeIsRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        GridParams params;
        double originX;
    };
    GridParams nanSize;
    nanSize.cellSize = nan;
    GridParams nanScale;
    nanScale.scaleV = nan;
    GridParams infSize;
    infSize.cellSize = inf;
    GridParams infScale;
    infScale.scaleU = inf;
    infScale.geometry = GEOMETRY_HEX;
    GridParams plain;
    plain.cellSize = 10.0;
    const Case cases[] = {
        {"NaN cell size", nanSize, 0.0},       {"NaN cell scale", nanScale, 0.0},
        {"infinite cell size", infSize, 0.0},  {"infinite cell scale", infScale, 0.0},
        {"columns beyond 2^31", plain, -3e10}, {"columns below -2^31", plain, 3e10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GridInfo base{};
        base.latMinU = base.latCols = UNTOUCHED;
        GridInfo grid = BuildGrid(c.params, base);
        grid.originX = c.originX;
        grid.layerRight = 100;
        grid.layerBottom = 50;
        std::vector<MosaicColor> table;
        MosaicJob job{};
        EXPECT_FALSE(MosaicLayout(grid, 100, 50, table, job));
        EXPECT_EQ(grid.latMinU, UNTOUCHED);
        EXPECT_EQ(grid.latCols, UNTOUCHED);
        EXPECT_EQ(grid.cells, nullptr);
        EXPECT_TRUE(table.empty());
    }
}

// A buffer that is one tile of the layer gets the whole layer's answer, with cells just
// either side of the limit, and its table is never larger than the whole layer's: the small
// tile alone would have room for them under its 4096 spare entries.
TEST(MosaicLayout, TileOfTheLayerGetsTheWholeLayersAnswer) {
    constexpr int32_t W = 120, H = 80;
    struct Case {
        int32_t geometry;
        double rotation, cell;
        bool accepted;
    };
    const Case cases[] = {
        {GEOMETRY_SQUARE, 0.0, 0.75, true},
        {GEOMETRY_SQUARE, 0.0, 0.7, false},
        {GEOMETRY_TRIANGLE, 30.0, 1.6, true},
        {GEOMETRY_TRIANGLE, 30.0, 1.45, false},
    };
    const PF_LRect tiles[] = {{0, 0, 37, 23}, {74, 46, 111, 69}, {111, 69, 120, 80}, {64, 0, 120, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.geometry << " cell " << c.cell);
        GridInfo whole = MakeGrid(c.geometry, c.rotation, c.cell, c.cell, 37.25, 21.5);
        whole.layerRight = W;
        whole.layerBottom = H;
        std::vector<MosaicColor> wholeTable;
        MosaicJob job{};
        ASSERT_EQ(MosaicLayout(whole, W, H, wholeTable, job), c.accepted);
        for (const PF_LRect& t : tiles) {
            SCOPED_TRACE(::testing::Message() << "tile at " << t.left << "," << t.top);
            GridInfo tile = MakeGrid(c.geometry, c.rotation, c.cell, c.cell, 37.25, 21.5);
            tile.bufferLeft = t.left;
            tile.bufferTop = t.top;
            tile.layerLeft = -t.left;
            tile.layerTop = -t.top;
            tile.layerRight = W - t.left;
            tile.layerBottom = H - t.top;
            std::vector<MosaicColor> tileTable;
            EXPECT_EQ(MosaicLayout(tile, t.right - t.left, t.bottom - t.top, tileTable, job), c.accepted);
            EXPECT_LE(double(tile.latCols) * tile.latRows, double(whole.latCols) * whole.latRows);
        }
    }
}

TEST(MosaicLayout, TriangleHoldsTwiceTheEntriesOfHex) {
    GridInfo hex = MakeGrid(GEOMETRY_HEX, 30.0, 7.0, 9.0, 3.0, 4.0);
    GridInfo triangle = MakeGrid(GEOMETRY_TRIANGLE, 30.0, 7.0, 9.0, 3.0, 4.0);
    for (GridInfo* grid : {&hex, &triangle}) {
        grid->layerRight = 80;
        grid->layerBottom = 60;
    }
    std::vector<MosaicColor> hexTable;
    std::vector<MosaicColor> triangleTable;
    MosaicJob job{};
    ASSERT_TRUE(MosaicLayout(hex, 80, 60, hexTable, job));
    ASSERT_TRUE(MosaicLayout(triangle, 80, 60, triangleTable, job));
    EXPECT_EQ(triangle.latCols, hex.latCols);
    EXPECT_EQ(triangle.latRows, hex.latRows);
    EXPECT_EQ(triangleTable.size(), 2 * hexTable.size());
}

TEST(MosaicLayout, SmallerTableAfterLargerHoldsOnlyNewZeros) {
    std::vector<MosaicColor> table;
    MosaicJob job{};
    GridInfo fine = MakeGrid(GEOMETRY_DIAMOND, 10.0, 3.0, 3.0, 0.0, 0.0);
    fine.layerRight = 100;
    fine.layerBottom = 50;
    ASSERT_TRUE(MosaicLayout(fine, 100, 50, table, job));
    const size_t fineSize = table.size();
    for (MosaicColor& entry : table) entry = MosaicColor{0.5f, 0.5f, 0.5f, 1.0f};

    GridInfo coarse = MakeGrid(GEOMETRY_DIAMOND, 10.0, 12.0, 12.0, 0.0, 0.0);
    coarse.layerRight = 100;
    coarse.layerBottom = 50;
    ASSERT_TRUE(MosaicLayout(coarse, 100, 50, table, job));
    ASSERT_LT(table.size(), fineSize);
    EXPECT_EQ(table.size(), size_t(coarse.latCols) * coarse.latRows);
    for (const MosaicColor& entry : table) ASSERT_TRUE(IsZero(entry));
}

// Every band is at least one row, the bands follow each other without gap or overlap, and
// their count stays between 5 and 64 however few or many rows the table has.
TEST(MosaicLayout, BandsTileTheRows) {
    for (double cell : {400.0, 20.0, 3.0, 0.7}) {
        SCOPED_TRACE(cell);
        GridInfo grid = MakeGrid(GEOMETRY_SQUARE, 0.0, cell, cell, 0.0, 0.0);
        grid.layerRight = 100;
        grid.layerBottom = 50;
        std::vector<MosaicColor> table;
        MosaicJob job{};
        ASSERT_TRUE(MosaicLayout(grid, 100, 50, table, job));
        EXPECT_GE(job.bandCount, 5);
        EXPECT_LE(job.bandCount, 64);
        int32_t next = 0;
        for (int32_t band = 0; band < job.bandCount; ++band) {
            const BandRows rows = BandRowsOf(job, band);
            EXPECT_EQ(rows.start, next);
            EXPECT_GT(rows.end, rows.start);
            next = rows.end;
        }
        EXPECT_EQ(next, grid.latRows);
    }
}

}  // namespace
