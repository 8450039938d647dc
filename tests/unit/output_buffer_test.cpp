// Whole output buffers written through the host's iteration, checked pixel by pixel against
// what the tiles' shapes say: own colours, antialiased edges, gaps and the pass-through.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/CommandScope.h"
#include "emulator/Host.h"
#include "emulator/World.h"
#include "grid_fixtures.h"
#include "output/IteratePixels.h"
#include "output_fixtures.h"

namespace {

// At 40 by 32 a buffer has 1280 pixels, so the limit W * H / 10 that some tests use is 128.
constexpr int32_t W = 40;
constexpr int32_t H = 32;

// A random grid of any geometry, rotation and stretch, with a table that holds every tile the
// buffer touches and two more on every side.
void RandomTiledGrid(std::mt19937& rng, TiledGrid& tiled) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // The draw adds 0 to 3 to GEOMETRY_SQUARE, so the four geometries must stay consecutive values
    // starting there.
    const int32_t geometry = GEOMETRY_SQUARE + static_cast<int32_t>(rng() % 4);
    const double cellW = 3.0 + 11.0 * unit(rng);
    const double cellH = cellW * (0.7 + 0.7 * unit(rng));
    const GridInfo base = MakeGrid(geometry, 360.0 * unit(rng), cellW, cellH, -20.0 + 80.0 * unit(rng),
                                   -20.0 + 70.0 * unit(rng));
    int32_t minU = INT32_MAX, maxU = INT32_MIN, minV = INT32_MAX, maxV = INT32_MIN;
    for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
            const CellAddress c = OwningCell(base, x, y);
            minU = std::min(minU, c.column);
            maxU = std::max(maxU, c.column);
            minV = std::min(minV, c.row);
            maxV = std::max(maxV, c.row);
        }
    }
    // The span maxU - minU + 1 grows by two on either side, hence + 5: touched columns 3 to 9 give
    // a table that starts at 1 and has 11 columns, ending at 11. Entry does not check its index,
    // so the margin must hold any neighbour that a test looks up. The 6 leaves about one tile in
    // six transparent.
    AttachTable(tiled, base, minU - 2, minV - 2, maxU - minU + 5, maxV - minV + 5, rng(), 6);
}

struct Premultiplied {
    double alpha, red, green, blue;
};

// Premultiplied colours can be weighted and added channel by channel. Half an opaque red (alpha 1,
// red 1) and half a transparent tile give alpha 0.5 and red 0.5, which is still full red once
// divided by alpha.
Premultiplied Mix(const MosaicColor& a, double wa, const MosaicColor& b, double wb) {
    return Premultiplied{wa * a.alpha + wb * b.alpha, wa * a.red + wb * b.red, wa * a.green + wb * b.green,
                         wa * a.blue + wb * b.blue};
}

// A tile's colour made straight, as a float output pixel holds it.
PF_PixelFloat Straight(const MosaicColor& c) {
    if (c.alpha <= 0.0f) {
        return PF_PixelFloat{0.0f, 0.0f, 0.0f, 0.0f};
    }
    // Red 0.3 at alpha 0.6 becomes 0.5. Equal compares the result exactly, so it has to round to
    // the same float as the output does.
    const double a = c.alpha;
    return PF_PixelFloat{c.alpha, static_cast<float>(c.red / a), static_cast<float>(c.green / a),
                         static_cast<float>(c.blue / a)};
}

bool Equal(const PF_PixelFloat& p, const PF_PixelFloat& q) {
    return p.alpha == q.alpha && p.red == q.red && p.green == q.green && p.blue == q.blue;
}

// Colour left behind at zero alpha counts as a failure, since all four channels must be zero.
bool Transparent(const PF_PixelFloat& p) { return Equal(p, PF_PixelFloat{0.0f, 0.0f, 0.0f, 0.0f}); }

