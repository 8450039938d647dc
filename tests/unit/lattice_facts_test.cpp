// The geometric facts the shortcuts rely on, each against its own truth: the lattice code of
// every pixel, pixel by pixel over rows and columns of grids of every kind.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "grid/CellAddress.h"
#include "grid/GeometryDispatch.h"
#include "grid/Lattice.h"
#include "grid/LatticeFacts.h"
#include "grid_fixtures.h"

namespace {

// Random grids of every geometry and size anywhere on the layer at any downsampling, at the
// given rotation, and a few far from the layer's origin.
std::vector<GridInfo> GridsAt(double rotationDeg, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<GridInfo> grids;
    for (int n = 0; n < 48; ++n) {
        GridParams gp = RandomGridParams(GEOMETRY_SQUARE + n % 4, rng);
        gp.rotationDeg = rotationDeg;
        if (n % 12 == 11) {
            gp.centerX = 1e5 * (n % 5 - 2) + 0.3;
            gp.centerY = -7e4;
        }
        grids.push_back(BuildGrid(gp));
    }
    return grids;
}

// Where the fact is claimed, the cell a pixel row's pixels belong to changes only where a new
// cell starts: no cell comes back after another one.
::testing::AssertionResult OwnersInRuns(const GridInfo& g, int32_t y) {
    std::set<std::tuple<int32_t, int32_t, int32_t>> done;
    CellAddress current{};
    for (int32_t x = -300; x < 300; ++x) {
        const CellAddress owner = OwningCell(g, x, y);
        if (x > -300 && SameCell(owner, current)) {
            continue;
        }
        if (x > -300) {
            done.insert({current.column, current.row, current.sub});
        }
        if (done.count({owner.column, owner.row, owner.sub}) != 0) {
            return ::testing::AssertionFailure() << "cell " << owner.column << "," << owner.row << ","
                                                 << owner.sub << " comes back at " << x << "," << y;
        }
        current = owner;
    }
    return ::testing::AssertionSuccess();
}

// Without rotation every pixel's lattice point, and so its owner and hit, is that of its
// column's u and its row's v, whatever the origin, the cells and the output origin.
TEST(LatticeFacts, AxesSeparateWithoutRotation) {
    for (const GridInfo& g : GridsAt(0.0, 11)) {
        ASSERT_TRUE(LatticeAxesHold(g));
        WithGeometry(g.geometry, [&](auto tag) {
            constexpr int32_t G = decltype(tag)::value;
            for (int32_t y = -70; y < 70; y += 3) {
                const double v = LatticeVOfRow(g, y);
                for (int32_t x = -90; x < 90; ++x) {
                    const LatticePoint own = LatticeAtIn<G>(g, x, y);
                    const LatticePoint axes = LatticePointOf<G>(LatticeUOfColumn(g, x), v);
                    ASSERT_TRUE(own.i == axes.i && own.j == axes.j && own.fa == axes.fa && own.fb == axes.fb)
                        << G << ": " << x << "," << y;
                    const CellHit a = LocateCellAt<G>(g, own);
                    const CellHit b = LocateCellAt<G>(g, axes);
                    ASSERT_TRUE(SameCell(a.own, b.own) && SameCell(a.across, b.across) &&
                                a.edgeDist == b.edgeDist && a.distCol == b.distCol &&
                                a.distRow == b.distRow && a.stepCol == b.stepCol && a.stepRow == b.stepRow)
                        << G << ": " << x << "," << y;
                }
            }
        });
    }
    // The least turn is a rotation: the axes no longer separate.
    for (const GridInfo& g : GridsAt(1e-4, 12)) {
        EXPECT_FALSE(LatticeAxesHold(g));
    }
}

// Where the fact is claimed, the row index of the pixel centres along a pixel row never turns
// back; Diamond turned so that u and v move against each other is not claimed.
TEST(LatticeFacts, RowIndexIsMonotoneAlongAPixelRow) {
    int claimed = 0;
    for (const double degrees : {0.0, 17.0, 90.0, 135.0, 200.0, -63.0, 300.0}) {
        for (const GridInfo& g : GridsAt(degrees, 21)) {
            WithGeometry(g.geometry, [&](auto tag) {
                constexpr int32_t G = decltype(tag)::value;
                if (!RowIndexMonotone<G>(g)) {
                    EXPECT_EQ(G, GEOMETRY_DIAMOND);
                    return;
                }
                ++claimed;
                for (int32_t y = -60; y < 60; y += 7) {
                    int32_t up = 0;
                    int32_t down = 0;
                    for (int32_t x = -299; x < 300; ++x) {
                        const int32_t before = LatticeAtIn<G>(g, x - 1, y).j;
                        const int32_t after = LatticeAtIn<G>(g, x, y).j;
                        up += after > before ? 1 : 0;
                        down += after < before ? 1 : 0;
                    }
                    ASSERT_TRUE(up == 0 || down == 0) << G << " at " << degrees << ": row " << y;
                }
            });
        }
    }
    EXPECT_GT(claimed, 7 * 48 * 3 / 4);
}

// Where the fact is claimed (Square at any rotation, Diamond and Triangle without), every cell
// holds one unbroken stretch of each pixel row.
TEST(LatticeFacts, OwnersComeInRunsAlongAPixelRow) {
    int claimed = 0;
    for (const double degrees : {0.0, 29.0, -140.0}) {
        for (const GridInfo& g : GridsAt(degrees, 31)) {
            const bool holds =
                WithGeometry(g.geometry, [&](auto tag) { return OwnerRunsHold<decltype(tag)::value>(g); });
            if (!holds) {
                continue;
            }
            ++claimed;
            for (int32_t y = -60; y < 60; y += 5) {
                ASSERT_TRUE(OwnersInRuns(g, y)) << g.geometry << " at " << degrees;
            }
        }
    }
    EXPECT_EQ(claimed, 48 * 3 / 4 + 2 * 48 / 4);
}

// The site rows that can own a point, from its fraction fb alone, against the owner itself:
// every grid size from cells of a thousandth of a pixel (lattice coordinates near the size
// limit) up, stretched either way, at any rotation and origin.
TEST(LatticeFacts, HexOwnerRowsFromTheFraction) {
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
TEST(LatticeFacts, HexPixelRowsOfOneOwnerRowHaveOwnersInRuns) {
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

// Where the fact is claimed, a pixel deeper than the margin in a tile (tried against the owners
// of itself and its neighbours on the row) is owned by it, and every pixel of the row between
// the first and the last deep pixel of a tile is owned by the tile: Diamond and Hex turned any
// way, from cells of a thousandth of a pixel near the size limit up, stretched either way, on
// grids whose vertices fall on pixel centres (edges through them) or anywhere, near the layer's
// origin or far from it.
TEST(LatticeFacts, TileDepthsProveTheOwnersBetween) {
    struct Case {
        double cellW;
        double cellH;
        double originX;
        double originY;
    };
    const Case cases[] = {
        {16.0, 16.0, 0.5, 0.5}, {16.0, 16.0, 0.0, 0.0},          {40.0, 40.0, 3.25, -7.5},
        {20.0, 24.0, 0.1, 0.2}, {24.0, 9.0, 0.5, 0.0},           {2.5, 2.5, 0.37, -0.61},
        {0.37, 0.37, 1.0, 2.0}, {0.001, 0.001, -8000.0, 5000.0}, {0.0013, 0.0011, 9000.0, 0.0},
        {3.0, 3.0, 1e5, -1e5},  {7.0, 30.0, -0.5, 0.5},          {0.001, 0.001, 20000.0, 0.0},
    };
    int claimed = 0;
    int64_t deep = 0;
    int64_t pixels = 0;
    for (const int32_t geometry : {GEOMETRY_DIAMOND, GEOMETRY_HEX}) {
        for (const double degrees : {0.0, 30.0, 90.0, 180.0, -17.0, 135.0, 251.0}) {
            for (const Case& c : cases) {
                const GridInfo g = MakeGrid(geometry, degrees, c.cellW, c.cellH, c.originX, c.originY);
                if (!ConvexRunsHold(g, -200, -40, 200, 40)) {
                    continue;
                }
                ++claimed;
                WithGeometry(geometry, [&](auto tag) {
                    constexpr int32_t G = decltype(tag)::value;
                    if constexpr (G == GEOMETRY_DIAMOND || G == GEOMETRY_HEX) {
                        for (int32_t y = -40; y < 40; y += 3) {
                            std::vector<CellAddress> owners;
                            std::vector<bool> deepInOwner;
                            for (int32_t x = -200; x < 200; ++x) {
                                owners.push_back(OwningCellIn<G>(g, x, y));
                            }
                            // Every deep pixel is its tile's, whichever neighbour's tile it is
                            // measured in.
                            std::map<std::tuple<int32_t, int32_t>, std::pair<size_t, size_t>> spans;
                            for (size_t k = 0; k < owners.size(); ++k) {
                                const LatticePoint p = LatticeAtIn<G>(g, static_cast<int32_t>(k) - 200, y);
                                for (size_t n = k == 0 ? 0 : k - 1; n <= k + 1 && n < owners.size(); ++n) {
                                    if (TileDepth<G>(p, owners[n]) >= TILE_SIDE_MARGIN) {
                                        ASSERT_TRUE(SameCell(owners[n], owners[k]))
                                            << G << " at " << degrees << ", " << c.cellW << ": " << k << ","
                                            << y;
                                    }
                                }
                                ++pixels;
                                // The short form is the least slack of the tile's sides.
                                const TileSides<G> sides = TileSidesAt<G>(g, owners[k], p.u, p.v);
                                double least = sides.side[0].slack;
                                for (const TileSide& side : sides.side) least = std::min(least, side.slack);
                                ASSERT_NEAR(TileDepth<G>(p, owners[k]), least, 1e-9);
                                if (TileDepth<G>(p, owners[k]) >= TILE_SIDE_MARGIN) {
                                    ++deep;
                                    const auto key = std::make_tuple(owners[k].column, owners[k].row);
                                    auto found = spans.find(key);
                                    if (found == spans.end()) {
                                        spans[key] = {k, k};
                                    } else {
                                        found->second.second = k;
                                    }
                                }
                            }
                            for (const auto& [key, span] : spans) {
                                for (size_t k = span.first; k <= span.second; ++k) {
                                    ASSERT_TRUE(SameCell(owners[k], owners[span.first]))
                                        << G << " at " << degrees << ", " << c.cellW << ": " << k << "," << y;
                                }
                            }
                        }
                    }
                });
            }
        }
    }
    // All but the cells of a thousandth of a pixel 20000 pixels from the origin, 2^24 cells
    // and more away.
    EXPECT_EQ(claimed, 2 * 7 * 11);
    // Nearly every pixel of cells of a few pixels or more is deep in its tile.
    EXPECT_GT(deep, pixels / 2);
}

// Where a row's pixel centre lies MarginDeep in a tile, the pixel's own code finds that tile
// and an edgeDist of at least deepEdge, and so does every pixel up to one that lies MarginDeep
// seen from the first along the row: against the lattice code of every pixel of rows of grids
// of every geometry, turned and not, for the depths the pixel pass asks for.
TEST(LatticeFacts, MarginDeepEndsProveTheStretchBetween) {
    const double depths[] = {-INFINITY, 0.5, 2.25, std::nextafter(1.0, 2.0)};
    constexpr int32_t WIDTH = 600;
    int64_t claimed = 0;
    int64_t deep = 0;
    for (const double degrees : {0.0, 30.0, 90.0, -140.0, 7.5}) {
        for (GridInfo g : GridsAt(degrees, 41)) {
            g.bufferLeft = -300;
            WithGeometry(g.geometry, [&](auto tag) {
                constexpr int32_t G = decltype(tag)::value;
                for (const double deepEdge : depths) {
                    for (int32_t y = -60; y < 60; y += 9) {
                        if (!MarginStretchesHoldAlongRow(g, deepEdge, y, WIDTH)) {
                            continue;
                        }
                        ++claimed;
                        std::vector<CellHit> hits;
                        std::vector<LatticePoint> points;
                        for (int32_t x = 0; x < WIDTH; ++x) {
                            points.push_back(LatticeAtIn<G>(g, x, y));
                            hits.push_back(LocateCellIn<G>(g, x, y));
                        }
                        auto sidesAt = [&](const CellAddress& own, int32_t x) {
                            const LatticePoint& p = points[static_cast<size_t>(x)];
                            return TileSidesAt<G>(g, own, p.u, p.v);
                        };
                        auto marginDeep = [&](const CellAddress& own, int32_t x) {
                            return MarginDeep(sidesAt(own, x), deepEdge);
                        };
                        auto takes = [&](const CellAddress& own, int32_t x) {
                            const CellHit& h = hits[static_cast<size_t>(x)];
                            return SameCell(h.own, own) && h.edgeDist >= deepEdge;
                        };
                        for (int32_t x = 0; x < WIDTH; ++x) {
                            const CellAddress own = hits[static_cast<size_t>(x)].own;
                            if (!marginDeep(own, x)) {
                                continue;
                            }
                            ++deep;
                            // Every pixel up to the farthest one MarginDeep in the same tile, seen
                            // from here along the row.
                            const TileSides<G> sides = sidesAt(own, x);
                            int32_t last = x;
                            for (int32_t e = x + 1; e < std::min(WIDTH, x + 256); ++e) {
                                const TileSides<G> along =
                                    TileSidesAlong(sides, RowStepU(g), RowStepV(g), e - x);
                                last = MarginDeep(along, deepEdge) ? e : last;
                            }
                            for (int32_t k = x; k <= last; ++k) {
                                ASSERT_TRUE(takes(own, k))
                                    << G << " at " << degrees << ", depth " << deepEdge << ": " << x << ".."
                                    << last << " at " << k << "," << y;
                            }
                            x = last;
                        }
                        // No centre is MarginDeep in a neighbouring pixel's tile unless it is its own.
                        for (int32_t x = 1; x + 1 < WIDTH; ++x) {
                            for (const int32_t n : {x - 1, x + 1}) {
                                const CellAddress other = hits[static_cast<size_t>(n)].own;
                                ASSERT_TRUE(!marginDeep(other, x) || takes(other, x))
                                    << G << ": " << x << "," << y;
                            }
                        }
                    }
                }
            });
        }
    }
    EXPECT_GT(claimed, 5 * 48 * 4 * 13 / 2);
    EXPECT_GT(deep, claimed * 10);
    // A depth that is no number, or beyond the limit, is never claimed.
    const GridInfo g = MakeGrid(GEOMETRY_HEX, 0.0, 16.0, 16.0, 0.5, 0.5);
    EXPECT_FALSE(MarginStretchesHoldAlongRow(g, std::nan(""), 0, 100));
    EXPECT_FALSE(MarginStretchesHoldAlongRow(g, 2.0 * TILE_DEEP_EDGE_LIMIT, 0, 100));
    EXPECT_TRUE(MarginStretchesHoldAlongRow(g, 0.5, 0, 100));
}

}  // namespace
