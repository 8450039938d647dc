// Hex edges: every side of the own hexagon is measured, so cells stretched along V get their
// true edge distance, while cells no taller than wide keep the lattice triangle's two edges.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "grid/CellAddress.h"
#include "grid/HexSites.h"
#include "grid/Lattice.h"
#include "grid/LatticeFacts.h"
#include "grid_fixtures.h"
#include "tile_geometry.h"

namespace {

// Only the edges facing the other two corners of the lattice triangle that holds the pixel.
CellHit LatticeTriangleEdges(const GridInfo& grid, int32_t x, int32_t y) {
    const LatticePoint p = LatticeAt(grid, x, y);
    const HexCandidates hex = NearestHexSite(p);
    CellHit hit{};
    hit.own = CellAddress{hex.column[hex.owner], hex.row[hex.owner], 0};
    hit.edgeDist = 1e30;
    hit.across = hit.own;
    for (int k = 0; k < 3; ++k) {
        if (k == hex.owner) {
            continue;
        }
        const double d = HexEdgeDistance(grid, p, hit.own.column, hit.own.row, hex.column[k], hex.row[k]);
        if (d < hit.edgeDist) {
            hit.edgeDist = d;
            hit.across = CellAddress{hex.column[k], hex.row[k], 0};
        }
    }
    return hit;
}

TEST(HexEdges, CellsNoTallerThanWideKeepTheLatticeTriangleEdges) {
    std::mt19937 rng(5);
    for (int n = 0; n < 40; ++n) {
        GridParams gp = RandomGridParams(GEOMETRY_HEX, rng);
        if (gp.scaleV > gp.scaleU) {
            std::swap(gp.scaleU, gp.scaleV);
        }
        if (n % 4 == 0) {
            gp.scaleV = gp.scaleU;
        }
        const GridInfo g = BuildGrid(gp);
        ASSERT_LE(g.cellH, g.cellW);
        for (int32_t y = -30; y < 30; ++y) {
            for (int32_t x = -30; x < 30; ++x) {
                const CellHit full = LocateCell(g, x, y);
                const CellHit triangle = LatticeTriangleEdges(g, x, y);
                ASSERT_EQ(full.edgeDist, triangle.edgeDist) << n << ": " << x << "," << y;
                ASSERT_EQ(full.across.column, triangle.across.column) << n << ": " << x << "," << y;
                ASSERT_EQ(full.across.row, triangle.across.row) << n << ": " << x << "," << y;
            }
        }
    }
}

TEST(HexEdges, CellsStretchedAlongVGetTheTrueEdgeDistance) {
    // Cells 20 x 24: near a tile centre the lattice triangle's two edges can both be slanted
    // sides, over a pixel farther than the steep sides. Measuring every side gives the
    // distance to the polygon. The grid is shifted in sub-pixel steps so that pixel centres
    // come close to tile centres.
    for (double degrees : {0.0, 90.0, 17.0}) {
        double worstOvershoot = 0.0;
        for (int shift = 0; shift < 16; ++shift) {
            const GridInfo g =
                MakeGrid(GEOMETRY_HEX, degrees, 20.0, 24.0, 0.25 * (shift % 4), 0.25 * (shift / 4));
            for (int32_t y = -24; y < 24; ++y) {
                for (int32_t x = -24; x < 24; ++x) {
                    const CellHit hit = LocateCell(g, x, y);
                    const double truth = BoundaryDistance(TilePolygon(g, hit.own), PixelCentre(g, x, y));
                    ASSERT_NEAR(hit.edgeDist, truth, 1e-9) << degrees << ": " << x << "," << y;
                    worstOvershoot = std::max(worstOvershoot, LatticeTriangleEdges(g, x, y).edgeDist - truth);
                }
            }
        }
        EXPECT_GT(worstOvershoot, 1.0) << degrees;
    }
}

// The site rows that can own a point, from its fraction fb alone, against the owner itself:
// every grid size from cells of a thousandth of a pixel (lattice coordinates near the size
// limit) up, stretched either way, at any rotation and origin.
TEST(HexEdges, OwnerRowsFromTheFractionHoldForEveryPixel) {
    struct Case {
        double cellW;
        double cellH;
        double originX;
        double originY;
        double degrees;
    };
    const Case cases[] = {
        {40.0, 40.0, 3.25, -7.5, 0.0},        {16.0, 16.0, 0.5, 0.5, 0.0},        {0.37, 0.37, 1.0, 2.0, 0.0},
        {20.0, 24.0, 0.0, 0.0, 0.0},          {24.0, 9.0, 0.1, 0.2, 0.0},         {7.0, 7.0, 0.3, 0.7, 33.0},
        {0.001, 0.001, -8000.0, 5000.0, 0.0}, {0.0013, 0.0011, 9000.0, 0.0, 0.0}, {3.0, 3.0, 1e5, -1e5, 0.0},
    };
    for (const Case& c : cases) {
        const GridInfo g = MakeGrid(GEOMETRY_HEX, c.degrees, c.cellW, c.cellH, c.originX, c.originY);
        int restricted = 0;
        for (int32_t y = -60; y < 60; ++y) {
            for (int32_t x = -60; x < 60; ++x) {
                const LatticePoint p = LatticeAt(g, x, y);
                if (!(std::fabs(p.u) < HEX_OWNER_ROWS_LIMIT && std::fabs(p.v) < HEX_OWNER_ROWS_LIMIT)) {
                    continue;
                }
                const HexOwnerRows rows = HexOwnerRowsAt(p.fb);
                const CellAddress owner = OwningCell(g, x, y);
                ASSERT_TRUE(owner.row == p.j || owner.row == p.j + 1) << c.cellW << ": " << x << "," << y;
                ASSERT_TRUE(owner.row == p.j ? rows.lower : rows.upper) << c.cellW << ": " << x << "," << y;
                restricted += rows.lower && rows.upper ? 0 : 1;
            }
        }
        // About two thirds of all fractions name a single row.
        EXPECT_GT(restricted, 120 * 120 / 2) << c.cellW;
    }
}

// Without rotation a pixel row has one fraction; where it names a single site row, each owner
// along the pixel row holds one unbroken stretch of it.
TEST(HexEdges, PixelRowsOfOneOwnerRowHaveOwnersInRuns) {
    const double sizes[][2] = {{40.0, 40.0}, {16.0, 16.0}, {2.5, 2.5},
                               {20.0, 24.0}, {30.0, 9.0},  {0.004, 0.003}};
    int checked = 0;
    for (const auto& size : sizes) {
        for (int shift = 0; shift < 8; ++shift) {
            const GridInfo g = MakeGrid(GEOMETRY_HEX, 0.0, size[0], size[1], 0.37 * shift, -0.61 * shift);
            for (int32_t y = -80; y < 80; ++y) {
                const LatticePoint p = LatticeAt(g, 0, y);
                const HexOwnerRows rows = HexOwnerRowsAt(p.fb);
                if (rows.lower && rows.upper) {
                    continue;
                }
                ++checked;
                std::vector<CellAddress> seen;
                for (int32_t x = -200; x < 200; ++x) {
                    const CellAddress owner = OwningCell(g, x, y);
                    if (!seen.empty() && SameCell(seen.back(), owner)) {
                        continue;
                    }
                    for (const CellAddress& earlier : seen) {
                        ASSERT_FALSE(SameCell(earlier, owner)) << size[0] << ": " << x << "," << y;
                    }
                    seen.push_back(owner);
                }
            }
        }
    }
    EXPECT_GT(checked, 6 * 8 * 160 / 2);
}

}  // namespace