// The output is straight, so its colours are multiplied by alpha again before the comparison. At
// low alpha, comparing straight colours would magnify tiny rounding differences.
void ExpectMix(const PF_PixelFloat& p, const Premultiplied& m, const char* what, int32_t x, int32_t y) {
    EXPECT_NEAR(p.alpha, m.alpha, 1e-6) << what << " at " << x << "," << y;
    EXPECT_NEAR(p.red * p.alpha, m.red, 1e-6) << what << " at " << x << "," << y;
    EXPECT_NEAR(p.green * p.alpha, m.green, 1e-6) << what << " at " << x << "," << y;
    EXPECT_NEAR(p.blue * p.alpha, m.blue, 1e-6) << what << " at " << x << "," << y;
}

// Writes an output world from grid as one command of the host.
std::unique_ptr<zm::World> RenderOutput(zm::Host& host, GridInfo& grid,
                                        PF_PixelFormat format = PF_PixelFormat_ARGB128) {
    auto out = std::make_unique<zm::World>(W, H, format);
    // A pixel that the iteration skips keeps these bytes instead of zeros, so it cannot pass for a
    // transparent one.
    out->Fill(std::byte{0x7f});
    zm::CommandScope command(host);
    EXPECT_EQ(IteratePixels(command.in_data(), grid, PixelTables{}, out->format(), out->def(), out->def()),
              PF_Err_NONE);
    EXPECT_TRUE(command.Leftovers().empty());
    EXPECT_TRUE(out->PaddingIntact());
    return out;
}

// The length of [p, p + 1] that lies in [low, high].
double Overlap(int32_t p, double low, double high) {
    // For p = 3 the interval 3.25 to 10 gives 4 - 3.25 = 0.75, while 5 to 9 gives 4 - 5 = -1,
    // which the outer max turns into 0.
    return std::max(0.0, std::min(p + 1.0, high) - std::max(p + 0.0, low));
}

class OutputBuffer : public ::testing::Test {
protected:
    std::unique_ptr<zm::World> Render(GridInfo& grid) { return RenderOutput(host_, grid); }

    zm::Host host_{zm::NoModule{}, 4};
    // The seed is fixed and gtest builds a new fixture for each test, so the random sequence does
    // not depend on which tests ran before.
    std::mt19937 rng_{20261218};
};

TEST_F(OutputBuffer, WithoutAntialiasingEveryPixelHasItsOwnTilesColour) {
    for (int trial = 0; trial < 12; ++trial) {
        TiledGrid tiled;
        RandomTiledGrid(rng_, tiled);
        const auto out = Render(tiled.grid);
        for (int32_t y = 0; y < H; ++y) {
            for (int32_t x = 0; x < W; ++x) {
                const MosaicColor& own = tiled.Entry(OwningCell(tiled.grid, x, y));
                ASSERT_TRUE(Equal(out->At<PF_PixelFloat>(x, y), Straight(own)))
                    << "trial " << trial << " geometry " << tiled.grid.geometry << " at " << x << "," << y;
            }
        }
    }
}

// Antialiasing only touches pixels within half a pixel of an edge.
TEST_F(OutputBuffer, AntialiasingKeepsPixelsClearOfEdges) {
    for (int trial = 0; trial < 12; ++trial) {
        TiledGrid tiled;
        RandomTiledGrid(rng_, tiled);
        tiled.grid.antialias = 1;
        const auto out = Render(tiled.grid);
        int clear = 0;
        for (int32_t y = 0; y < H; ++y) {
            for (int32_t x = 0; x < W; ++x) {
                // Sampling 64 points on a circle of 0.55 guarantees a distance of at least 0.55 *
                // cos(pi / 64), about 0.549, from the tile's edges, which stays above the half
                // pixel where blending may begin.
                if (!ClearOfEdges(tiled.grid, x + 0.5, y + 0.5, 0.55)) {
                    continue;
                }
                ++clear;
                const MosaicColor& own = tiled.Entry(OwningCell(tiled.grid, x, y));
                ASSERT_TRUE(Equal(out->At<PF_PixelFloat>(x, y), Straight(own)))
                    << "trial " << trial << " geometry " << tiled.grid.geometry << " at " << x << "," << y;
            }
        }
        // Without this the loop could skip every pixel and still pass.
        EXPECT_GT(clear, W * H / 10) << "trial " << trial;
    }
}

