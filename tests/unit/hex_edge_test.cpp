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

}  // namespace
