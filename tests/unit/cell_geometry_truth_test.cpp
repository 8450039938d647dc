// The cell addressing against the tiles' own geometry, over many grids of every kind.
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <tuple>

#include <gtest/gtest.h>

#include "grid/CellAddress.h"
#include "grid_fixtures.h"
#include "tile_geometry.h"

namespace {

constexpr int32_t GEOMETRIES[] = {GEOMETRY_SQUARE, GEOMETRY_DIAMOND, GEOMETRY_TRIANGLE, GEOMETRY_HEX};
// With a 40 x 40 window per grid this makes 38,400 pixels for each geometry in a test.
constexpr int GRIDS_PER_GEOMETRY = 24;
constexpr int32_t WINDOW = 40;
constexpr double DIST_TOLERANCE = 1e-9;  // pixels

struct Window {
    int32_t x0;
    int32_t y0;
};

// Calls check(grid, x, y, hit) for every pixel of a window on many random grids.
template <typename Check>
void ForRandomGrids(int32_t geometry, uint32_t seed, Check check) {
    // A fixed seed repeats the same grids on each run; adding the geometry gives each kind its own
    // sequence.
    std::mt19937 rng(seed + static_cast<uint32_t>(geometry));
    for (int n = 0; n < GRIDS_PER_GEOMETRY; ++n) {
        GridParams gp = RandomGridParams(geometry, rng);
        // Grids 5, 11, 17 and 23 get a cell size below 1, where neighbouring pixels can lie many
        // cells apart.
        if (n % 6 == 5) {
            gp.cellSize = std::uniform_real_distribution<double>(0.0, 1.0)(rng);  // sub-pixel
        }
        const GridInfo grid = BuildGrid(gp);
        // Braces evaluate their initialisers from left to right, so x0 is drawn before y0. As
        // arguments of an ordinary call the order would be unspecified and the windows could
        // differ between compilers.
        const Window w{std::uniform_int_distribution<int32_t>(-300, 300)(rng),
                       std::uniform_int_distribution<int32_t>(-300, 300)(rng)};
        for (int32_t y = w.y0; y < w.y0 + WINDOW; ++y) {
            for (int32_t x = w.x0; x < w.x0 + WINDOW; ++x) {
                check(grid, x, y, LocateCell(grid, x, y));
            }
        }
    }
}

// The rotation is recovered from its sine and cosine, so it prints in radians between -pi and pi,
// not as the degrees the grid was built from.
std::string Describe(const GridInfo& g, int32_t x, int32_t y) {
    return "geometry " + std::to_string(g.geometry) + " cell " + std::to_string(g.cellW) + "x" +
           std::to_string(g.cellH) + " rot " + std::to_string(std::atan2(g.sinRot, g.cosRot)) + " pixel " +
           std::to_string(x) + "," + std::to_string(y);
}

// A point a small step beyond the side from a to b, opposite p, when p's nearest point on the
// side lies well inside it (so the step cannot slip past a corner into a third tile).
std::optional<Point> StepAcross(Point a, Point b, Point p) {
    const Point foot = NearestOnSegment(a, b, p);
    // The foot's position as a fraction of the side, 0 at a and 1 at b.
    const double along = SideLength(a, foot) / SideLength(a, b);
    const double dist = std::hypot(foot.x - p.x, foot.y - p.y);
    // With p practically on the side, foot - p gives no reliable direction and the division below
    // could be by zero. Near a corner the side is skipped too: on a side 8 long the foot must be
    // at least 0.0008 from either end.
    if (dist < 1e-6 || along < 1e-4 || along > 1.0 - 1e-4) {
        return std::nullopt;
    }
    // foot - p has length dist, so scaling it by 1e-6 / dist moves the point 1e-6 pixels past the
    // side whatever the distance was.
    const double step = 1e-6 / dist;
    return Point{foot.x + (foot.x - p.x) * step, foot.y + (foot.y - p.y) * step};
}

TEST(CellGeometryTruth, OwningCellIsLocateCellsOwnBitForBit) {
    for (int32_t geometry : GEOMETRIES) {
        ForRandomGrids(geometry, 11, [](const GridInfo& g, int32_t x, int32_t y, const CellHit& hit) {
            // ASSERT leaves only this lambda, so after a failure the sweep goes on with the next
            // pixel.
            ASSERT_TRUE(SameCell(OwningCell(g, x, y), hit.own)) << Describe(g, x, y);
        });
    }
}

TEST(CellGeometryTruth, OwnTileHoldsThePixelCentre) {
    for (int32_t geometry : GEOMETRIES) {
        ForRandomGrids(geometry, 23, [](const GridInfo& g, int32_t x, int32_t y, const CellHit& hit) {
            // The tolerance admits a centre lying on an edge, which rounding may put just outside
            // the polygon.
            ASSERT_TRUE(InsideConvex(TilePolygon(g, hit.own), PixelCentre(g, x, y), DIST_TOLERANCE))
                << Describe(g, x, y);
            if (g.geometry == GEOMETRY_TRIANGLE) {
                ASSERT_TRUE(hit.own.sub == 0 || hit.own.sub == 1);
            } else {
                ASSERT_EQ(hit.own.sub, 0);
            }
        });
    }
}

TEST(CellGeometryTruth, HexOwnerIsTheNearestCentre) {
    ForRandomGrids(GEOMETRY_HEX, 37, [](const GridInfo& g, int32_t x, int32_t y, const CellHit& hit) {
        const NearestSites sites = NearestHexCentres(g, PixelCentre(g, x, y));
        // When the two nearest centres are equally far to within rounding, either may come out as
        // the nearest, so such pixels are not judged here.
        if (sites.secondSq - sites.nearestSq > 1e-12) {
            ASSERT_TRUE(SameCell(hit.own, sites.nearest)) << Describe(g, x, y);
        }
    });
}

TEST(CellGeometryTruth, EdgeDistIsTheDistanceToTheOwnTileBoundary) {
    for (int32_t geometry : GEOMETRIES) {
        ForRandomGrids(geometry, 41, [](const GridInfo& g, int32_t x, int32_t y, const CellHit& hit) {
            const Point p = PixelCentre(g, x, y);
            const std::vector<Point> tile = TilePolygon(g, hit.own);
            ASSERT_NEAR(hit.edgeDist, BoundaryDistance(tile, p), DIST_TOLERANCE) << Describe(g, x, y);
            if (g.geometry != GEOMETRY_SQUARE && g.geometry != GEOMETRY_DIAMOND) {
                // The other geometries have no column and row distances to compare; this ends the
                // check of this pixel only.
                return;
            }
            // Sides in order: low row, high column, high row, low column.
            const double lowRow = LineDistance(tile[0], tile[1], p);
            const double highCol = LineDistance(tile[1], tile[2], p);
            const double highRow = LineDistance(tile[2], tile[3], p);
            const double lowCol = LineDistance(tile[3], tile[0], p);
            ASSERT_NEAR(hit.distCol, std::min(lowCol, highCol), DIST_TOLERANCE) << Describe(g, x, y);
            ASSERT_NEAR(hit.distRow, std::min(lowRow, highRow), DIST_TOLERANCE) << Describe(g, x, y);
            // Near the middle, rounding decides which side is nearer, so the step is checked only
            // when the distances clearly differ.
            if (std::fabs(lowCol - highCol) > DIST_TOLERANCE) {
                ASSERT_EQ(hit.stepCol, lowCol < highCol ? -1 : 1) << Describe(g, x, y);
            }
            if (std::fabs(lowRow - highRow) > DIST_TOLERANCE) {
                ASSERT_EQ(hit.stepRow, lowRow < highRow ? -1 : 1) << Describe(g, x, y);
            }
        });
    }
}

TEST(CellGeometryTruth, AcrossIsTheTileBeyondTheNearestEdge) {
    // Counts the steps really tested over all geometries, since StepAcross may decline a side.
    int stepped = 0;
    for (int32_t geometry : GEOMETRIES) {
        ForRandomGrids(geometry, 53, [&stepped](const GridInfo& g, int32_t x, int32_t y, const CellHit& hit) {
            const Point p = PixelCentre(g, x, y);
            const std::vector<Point> tile = TilePolygon(g, hit.own);
            const size_t sides = tile.size();
            // Steps over the given side of the own tile and expects to land in the neighbour and
            // outside the own tile. The point lies 1e-6 pixels past the side, well above rounding
            // error, so both tests can use a tolerance of 0.
            auto expectBeyond = [&](size_t side, const CellAddress& neighbour) {
                const std::optional<Point> q = StepAcross(tile[side], tile[(side + 1) % sides], p);
                if (q) {
                    ++stepped;
                    ASSERT_TRUE(InsideConvex(TilePolygon(g, neighbour), *q, 0.0)) << Describe(g, x, y);
                    ASSERT_FALSE(InsideConvex(tile, *q, 0.0)) << Describe(g, x, y);
                }
            };
            if (g.geometry == GEOMETRY_SQUARE || g.geometry == GEOMETRY_DIAMOND) {
                const CellAddress& c = hit.own;
                // Side 3 is the low column and 1 the high one; below, 0 is the low row and 2 the
                // high one. Both directions are tested, whichever edge is nearer.
                expectBeyond(hit.stepCol < 0 ? 3 : 1, {c.column + hit.stepCol, c.row, 0});
                expectBeyond(hit.stepRow < 0 ? 0 : 2, {c.column, c.row + hit.stepRow, 0});
                return;
            }
            // The nearest side, unless another is about as near.
            size_t nearest = 0;
            double best = 1e300;
            double second = 1e300;
            for (size_t k = 0; k < sides; ++k) {
                const double d = SegmentDistance(tile[k], tile[(k + 1) % sides], p);
                if (d < best) {
                    // The old best has to move to second before it is overwritten. Distances 3, 1,
                    // 2 give best 3, then best 1 with second 3, then second 2.
                    second = best;
                    best = d;
                    nearest = k;
                } else if (d < second) {
                    second = d;
                }
            }
            // Near a corner or a tie two sides are about equally close and across may name the
            // tile beyond either.
            if (second - best > 1e-6) {
                expectBeyond(nearest, hit.across);
            }
        });
    }
    // Keeps the test from passing without having tested much, should StepAcross decline nearly
    // every side.
    EXPECT_GT(stepped, 10000);
}

TEST(CellGeometryTruth, TilesPartitionThePlane) {
    // Every tile inside a large window gets about its area in pixels: within half its
    // perimeter plus one, the most a convex shape's count of pixel centres can differ by.
    constexpr int32_t SIZE = 160;
    std::mt19937 rng(71);
    for (int32_t geometry : GEOMETRIES) {
        for (int n = 0; n < 3; ++n) {
            GridParams gp = RandomGridParams(geometry, rng);
            // Cells this large, at 70 to 150 % scale, cover enough pixels for a count to be
            // compared with an area, yet leave many whole tiles in the window.
            gp.cellSize = std::uniform_real_distribution<double>(8.0, 20.0)(rng);
            gp.scaleU = std::uniform_real_distribution<double>(70.0, 150.0)(rng);
            gp.scaleV = std::uniform_real_distribution<double>(70.0, 150.0)(rng);
            const GridInfo g = BuildGrid(gp);
            const int32_t x0 = std::uniform_int_distribution<int32_t>(-200, 200)(rng);
            const int32_t y0 = std::uniform_int_distribution<int32_t>(-200, 200)(rng);

            std::map<std::tuple<int32_t, int32_t, int32_t>, int> counts;
            for (int32_t y = y0; y < y0 + SIZE; ++y) {
                for (int32_t x = x0; x < x0 + SIZE; ++x) {
                    const CellAddress c = LocateCell(g, x, y).own;
                    // Each pixel is counted for exactly one tile, so an overlap or a hole between
                    // tiles would show up as counts that stray from the areas.
                    ++counts[{c.column, c.row, c.sub}];
                }
            }

            // Every site whose lattice pair lies within reach of the window's corners, the
            // window placed in the reference frame as the buffer is.
            const double left = x0 + g.bufferLeft, top = y0 + g.bufferTop;
            double aMin = 1e300, aMax = -1e300, bMin = 1e300, bMax = -1e300;
            for (Point corner : {Point{left, top}, Point{left + SIZE, top}, Point{left, top + SIZE},
                                 Point{left + SIZE, top + SIZE}}) {
                const Point pair = GridToPair(geometry, PixelToGrid(g, corner));
                aMin = std::min(aMin, pair.x);
                aMax = std::max(aMax, pair.x);
                bMin = std::min(bMin, pair.y);
                bMax = std::max(bMax, pair.y);
            }
            int checked = 0;
            const int32_t subs = geometry == GEOMETRY_TRIANGLE ? 2 : 1;
            // The margin of 2 takes in sites outside the corners' range whose tiles may reach into
            // the window; tiles not wholly inside are dropped below.
            for (int32_t r = int32_t(std::floor(bMin)) - 2; r <= int32_t(std::ceil(bMax)) + 2; ++r) {
                for (int32_t c = int32_t(std::floor(aMin)) - 2; c <= int32_t(std::ceil(aMax)) + 2; ++c) {
                    for (int32_t sub = 0; sub < subs; ++sub) {
                        const std::vector<Point> tile = TilePolygon(g, {c, r, sub});
                        bool inside = true;
                        for (const Point& q : tile) {
                            // The tile is convex, so when its corners are inside, all of it is. A
                            // tile cut by the window's border would have too few pixels counted.
                            inside = inside && q.x > left + 1 && q.x < left + SIZE - 1 && q.y > top + 1 &&
                                     q.y < top + SIZE - 1;
                        }
                        if (!inside) {
                            continue;
                        }
                        ++checked;
                        const auto found = counts.find({c, r, sub});
                        // A tile that no pixel chose is missing from the map and counts as 0, so
                        // it fails the comparison if its area is too large for that.
                        const int count = found == counts.end() ? 0 : found->second;
                        // A 10 x 10 square has area 100 and perimeter 40, so counts from 79 to 121
                        // pass.
                        EXPECT_NEAR(count, PolygonArea(tile), Perimeter(tile) / 2.0 + 1.0)
                            << "geometry " << geometry << " tile " << c << "," << r << "," << sub;
                    }
                }
            }
            // Guards against a window in which hardly any tile was compared.
            EXPECT_GT(checked, 20) << "geometry " << geometry;
        }
    }
}

}  // namespace