// On an upright square grid with tiles wider than a pixel, the antialiased colour of every
// pixel is the mix of the tiles it overlaps, each weighted by the share of the pixel's area
// that lies in it.
TEST_F(OutputBuffer, AntialiasedUprightSquaresMixByCoveredArea) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int trial = 0; trial < 6; ++trial) {
        // Sides of at least 2 keep a pixel from reaching more than two columns and two rows, which
        // the 2 by 2 loop below relies on.
        const double cellW = 2.0 + 9.0 * unit(rng_);
        const double cellH = 2.0 + 9.0 * unit(rng_);
        const double ox = 30.0 * unit(rng_);
        const double oy = 30.0 * unit(rng_);
        TiledGrid tiled;
        // Column floor(-ox / cellW) holds the buffer's left edge. At the narrowest width of 2 the
        // 40 pixels touch at most 21 columns, so 28 columns starting two before that one are
        // enough; the rows work the same way.
        AttachTable(tiled, MakeGrid(GEOMETRY_SQUARE, 0.0, cellW, cellH, ox, oy),
                    static_cast<int32_t>(std::floor(-ox / cellW)) - 2,
                    static_cast<int32_t>(std::floor(-oy / cellH)) - 2, W / 2 + 8, H / 2 + 8, rng_(), 6);
        tiled.grid.antialias = 1;
        const auto out = Render(tiled.grid);
        const double cw = tiled.grid.cellW;
        const double ch = tiled.grid.cellH;
        for (int32_t y = 0; y < H; ++y) {
            for (int32_t x = 0; x < W; ++x) {
                Premultiplied sum{0.0, 0.0, 0.0, 0.0};
                // floor is needed left of and above the origin: (0 - 5) / 4 is -1.25 and belongs
                // to column -2, where a plain cast would give -1.
                const int32_t c0 = static_cast<int32_t>(std::floor((x - ox) / cw));
                const int32_t r0 = static_cast<int32_t>(std::floor((y - oy) / ch));
                for (int32_t r = r0; r <= r0 + 1; ++r) {
                    for (int32_t c = c0; c <= c0 + 1; ++c) {
                        const double across = Overlap(x, ox + c * cw, ox + (c + 1) * cw);
                        const double down = Overlap(y, oy + r * ch, oy + (r + 1) * ch);
                        const MosaicColor& e = tiled.Entry(CellAddress{c, r, 0});
                        // With ox = 0.25 and cw = 4, pixel 4 has c0 = 0 and overlaps column 0 by
                        // 0.25 and column 1 by 0.75. The four shares add up to 1, so a transparent
                        // tile lowers the pixel's alpha by its area.
                        const double share = across * down;
                        sum.alpha += share * e.alpha;
                        sum.red += share * e.red;
                        sum.green += share * e.green;
                        sum.blue += share * e.blue;
                    }
                }
                ExpectMix(out->At<PF_PixelFloat>(x, y), sum, "covered area", x, y);
            }
        }
    }
}

