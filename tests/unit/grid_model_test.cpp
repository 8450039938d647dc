#include <cmath>
#include <cstring>
#include <numbers>

#include <gtest/gtest.h>

#include "grid/GridInfo.h"
#include "grid_fixtures.h"

namespace {

TEST(BuildGridInfo, CellSizeAndScalesFloorAtOneThousandth) {
    struct Case {
        double size, scaleU, scaleV, cellW, cellH;
    };
    const Case cases[] = {
        {0.0, 100.0, 100.0, 0.001, 0.001},  {10.0, 0.0, 150.0, 0.001, 15.0}, {10.0, 150.0, 0.0, 15.0, 0.001},
        {-5.0, 100.0, 200.0, 0.001, 0.002},  // a negative size floors before the scales apply
        {12.0, 50.0, 25.0, 6.0, 3.0},
    };
    for (const Case& c : cases) {
        GridParams gp;
        gp.cellSize = c.size;
        gp.scaleU = c.scaleU;
        gp.scaleV = c.scaleV;
        const GridInfo g = BuildGrid(gp);
        EXPECT_DOUBLE_EQ(g.cellW, c.cellW) << c.size << " " << c.scaleU;
        EXPECT_DOUBLE_EQ(g.cellH, c.cellH) << c.size << " " << c.scaleV;
        EXPECT_EQ(g.invCellW, 1.0 / g.cellW);
        EXPECT_EQ(g.invCellH, 1.0 / g.cellH);
    }
}

TEST(BuildGridInfo, DownsampleScalesSizeAndGapButNotTheCentre) {
    GridParams gp;
    gp.centerX = 100.5;
    gp.centerY = 40.25;
    gp.outputOriginX = 3;
    gp.outputOriginY = -2;
    gp.cellSize = 20.0;
    gp.scaleV = 150.0;
    gp.gapWidth = 3.0;

    const GridInfo full = BuildGrid(gp);
    gp.downsampleDen = 2;
    const GridInfo half = BuildGrid(gp);

    EXPECT_DOUBLE_EQ(full.cellW, 20.0);
    EXPECT_DOUBLE_EQ(full.cellH, 30.0);
    EXPECT_DOUBLE_EQ(full.halfGap, 1.5);
    EXPECT_DOUBLE_EQ(half.cellW, 10.0);
    EXPECT_DOUBLE_EQ(half.cellH, 15.0);
    EXPECT_DOUBLE_EQ(half.halfGap, 0.75);
    // The centre stays in layer pixels; the output origin is where the buffer starts on them.
    for (const GridInfo& g : {full, half}) {
        EXPECT_DOUBLE_EQ(g.originX, 100.5);
        EXPECT_DOUBLE_EQ(g.originY, 40.25);
        EXPECT_EQ(g.bufferLeft, 3);
        EXPECT_EQ(g.bufferTop, -2);
    }

    gp.gapWidth = 0.0;
    EXPECT_EQ(BuildGrid(gp).halfGap, 0.0);
}

// The anchor shift (m, o) in cells, per geometry and anchor.
struct AnchorCase {
    int32_t geometry, anchor;
    double m, o;
};
const AnchorCase kAnchorShifts[] = {
    {GEOMETRY_SQUARE, ANCHOR_FACE, 0.5, 0.5},
    {GEOMETRY_SQUARE, ANCHOR_VERTEX, 0.0, 0.0},
    {GEOMETRY_DIAMOND, ANCHOR_FACE, 0.0, 0.5},
    {GEOMETRY_DIAMOND, ANCHOR_VERTEX, 0.0, 0.0},
    {GEOMETRY_TRIANGLE, ANCHOR_FACE, 1.0, 0.5773502691896257},
    {GEOMETRY_TRIANGLE, ANCHOR_VERTEX, 0.0, 0.0},
    {GEOMETRY_HEX, ANCHOR_FACE, 0.0, 0.0},
    {GEOMETRY_HEX, ANCHOR_VERTEX, 1.0, 0.5773502691896257},
    {GEOMETRY_HEX, 0, 1.0, 0.5773502691896257},  // anything but Face counts as Vertex
    {GEOMETRY_TRIANGLE, 3, 0.0, 0.0},
    {7, ANCHOR_FACE, 0.0, 0.0},  // an unknown geometry has no shift
};

TEST(BuildGridInfo, AnchorShiftsTheOriginPerGeometry) {
    // Cells 10 x 20, rotation 0, Grid Center (100, 50): the origin lies (m, o) cells before it.
    for (const AnchorCase& c : kAnchorShifts) {
        GridParams gp;
        gp.geometry = c.geometry;
        gp.anchor = c.anchor;
        gp.centerX = 100.0;
        gp.centerY = 50.0;
        gp.cellSize = 10.0;
        gp.scaleV = 200.0;
        const GridInfo g = BuildGrid(gp);
        EXPECT_DOUBLE_EQ(g.originX, 100.0 - c.m * 10.0) << c.geometry << "/" << c.anchor;
        EXPECT_DOUBLE_EQ(g.originY, 50.0 - c.o * 20.0) << c.geometry << "/" << c.anchor;
    }
}

TEST(BuildGridInfo, AnchoredLatticePointFallsOnTheCentreAtAnyRotation) {
    // The lattice point (m, o) sits at origin + m cellW (cos, sin) + o cellH (-sin, cos).
    for (const AnchorCase& c : kAnchorShifts) {
        if (c.m == 0.0 && c.o == 0.0) {
            continue;
        }
        for (double degrees : {90.0, -37.5, 200.25}) {
            GridParams gp;
            gp.geometry = c.geometry;
            gp.anchor = c.anchor;
            gp.rotationDeg = degrees;
            gp.centerX = 321.0;
            gp.centerY = -45.5;
            gp.outputOriginX = 20;
            gp.outputOriginY = -10;
            gp.cellSize = 14.0;
            gp.scaleU = 80.0;
            gp.scaleV = 130.0;
            const GridInfo g = BuildGrid(gp);
            const double x = g.originX + c.m * g.cellW * g.cosRot - c.o * g.cellH * g.sinRot;
            const double y = g.originY + c.m * g.cellW * g.sinRot + c.o * g.cellH * g.cosRot;
            EXPECT_NEAR(x, 321.0, 1e-9) << c.geometry << " at " << degrees;
            EXPECT_NEAR(y, -45.5, 1e-9) << c.geometry << " at " << degrees;
        }
    }
}

TEST(BuildGridInfo, RotationIsNotSpecialCased) {
    GridParams gp;
    gp.rotationDeg = 90.0;
    const GridInfo quarter = BuildGrid(gp);
    EXPECT_NEAR(quarter.cosRot, 6.123233995736766e-17, 1e-30);
    EXPECT_NE(quarter.cosRot, 0.0);
    EXPECT_EQ(quarter.sinRot, 1.0);

    gp.rotationDeg = 33.3;
    const GridInfo any = BuildGrid(gp);
    EXPECT_NEAR(any.cosRot * any.cosRot + any.sinRot * any.sinRot, 1.0, 1e-15);
    EXPECT_NEAR(std::atan2(any.sinRot, any.cosRot), ToFixed(33.3) / 65536.0 * std::numbers::pi / 180.0,
                1e-15);
}

TEST(BuildGridInfo, EdgeNormsArePixelsPerLatticeUnitAcrossEachFamily) {
    // Cells 8 x 8: Triangle rows lie sqrt(3)/2 cells apart (Square gets the same families),
    // Diamond edges 1/sqrt(2) cells, and Hex centres one cell apart in every direction.
    struct Case {
        int32_t geometry;
        double n0, n1, n2;
    };
    const Case cases[] = {
        {GEOMETRY_SQUARE, 6.928203230275509, 6.928203230275509, 6.928203230275509},
        {GEOMETRY_TRIANGLE, 6.928203230275509, 6.928203230275509, 6.928203230275509},
        {GEOMETRY_DIAMOND, 5.656854249492381, 5.656854249492381, 1e30},
        {GEOMETRY_HEX, 8.0, 8.0, 8.0},
    };
    for (const Case& c : cases) {
        GridParams gp;
        gp.geometry = c.geometry;
        const GridInfo g = BuildGrid(gp);
        EXPECT_NEAR(g.edgeNorm[0], c.n0, 1e-12) << c.geometry;
        EXPECT_NEAR(g.edgeNorm[1], c.n1, 1e-12) << c.geometry;
        EXPECT_NEAR(g.edgeNorm[2], c.n2, 1e-12 * c.n2) << c.geometry;
    }

    // Stretched cells keep the symmetric families equal.
    for (int32_t geometry : {GEOMETRY_SQUARE, GEOMETRY_DIAMOND, GEOMETRY_TRIANGLE, GEOMETRY_HEX}) {
        GridParams gp;
        gp.geometry = geometry;
        gp.cellSize = 17.0;
        gp.scaleU = 60.0;
        gp.scaleV = 145.0;
        const GridInfo g = BuildGrid(gp);
        if (geometry == GEOMETRY_DIAMOND) {
            EXPECT_EQ(g.edgeNorm[0], g.edgeNorm[1]);
            EXPECT_EQ(g.edgeNorm[2], 1e30);
        } else if (geometry == GEOMETRY_HEX) {
            EXPECT_EQ(g.edgeNorm[1], g.edgeNorm[2]);
            EXPECT_DOUBLE_EQ(g.edgeNorm[0], g.cellW);
        } else {
            EXPECT_EQ(g.edgeNorm[0], g.edgeNorm[2]);
            EXPECT_DOUBLE_EQ(g.edgeNorm[1], g.cellH * 0.8660254037844386);
        }
    }
}

TEST(BuildGridInfo, CopiesTheChoicesAndLeavesOtherFieldsAlone) {
    struct Case {
        int32_t antialiasing, antialias, sample;
    };
    const Case cases[] = {{0, 0, SAMPLE_AVERAGE}, {1, 1, SAMPLE_CENTER}, {5, 1, SAMPLE_AVERAGE}};
    for (const Case& c : cases) {
        GridInfo base;
        std::memset(&base, 0x5A, sizeof base);
        GridParams gp;
        gp.geometry = GEOMETRY_HEX;
        gp.antialiasing = c.antialiasing;
        gp.sample = c.sample;
        const GridInfo g = BuildGrid(gp, base);
        EXPECT_EQ(g.geometry, GEOMETRY_HEX);
        EXPECT_EQ(g.antialias, c.antialias);
        EXPECT_EQ(g.sampleMode, c.sample);

        // The table and frame fields belong to other stages.
        EXPECT_EQ(g.cells, base.cells);
        EXPECT_EQ(g.latMinU, base.latMinU);
        EXPECT_EQ(g.latMinV, base.latMinV);
        EXPECT_EQ(g.latCols, base.latCols);
        EXPECT_EQ(g.latRows, base.latRows);
        EXPECT_EQ(g.cellsPerSite, base.cellsPerSite);
        EXPECT_EQ(g.layerLeft, base.layerLeft);
        EXPECT_EQ(g.layerTop, base.layerTop);
        EXPECT_EQ(g.layerRight, base.layerRight);
        EXPECT_EQ(g.layerBottom, base.layerBottom);
        EXPECT_EQ(g.source, base.source);
        EXPECT_EQ(g.sourceOffsetX, base.sourceOffsetX);
        EXPECT_EQ(g.sourceOffsetY, base.sourceOffsetY);
        EXPECT_EQ(g.sourceWidth, base.sourceWidth);
        EXPECT_EQ(g.sourceHeight, base.sourceHeight);
    }
}

}  // namespace
