/*
 * Checks LocateCell and OwningCell against fixed expected values on small grids. Two tests run
 * tables of cases: Square and Diamond report a distance and a step for columns and rows
 * separately, while Triangle and Hex report the one tile across the nearest edge. Many cases put a
 * centre on an edge, on a site or midway, to fix which side wins a tie. The last test compares a
 * turned grid with an upright one, pixel by pixel.
 */
#include <cstdint>

#include <gtest/gtest.h>

#include "grid/CellAddress.h"
#include "grid_fixtures.h"

namespace {

void ExpectCell(const CellAddress& actual, const CellAddress& expected, const char* what) {
    EXPECT_EQ(actual.column, expected.column) << what;
    EXPECT_EQ(actual.row, expected.row) << what;
    EXPECT_EQ(actual.sub, expected.sub) << what;
}

struct RectCase {
    const char* what;
    int32_t geometry;
    double originX, originY;
    int32_t x, y;
    CellAddress own;
    double distCol, distRow;
    // Each is -1 or 1, towards the nearer edge. A centre midway steps 1; one exactly on its cell's
    // low edge has distance 0 and steps -1.
    int32_t stepCol, stepRow;
};

TEST(LocateCell, SquareAndDiamondMeasureBothEdgePairs) {
    // Cells 8 x 8, rotation 0.
    const RectCase cases[] = {
        {"square corner pixel", GEOMETRY_SQUARE, 0.0, 0.0, 0, 0, {0, 0, 0}, 0.5, 0.5, -1, -1},
        {"square past the middle", GEOMETRY_SQUARE, 0.0, 0.0, 4, 4, {0, 0, 0}, 3.5, 3.5, 1, 1},
        {"square centre on a column edge", GEOMETRY_SQUARE, 0.5, 0.0, 8, 0, {1, 0, 0}, 0.0, 0.5, -1, -1},
        {"square centre midway", GEOMETRY_SQUARE, 0.5, 0.0, 4, 0, {0, 0, 0}, 4.0, 0.5, 1, -1},
        {"square negative lattice", GEOMETRY_SQUARE, 2.5, 20.0, 0, 0, {-1, -3, 0}, 2.0, 3.5, 1, 1},
        {"diamond centre on a row edge",
         GEOMETRY_DIAMOND,
         0.0,
         0.0,
         0,
         0,
         {0, 0, 0},
         0.7071067811865476,
         0.0,
         -1,
         -1},
        {"diamond negative row, column tie",
         GEOMETRY_DIAMOND,
         0.0,
         0.0,
         3,
         0,
         {0, -1, 0},
         2.8284271247461903,
         2.1213203435596424,
         1,
         1},
    };
    for (const RectCase& c : cases) {
        const GridInfo grid = MakeGrid(c.geometry, 0.0, 8.0, 8.0, c.originX, c.originY);
        const CellHit hit = LocateCell(grid, c.x, c.y);
        ExpectCell(hit.own, c.own, c.what);
        ExpectCell(OwningCell(grid, c.x, c.y), c.own, c.what);
        EXPECT_NEAR(hit.distCol, c.distCol, 1e-12) << c.what;
        EXPECT_NEAR(hit.distRow, c.distRow, 1e-12) << c.what;
        EXPECT_EQ(hit.stepCol, c.stepCol) << c.what;
        EXPECT_EQ(hit.stepRow, c.stepRow) << c.what;
        // Compared exactly: edgeDist has to be the smaller of the two distances itself, with no
        // rounding of its own.
        EXPECT_EQ(hit.edgeDist, std::min(hit.distCol, hit.distRow)) << c.what;
    }
}

struct AcrossCase {
    const char* what;
    int32_t geometry;
    double originX, originY;
    int32_t x, y;
    CellAddress own;
    double edgeDist;
    // The tile sharing the nearest edge. For triangles it has the other sub, since an edge always
    // parts a lower triangle from an upper one.
    CellAddress across;
};

// Neighbouring sites in a row are 8 apart, so the hex boundary between sites 0 and 1 lies at 4:
// pixel (4, 1) has its centre at x = 4.5, which gives column 1 and a distance of 0.5.
TEST(LocateCell, TriangleAndHexNameTheTileAcrossTheNearestEdge) {
    // Cells 8 x 8, rotation 0.
    const AcrossCase cases[] = {
        {"triangle, edge of constant a",
         GEOMETRY_TRIANGLE,
         0.0,
         0.0,
         0,
         0,
         {0, 0, 0},
         0.18301270189221944,
         {-1, 0, 1}},
        {"triangle, edge of constant b", GEOMETRY_TRIANGLE, 0.0, 0.0, 4, 0, {0, 0, 0}, 0.5, {0, -1, 1}},
        {"upper triangle, edge of constant a",
         GEOMETRY_TRIANGLE,
         0.0,
         0.0,
         9,
         3,
         {0, 0, 1},
         0.45096189432334216,
         {1, 0, 0}},
        // The centre sits on a + b = 1 exactly, so it is upper and the diagonal is its edge.
        {"triangle centre on the diagonal",
         GEOMETRY_TRIANGLE,
         -5.4792740578363102,
         0.0,
         0,
         3,
         {0, 0, 1},
         0.0,
         {0, 0, 0}},
        // Equally far from the diagonal and the edge of constant a: the diagonal wins.
        {"triangle tie with the diagonal", GEOMETRY_TRIANGLE, 0.5, 0.0, 0, 3, {-1, 0, 1}, 1.75, {-1, 0, 0}},
        // On a site: both edges through it are at 0, the edge of constant a wins.
        {"triangle centre on a site", GEOMETRY_TRIANGLE, 0.5, 0.5, 0, 0, {0, 0, 0}, 0.0, {-1, 0, 1}},
        {"hex near the origin", GEOMETRY_HEX, 0.0, 0.0, 0, 0, {0, 0, 0}, 3.3169872981077813, {0, 1, 0}},
        {"hex next site", GEOMETRY_HEX, 0.0, 0.0, 4, 1, {1, 0, 0}, 0.5, {0, 0, 0}},
        // Equally far from two candidates: the one listed first owns the centre.
        {"hex tie along a row, lower triangle", GEOMETRY_HEX, 0.5, 0.0, 4, 0, {0, 0, 0}, 0.0, {1, 0, 0}},
        {"hex tie along a row, upper triangle", GEOMETRY_HEX, 0.5, 0.1, 8, 6, {0, 1, 0}, 0.0, {1, 1, 0}},
    };
    for (const AcrossCase& c : cases) {
        const GridInfo grid = MakeGrid(c.geometry, 0.0, 8.0, 8.0, c.originX, c.originY);
        const CellHit hit = LocateCell(grid, c.x, c.y);
        ExpectCell(hit.own, c.own, c.what);
        ExpectCell(OwningCell(grid, c.x, c.y), c.own, c.what);
        EXPECT_NEAR(hit.edgeDist, c.edgeDist, 1e-12) << c.what;
        // The tolerance above would let a tiny negative distance pass where 0 is expected.
        EXPECT_GE(hit.edgeDist, 0.0) << c.what;
        ExpectCell(hit.across, c.across, c.what);
    }
}

TEST(LocateCell, QuarterTurnTurnsTheTilesClockwiseAboutTheOrigin) {
    // With the origin at (0, 0) a quarter turn maps the centre of pixel (x, y) onto the
    // centre of pixel (y, -x - 1) of the unturned grid, at the same lattice position.
    for (int32_t geometry : {GEOMETRY_SQUARE, GEOMETRY_DIAMOND, GEOMETRY_TRIANGLE, GEOMETRY_HEX}) {
        // The cell sides differ, so mixing up width and height under rotation shows.
        const GridInfo turned = MakeGrid(geometry, 90.0, 8.0, 12.0, 0.0, 0.0);
        const GridInfo upright = MakeGrid(geometry, 0.0, 8.0, 12.0, 0.0, 0.0);
        for (int32_t y = -20; y < 20; ++y) {
            for (int32_t x = -20; x < 20; ++x) {
                const CellHit a = LocateCell(turned, x, y);
                // Pixel (3, 5) has its centre at (3.5, 5.5), which turns onto (5.5, -3.5), the
                // centre of pixel (5, -4).
                const CellHit b = LocateCell(upright, y, -x - 1);
                ExpectCell(a.own, b.own, "own");
                EXPECT_NEAR(a.edgeDist, b.edgeDist, 1e-9) << geometry << " " << x << "," << y;
            }
        }
    }
}

}  // namespace