// Grids whose edges pass exactly through a line of pixel centres. Every such pixel that is
// clear of all other edges is the even mix of the two tiles on either side.
TEST_F(OutputBuffer, PixelCentredOnAnEdgeIsTheEvenMixOfBothTiles) {
    // onEdge picks the pixels whose centre lies on the edge under test; the normal is the unit
    // vector across that edge, used to step into the tile on either side.
    struct EdgeCase {
        const char* what;
        int32_t geometry;
        double originX, originY;
        bool (*onEdge)(int32_t x, int32_t y);
        double normalX, normalY;
    };
    const double d = 0.7071067811865476;
    // The origins put the edges on pixel centres. Square columns 8 wide starting at 0.5 have edges
    // at 0.5, 8.5 and so on, the centres of pixels 0, 8 and 16. In the hex case 0.5 is 4, half a
    // tile, to the right of the origin at -3.5.
    const EdgeCase cases[] = {
        {"square column edges", GEOMETRY_SQUARE, 0.5, 0.3, [](int32_t x, int32_t) { return x % 8 == 0; }, 1.0,
         0.0},
        {"diamond edges of constant v + u", GEOMETRY_DIAMOND, 0.5, 0.5,
         [](int32_t x, int32_t y) { return (x + y) % 8 == 0; }, d, d},
        {"triangle row edge", GEOMETRY_TRIANGLE, 0.0, 16.5, [](int32_t, int32_t y) { return y == 16; }, 0.0,
         1.0},
        {"hex edges between the tiles of one row", GEOMETRY_HEX, -3.5, 16.5,
         [](int32_t x, int32_t y) { return x % 8 == 0 && y == 16; }, 1.0, 0.0},
    };
    for (const EdgeCase& c : cases) {
        TiledGrid tiled;
        AttachTable(tiled, MakeGrid(c.geometry, 0.0, 8.0, 8.0, c.originX, c.originY), -12, -12, 24, 24,
                    rng_());
        tiled.grid.antialias = 1;
        const auto out = Render(tiled.grid);
        int checked = 0;
        for (int32_t y = 0; y < H; ++y) {
            for (int32_t x = 0; x < W; ++x) {
                if (!c.onEdge(x, y)) {
                    continue;
                }
                const double px = x + 0.5;
                const double py = y + 0.5;
                // The centre itself sits on the edge, where rounding could pick either tile, so
                // the probes go a quarter pixel to each side.
                const CellAddress one = CellAtPoint(tiled.grid, px + 0.25 * c.normalX, py + 0.25 * c.normalY);
                const CellAddress other =
                    CellAtPoint(tiled.grid, px - 0.25 * c.normalX, py - 0.25 * c.normalY);
                ASSERT_FALSE(SameCell(one, other)) << c.what << " at " << x << "," << y;
                // A third tile on the circle of 0.55 means another edge may cut the pixel, and
                // then the even split need not hold.
                bool onlyThoseTwo = true;
                for (int k = 0; k < 64; ++k) {
                    const double t = 2.0 * 3.141592653589793 * k / 64;
                    const CellAddress near =
                        CellAtPoint(tiled.grid, px + 0.55 * std::cos(t), py + 0.55 * std::sin(t));
                    onlyThoseTwo = onlyThoseTwo && (SameCell(near, one) || SameCell(near, other));
                }
                if (!onlyThoseTwo) {
                    continue;
                }
                ++checked;
                // A straight line through a square's centre halves its area at any angle, so 0.5
                // is right for the slanted diamond edges too.
                ExpectMix(out->At<PF_PixelFloat>(x, y), Mix(tiled.Entry(one), 0.5, tiled.Entry(other), 0.5),
                          c.what, x, y);
            }
        }
        EXPECT_GE(checked, 4) << c.what;
    }
}

// Without antialiasing the gap cuts out exactly the pixels whose centre lies within halfGap
// of an edge; the rest keep their tile's colour. Centres within 0.02 pixels of the gap's
// line are left out, where sampling cannot tell the side.
TEST_F(OutputBuffer, HardGapClearsExactlyThePixelsNearEdges) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int trial = 0; trial < 12; ++trial) {
        TiledGrid tiled;
        RandomTiledGrid(rng_, tiled);
        tiled.grid.halfGap = 0.3 + 2.0 * unit(rng_);
        const double h = tiled.grid.halfGap;
        const auto out = Render(tiled.grid);
        int unsure = 0;
        for (int32_t y = 0; y < H; ++y) {
            for (int32_t x = 0; x < W; ++x) {
                const PF_PixelFloat p = out->At<PF_PixelFloat>(x, y);
                // A yes at h + 0.02 puts the centre beyond the gap: with 128 samples the circle
                // loses at most 2.32 * (1 - cos(pi / 128)), about 0.0007, far less than the
                // margin. A no at h - 0.02 means a point that near is in another tile, so the
                // centre is inside the gap.
                if (ClearOfEdges(tiled.grid, x + 0.5, y + 0.5, h + 0.02, 128)) {
                    const MosaicColor& own = tiled.Entry(OwningCell(tiled.grid, x, y));
                    ASSERT_TRUE(Equal(p, Straight(own))) << "trial " << trial << " at " << x << "," << y;
                } else if (!ClearOfEdges(tiled.grid, x + 0.5, y + 0.5, h - 0.02, 128)) {
                    ASSERT_TRUE(Transparent(p)) << "trial " << trial << " at " << x << "," << y;
                } else {
                    ++unsure;
                }
            }
        }
        EXPECT_LT(unsure, W * H / 10) << "trial " << trial;
    }
}

