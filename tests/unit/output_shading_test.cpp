// The colour of single output pixels from a hand-made tile colour table: own colour,
// antialiasing blends, the gap and its boundaries, and the pass-through without a table.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/World.h"
#include "grid_fixtures.h"
#include "output/MosaicAt.h"
#include "output_fixtures.h"

namespace {

// Computes the expected colour of single pixels independently and compares it with what MosaicAt
// returns. The tile cases name table cells and weights; ExpectShade builds a grid with a table,
// mixes the named entries and compares all three pixel depths. The pass-through cases instead go
// through ExpectPassThrough, which leaves the grid without a table and reads a small source world,
// once top-down and once bottom-up. Two further tests work on the table directly: one overwrites
// an entry to reach tiny alphas, the other checks which entry FindCell points at.
struct Share {
    CellAddress cell;
    double weight;
};

// One pixel of a grid with cells 8 x 8 at rotation 0; the expected colour is the sum of the
// listed table entries, premultiplied, with their weights. No shares: transparent black.
struct ShadeCase {
    // Becomes the trace label, so a failure inside ExpectShade names its case.
    const char* what;
    int32_t geometry;
    double originX, originY;
    // Output pixel indices; the point tested is the pixel's centre, at (x + 0.5, y + 0.5).
    int32_t x, y;
    int32_t antialias;
    // Width in pixels of the strip cleared along the inside of a tile's edge; compared with the
    // centre's distance to the nearest edge.
    double halfGap;
    int32_t minU, minV, cols, rows;  // the table's window
    // Each cell listed must lie inside the window above, as its entry is read from the table.
    // Weights need not add up to 1: what is missing shows as lower alpha.
    std::vector<Share> expect;
};

// The table path is the same at every depth; checks the float instance against the expected
// mix and the other two against it bit for bit.
void ExpectShade(const ShadeCase& c) {
    SCOPED_TRACE(c.what);
    GridInfo base = MakeGrid(c.geometry, 0.0, 8.0, 8.0, c.originX, c.originY);
    base.antialias = c.antialias;
    base.halfGap = c.halfGap;
    TiledGrid tiled;
    // The antialias and gap settings have to be in base before this call, since the pixel is
    // shaded from tiled.grid and not from base.
    AttachTable(tiled, base, c.minU, c.minV, c.cols, c.rows, 7);

    // Entries are premultiplied, so the weighted sums stay premultiplied too; the colour sums are
    // divided by alpha further down, because MosaicAt returns straight colour.
    double alpha = 0.0, red = 0.0, green = 0.0, blue = 0.0;
    for (const Share& s : c.expect) {
        const MosaicColor& e = tiled.Entry(s.cell);
        alpha += s.weight * e.alpha;
        red += s.weight * e.red;
        green += s.weight * e.green;
        blue += s.weight * e.blue;
    }
    const PixelResult r = MosaicAt<PF_PixelFloat>(tiled.grid, c.x, c.y);
    // Kept apart from the mix because the alpha sum is 0 here and the division below would give
    // NaN. Transparent black is also required exactly, without a tolerance.
    if (c.expect.empty()) {
        EXPECT_EQ(r.alpha, 0.0);
        EXPECT_EQ(r.red, 0.0);
        EXPECT_EQ(r.green, 0.0);
        EXPECT_EQ(r.blue, 0.0);
    } else {
        EXPECT_NEAR(r.alpha, alpha, 1e-12);
        EXPECT_NEAR(r.red, red / alpha, 1e-12);
        EXPECT_NEAR(r.green, green / alpha, 1e-12);
        EXPECT_NEAR(r.blue, blue / alpha, 1e-12);
    }
    const PixelResult r8 = MosaicAt<PF_Pixel>(tiled.grid, c.x, c.y);
    const PixelResult r16 = MosaicAt<PF_Pixel16>(tiled.grid, c.x, c.y);
    // Comparing bytes is stricter than comparing values: 0.0 against -0.0 would fail here. It
    // relies on PixelResult holding nothing but its channel values, as padding bytes could differ.
    EXPECT_EQ(std::memcmp(&r8, &r, sizeof r), 0);
    EXPECT_EQ(std::memcmp(&r16, &r, sizeof r), 0);
}

// The weight of a tile is the part of the pixel's width on its side of the edge, so blending
// starts once the centre is less than half a pixel from an edge. With a neighbour missing from the
// table the own colour fills in, but with the own tile missing its share is simply lost.
TEST(MosaicAt, OwnColourAndAntialiasingAcrossEdges) {
    const int32_t S = GEOMETRY_SQUARE;
    const int32_t H = GEOMETRY_HEX;
    // Worked example for the corner case: the centre (0.5, 0.5) lies 0.25 inside tile (0, 0) from
    // both edges, so 0.75 of the pixel's width and height is its own: 0.75 * 0.75 = 0.5625, 0.75 *
    // 0.25 = 0.1875 for each side neighbour and 0.25 * 0.25 = 0.0625 diagonally. A hex tile is
    // centred on its lattice point, so its edge lies 4 pixels from the origin: with origin x at
    // -3.75 the centre is 4.25 away, a quarter pixel into tile 1, hence 0.75 and 0.25.
    const ShadeCase cases[] = {
        {"square, no antialiasing: the own colour",
         S,
         0.0,
         0.0,
         4,
         4,
         0,
         0.0,
         -2,
         -2,
         5,
         5,
         {{{0, 0, 0}, 1.0}}},
        {"square, no antialiasing, own tile outside the table", S, 0.0, 0.0, 4, 4, 0, 0.0, 1, 1, 3, 3, {}},
        {"square, column edge exactly half a pixel away: no blend",
         S,
         0.0,
         0.0,
         0,
         4,
         1,
         0.0,
         -2,
         -2,
         5,
         5,
         {{{0, 0, 0}, 1.0}}},
        {"square, centre on a column edge: half each",
         S,
         0.5,
         0.0,
         8,
         4,
         1,
         0.0,
         -2,
         -2,
         5,
         5,
         {{{1, 0, 0}, 0.5}, {{0, 0, 0}, 0.5}}},
        {"square, own tile outside the table: a quarter of the neighbour",
         S,
         0.25,
         0.0,
         0,
         4,
         1,
         0.0,
         -3,
         -2,
         3,
         5,
         {{{-1, 0, 0}, 0.25}}},
        {"square, a quarter pixel from a corner: the pixel's area in each tile",
         S,
         0.25,
         0.25,
         0,
         0,
         1,
         0.0,
         -2,
         -2,
         5,
         5,
         {{{0, 0, 0}, 0.5625}, {{-1, 0, 0}, 0.1875}, {{0, -1, 0}, 0.1875}, {{-1, -1, 0}, 0.0625}}},
        {"square, neighbour outside the table takes the own colour",
         S,
         0.5,
         0.0,
         8,
         4,
         1,
         0.0,
         1,
         -2,
         3,
         5,
         {{{1, 0, 0}, 1.0}}},
        {"diamond, centre on an edge: half each",
         GEOMETRY_DIAMOND,
         0.5,
         0.5,
         6,
         2,
         1,
         0.0,
         -3,
         -3,
         6,
         6,
         {{{1, -1, 0}, 0.5}, {{0, -1, 0}, 0.5}}},
        {"triangle, centre on a row edge: half each",
         GEOMETRY_TRIANGLE,
         0.0,
         16.5,
         4,
         16,
         1,
         0.0,
         -2,
         -2,
         5,
         5,
         {{{0, 0, 0}, 0.5}, {{0, -1, 1}, 0.5}}},
        {"hex, centre on an edge: half each",
         H,
         -3.5,
         0.5,
         0,
         0,
         1,
         0.0,
         -2,
         -2,
         5,
         5,
         {{{0, 0, 0}, 0.5}, {{1, 0, 0}, 0.5}}},
        {"hex, a quarter pixel from the edge",
         H,
         -3.75,
         0.5,
         0,
         0,
         1,
         0.0,
         -2,
         -2,
         5,
         5,
         {{{1, 0, 0}, 0.75}, {{0, 0, 0}, 0.25}}},
        {"hex, edge exactly half a pixel away: no blend",
         H,
         -4.0,
         0.5,
         0,
         0,
         1,
         0.0,
         -2,
         -2,
         5,
         5,
         {{{1, 0, 0}, 1.0}}},
        {"hex, tile across outside the table: own blended with itself",
         H,
         -3.5,
         0.5,
         0,
         0,
         1,
         0.0,
         -2,
         -2,
         3,
         5,
         {{{0, 0, 0}, 1.0}}},
    };
    for (const ShadeCase& c : cases) {
        ExpectShade(c);
    }
}

// The pixel (10, 4) of a square grid at origin (0.5, 0.5) lies 2 pixels from its tile's
// nearest edge.
TEST(MosaicAt, GapBoundaries) {
    const int32_t S = GEOMETRY_SQUARE;
    // Column 1 spans x from 8.5 to 16.5 and the centre is at 10.5, which gives the distance of 2;
    // the row edges are 4 away and do not matter.
    const CellAddress own{1, 0, 0};
    // Soft gap at distance 2: halfGap 1.75 gives 0.5 + 0.25 = 0.75, and 2.5 gives 0. In the mixed
    // case the centre is on the edge, so the factor is 0.5 + 0 - 0.25 = 0.25, and each half share
    // becomes 0.125.
    const ShadeCase cases[] = {
        {"hard gap reaching the centre exactly", S, 0.5, 0.5, 10, 4, 0, 2.0, -2, -2, 5, 5, {}},
        {"hard gap just short of the centre", S, 0.5, 0.5, 10, 4, 0, 1.999, -2, -2, 5, 5, {{own, 1.0}}},
        {"soft gap, centre half a pixel inside its line",
         S,
         0.5,
         0.5,
         10,
         4,
         1,
         1.5,
         -2,
         -2,
         5,
         5,
         {{own, 1.0}}},
        {"soft gap, centre on its line: half alpha", S, 0.5, 0.5, 10, 4, 1, 2.0, -2, -2, 5, 5, {{own, 0.5}}},
        {"soft gap, a quarter pixel in", S, 0.5, 0.5, 10, 4, 1, 1.75, -2, -2, 5, 5, {{own, 0.75}}},
        {"soft gap, centre half a pixel outside its line", S, 0.5, 0.5, 10, 4, 1, 2.5, -2, -2, 5, 5, {}},
        {"soft gap fades the antialiased mix",
         S,
         0.5,
         0.0,
         8,
         4,
         1,
         0.25,
         -2,
         -2,
         5,
         5,
         {{{1, 0, 0}, 0.125}, {{0, 0, 0}, 0.125}}},
        {"negative gap does nothing", S, 0.5, 0.5, 10, 4, 0, -3.0, -2, -2, 5, 5, {{own, 1.0}}},
    };
    for (const ShadeCase& c : cases) {
        ExpectShade(c);
    }
}

// A tile whose alpha has all but vanished is transparent black, whatever its colour holds;
// just above the threshold the colour is divided out.
TEST(MosaicAt, VanishingAlphaGivesTransparentBlack) {
    TiledGrid tiled;
    AttachTable(tiled, MakeGrid(GEOMETRY_SQUARE, 0.0, 8.0, 8.0, 0.0, 0.0), -1, -1, 3, 3, 1);
    // A reference into the table, so each assignment below changes what the next MosaicAt call
    // reads without attaching the table again.
    MosaicColor& own = tiled.Entry(CellAddress{0, 0, 0});
    // Covers zero, a value at the threshold and a negative alpha, which must not be divided by
    // either.
    for (const float alpha : {0.0f, 1e-12f, -0.5f}) {
        own = MosaicColor{0.3f, 0.2f, 0.1f, alpha};
        const PixelResult r = MosaicAt<PF_Pixel>(tiled.grid, 4, 4);
        EXPECT_EQ(r.alpha, 0.0) << alpha;
        EXPECT_EQ(r.red, 0.0) << alpha;
    }
    // Red exceeds alpha on purpose: the quotient is about 5, which shows that the result is not
    // clamped to 1.
    own = MosaicColor{1e-11f, 0.0f, 0.0f, 2e-12f};
    const PixelResult r = MosaicAt<PF_Pixel>(tiled.grid, 4, 4);
    EXPECT_EQ(r.alpha, double(2e-12f));
    // Both floats are widened before dividing; a division in float would round differently and
    // could miss exact equality.
    EXPECT_EQ(r.red, double(1e-11f) / double(2e-12f));
}

// Cells outside the table's window in either direction, next to each edge of it, read as
// absent; the corners of the window read their own entries.
TEST(FindCell, WindowEdges) {
    // Triangle sites hold two entries, sub 0 and sub 1, so the window of 4 columns and 5 rows
    // covers columns -3 to 0 and rows 2 to 6.
    TiledGrid tiled;
    AttachTable(tiled, MakeGrid(GEOMETRY_TRIANGLE, 0.0, 8.0, 8.0, 0.0, 0.0), -3, 2, 4, 5, 1);
    const MosaicColor* first = tiled.table.data();
    EXPECT_EQ(FindCell(tiled.grid, CellAddress{-3, 2, 0}), first);
    EXPECT_EQ(FindCell(tiled.grid, CellAddress{-3, 2, 1}), first + 1);
    EXPECT_EQ(FindCell(tiled.grid, CellAddress{0, 6, 1}), first + tiled.table.size() - 1);
    EXPECT_EQ(FindCell(tiled.grid, CellAddress{-2, 3, 0}), &tiled.Entry(CellAddress{-2, 3, 0}));
    // The first four lie one step past each side. The extreme values guard the range check against
    // overflow: INT32_MAX - (-3) and INT32_MIN - 2 do not fit in 32 bits.
    const CellAddress outside[] = {{-4, 2, 0},        {1, 2, 0},         {-3, 1, 0},
                                   {-3, 7, 0},        {INT32_MAX, 2, 0}, {INT32_MIN, 2, 0},
                                   {0, INT32_MIN, 0}, {0, INT32_MAX, 0}};
    for (const CellAddress& a : outside) {
        EXPECT_EQ(FindCell(tiled.grid, a), nullptr) << a.column << " " << a.row;
    }
}

// One source pixel and the result it must give. Both are filled in the order alpha, red, green,
// blue.
template <class Pixel>
struct PassCase {
    const char* what;
    Pixel layer;
    PixelResult expect;
};

// The layer pixels of the cases sit in row 1 of a source world that lies 2 pixels right of and
// 1 down from the output; the grid asks for antialiasing and a gap, which pass-through
// ignores. The world's last column is beyond the usable width.
template <class Pixel>
void ExpectPassThrough(PF_PixelFormat format, const std::vector<PassCase<Pixel>>& cases,
                       const Pixel& opaque) {
    const int32_t n = static_cast<int32_t>(cases.size());
    // Row 0 and the extra last column hold the opaque filler, so reading a wrong row or past the
    // usable width returns visible colour instead of passing unnoticed.
    zm::World source(n + 1, 2, format);
    for (int32_t k = 0; k <= n; ++k) {
        source.template At<Pixel>(k, 0) = opaque;
        source.template At<Pixel>(k, 1) = k < n ? cases[k].layer : opaque;
    }
    GridInfo grid = MakeGrid(GEOMETRY_SQUARE, 0.0, 8.0, 8.0, 0.0, 0.0);
    grid.antialias = 1;
    grid.halfGap = 3.0;
    grid.source = source.def();
    // Output pixel (x, y) reads source pixel (x - 2, y - 1), so case k is seen at (k + 2, 2).
    grid.sourceOffsetX = 2;
    grid.sourceOffsetY = 1;
    grid.sourceWidth = n;
    grid.sourceHeight = 2;

    // The same pixels seen through a bottom-up view of the world, with negative rowbytes.
    PF_LayerDef flipped = *source.def();
    // Row 1 becomes the view's first row and stepping by negative rowbytes leads back to row 0.
    // The cases therefore move up to output row 1.
    flipped.data = reinterpret_cast<PF_PixelPtr>(source.Row(1));
    flipped.rowbytes = -flipped.rowbytes;
    GridInfo upsideDown = grid;
    upsideDown.source = &flipped;

    auto expectEqual = [](const PixelResult& r, const PixelResult& e, const std::string& what) {
        EXPECT_EQ(r.alpha, e.alpha) << what;
        EXPECT_EQ(r.red, e.red) << what;
        EXPECT_EQ(r.green, e.green) << what;
        EXPECT_EQ(r.blue, e.blue) << what;
    };
    for (int32_t k = 0; k < n; ++k) {
        expectEqual(MosaicAt<Pixel>(grid, k + 2, 2), cases[k].expect, cases[k].what);
        expectEqual(MosaicAt<Pixel>(upsideDown, k + 2, 1), cases[k].expect,
                    std::string(cases[k].what) + ", negative rowbytes");
    }
    const PixelResult clear{0.0, 0.0, 0.0, 0.0};
    // In turn: source column -1, column n (present in the world but not usable), row -1, row 2,
    // and a point off in both directions.
    const int32_t outside[][2] = {{1, 2}, {n + 2, 2}, {2, 0}, {2, 3}, {-5, -5}};
    for (const auto& p : outside) {
        expectEqual(MosaicAt<Pixel>(grid, p[0], p[1]), clear,
                    "outside the source at " + std::to_string(p[0]) + "," + std::to_string(p[1]));
    }
    // Done last, since the checks before it need the source.
    grid.source = nullptr;
    expectEqual(MosaicAt<Pixel>(grid, 2, 2), clear, "no source");
}

// 8-bit levels are divided by 255. The half opaque case expects 200 / 255 for red, not 200 / 128,
// while zero alpha drops the colour altogether.
TEST(MosaicAt, PassThroughWithoutTable8) {
    ExpectPassThrough<PF_Pixel>(PF_PixelFormat_ARGB32,
                                {{"transparent with colour", {0, 200, 100, 50}, {0.0, 0.0, 0.0, 0.0}},
                                 {"half opaque, colour not divided by alpha",
                                  {128, 200, 100, 50},
                                  {128 / 255.0, 200 / 255.0, 100 / 255.0, 50 / 255.0}},
                                 {"full scale", {255, 255, 0, 255}, {1.0, 1.0, 0.0, 1.0}}},
                                PF_Pixel{255, 1, 2, 3});
}

// Division by 32768 is exact in binary, so 8192 gives precisely 0.25.
TEST(MosaicAt, PassThroughWithoutTable16) {
    ExpectPassThrough<PF_Pixel16>(PF_PixelFormat_ARGB64,
                                  {{"transparent with colour", {0, 32768, 100, 50}, {0.0, 0.0, 0.0, 0.0}},
                                   {"full scale is 32768", {32768, 32768, 16384, 0}, {1.0, 1.0, 0.5, 0.0}},
                                   {"one level", {1, 8192, 0, 1}, {1.0 / 32768, 0.25, 0.0, 1.0 / 32768}}},
                                  PF_Pixel16{32768, 1, 2, 3});
}

// Alpha of zero or less clears the pixel; other values are only widened, which is why 0.1f is
// expected as double(0.1f) and not 0.1.
TEST(MosaicAt, PassThroughWithoutTableFloat) {
    ExpectPassThrough<PF_PixelFloat>(
        PF_PixelFormat_ARGB128,
        {{"transparent with colour", {0.0f, 1.0f, 1.0f, 1.0f}, {0.0, 0.0, 0.0, 0.0}},
         {"negative alpha", {-0.5f, 1.0f, 1.0f, 1.0f}, {0.0, 0.0, 0.0, 0.0}},
         {"outside 0 to 1 passes unchanged", {1.5f, -0.25f, 2.0f, 0.1f}, {1.5, -0.25, 2.0, double(0.1f)}}},
        PF_PixelFloat{1.0f, 0.1f, 0.2f, 0.3f});
}

}  // namespace