void RandomLayerPixel(std::mt19937& rng, PF_Pixel& p) {
    p = PF_Pixel{static_cast<A_u_char>(rng() % 256), static_cast<A_u_char>(rng() % 256),
                 static_cast<A_u_char>(rng() % 256), static_cast<A_u_char>(rng() % 256)};
}

// The values run from 0 to 32768, which is full white in After Effects 16-bit pixels.
void RandomLayerPixel(std::mt19937& rng, PF_Pixel16& p) {
    p = PF_Pixel16{static_cast<A_u_short>(rng() % 32769), static_cast<A_u_short>(rng() % 32769),
                   static_cast<A_u_short>(rng() % 32769), static_cast<A_u_short>(rng() % 32769)};
}

// Float layers may hold anything, negative alpha included.
void RandomLayerPixel(std::mt19937& rng, PF_PixelFloat& p) {
    std::uniform_real_distribution<float> wide(-0.5f, 1.5f);
    p = PF_PixelFloat{wide(rng), wide(rng), wide(rng), wide(rng)};
}

// Without a table the output is the layer under it at every depth, with transparent layer
// pixels and everything outside the layer zeroed; antialiasing and gap play no part.
template <class Pixel>
void ExpectPassThroughBuffer(zm::Host& host, PF_PixelFormat format, std::mt19937& rng) {
    zm::World source(W - 6, H - 4, format);
    for (int32_t y = 0; y < source.height(); ++y) {
        for (int32_t x = 0; x < source.width(); ++x) {
            Pixel& p = source.At<Pixel>(x, y);
            RandomLayerPixel(rng, p);
            // A random alpha is rarely exactly zero, so about a quarter of the pixels are forced
            // to it with their colours kept, to show that those colours get cleared.
            if (rng() % 4 == 0) {
                p.alpha = 0;
            }
        }
    }
    GridInfo grid = MakeGrid(GEOMETRY_HEX, 30.0, 5.0, 5.0, 3.0, 3.0);
    grid.antialias = 1;
    grid.halfGap = 1.5;
    grid.source = source.def();
    // With these offsets output pixel (4, 0) reads layer pixel (0, 2). Output columns 0 to 3 and
    // 37 to 39 and rows 26 to 31 fall outside the layer.
    grid.sourceOffsetX = 4;
    grid.sourceOffsetY = -2;
    // One less than the real width: the last column holds pixels yet must count as outside, so the
    // limit has to come from sourceWidth and not from the world.
    grid.sourceWidth = source.width() - 1;
    grid.sourceHeight = source.height();
    const auto out = RenderOutput(host, grid, format);
    for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
            const int32_t xs = x - grid.sourceOffsetX;
            const int32_t ys = y - grid.sourceOffsetY;
            Pixel expect{0, 0, 0, 0};
            // The range checks come first so that At is not called with coordinates outside the
            // world. A negative float alpha expects zeros, while channels above 1 must come
            // through unchanged.
            if (xs >= 0 && xs < grid.sourceWidth && ys >= 0 && ys < grid.sourceHeight &&
                source.At<Pixel>(xs, ys).alpha > 0) {
                expect = source.At<Pixel>(xs, ys);
            }
            const Pixel& got = out->template At<Pixel>(x, y);
            ASSERT_TRUE(got.alpha == expect.alpha && got.red == expect.red && got.green == expect.green &&
                        got.blue == expect.blue)
                << "pixel of " << sizeof(Pixel) << " bytes at " << x << "," << y;
        }
    }
}

TEST_F(OutputBuffer, WithoutTableTheLayerPassesThroughAtEveryDepth) {
    ExpectPassThroughBuffer<PF_Pixel>(host_, PF_PixelFormat_ARGB32, rng_);
    ExpectPassThroughBuffer<PF_Pixel16>(host_, PF_PixelFormat_ARGB64, rng_);
    ExpectPassThroughBuffer<PF_PixelFloat>(host_, PF_PixelFormat_ARGB128, rng_);
}

}  // namespace
