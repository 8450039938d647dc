// The shortcuts of the band and the per-pixel code against the way round them: random scenes,
// each a tile of a larger layer as Smart Render sees it, rendered with the shortcuts on and off,
// must give the same table entries and the same output bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "emulator/CommandScope.h"
#include "emulator/Host.h"
#include "emulator/PixelFormat.h"
#include "emulator/World.h"
#include "grid/PopupValues.h"
#include "output/IteratePixels.h"
#include "output/MosaicAt.h"
#include "output/PixelPass.h"
#include "output/PixelTables.h"
#include "sampling/PrepareMosaic.h"
#include "unit/grid_fixtures.h"
#include "unit/sampling_fixtures.h"

namespace {

struct Scene {
    GridParams params;
    PF_PixelFormat format;
    int32_t layerWidth;
    int32_t layerHeight;
    int32_t left;  // the output buffer: a tile of the layer
    int32_t top;
    int32_t width;
    int32_t height;
    // The readable source: its pixel (0, 0) at the layer's pixel (shift x, shift y), so big;
    // layer pixels beyond it are transparent samples.
    int32_t sourceShiftX;
    int32_t sourceShiftY;
    int32_t sourceWidth;
    int32_t sourceHeight;
};

std::string Describe(const Scene& s) {
    const GridParams& p = s.params;
    return "geometry " + std::to_string(p.geometry) + " rot " + std::to_string(p.rotationDeg) + " cell " +
           std::to_string(p.cellSize) + " scale " + std::to_string(p.scaleU) + "/" +
           std::to_string(p.scaleV) + " gap " + std::to_string(p.gapWidth) + " aa " +
           std::to_string(p.antialiasing) + " sample " + std::to_string(p.sample) + " format " +
           std::to_string(s.format) + " tile " + std::to_string(s.left) + "," + std::to_string(s.top) + " " +
           std::to_string(s.width) + "x" + std::to_string(s.height) + " of " + std::to_string(s.layerWidth) +
           "x" + std::to_string(s.layerHeight) + " source " + std::to_string(s.sourceWidth) + "x" +
           std::to_string(s.sourceHeight) + " from " + std::to_string(s.sourceShiftX) + "," +
           std::to_string(s.sourceShiftY);
}

// Every geometry; rotations of exactly 0, 90 and 180 degrees and any other; cells from 1 to
// 500 px stretched from 10 % to 1000 % either way; gaps, both sampling modes, every depth.
Scene RandomScene(std::mt19937& rng) {
    auto uniform = [&rng](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(rng);
    };
    auto pick = [&rng](int count) { return std::uniform_int_distribution<int>(0, count - 1)(rng); };
    Scene s;
    GridParams& p = s.params;
    p.geometry = GEOMETRY_SQUARE + pick(4);
    const double rotations[] = {0.0, 90.0, 180.0, uniform(-360.0, 360.0)};
    p.rotationDeg = rotations[pick(4)];
    p.cellSize = std::exp(uniform(std::log(1.0), std::log(500.0)));
    const double stretches[] = {100.0, std::exp(uniform(std::log(10.0), std::log(1000.0)))};
    p.scaleU = stretches[pick(2)];
    p.scaleV = stretches[pick(2)];
    const double gaps[] = {0.0, 1.0, uniform(0.0, 6.0)};
    p.gapWidth = gaps[pick(3)];
    p.antialiasing = pick(2);
    p.sample = pick(2) == 0 ? SAMPLE_AVERAGE : SAMPLE_CENTER;
    p.anchor = pick(2) == 0 ? ANCHOR_VERTEX : ANCHOR_FACE;
    const PF_PixelFormat formats[] = {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB128};
    s.format = formats[pick(3)];
    s.layerWidth = 40 + pick(200);
    s.layerHeight = 30 + pick(150);
    p.centerX = uniform(-0.5, 1.5) * s.layerWidth;
    p.centerY = uniform(-0.5, 1.5) * s.layerHeight;
    // Half the scenes render the layer whole, the rest a tile of it.
    const bool whole = pick(2) == 0;
    s.width = whole ? s.layerWidth : 1 + pick(s.layerWidth);
    s.height = whole ? s.layerHeight : 1 + pick(s.layerHeight);
    s.left = whole ? 0 : pick(s.layerWidth - s.width + 1);
    s.top = whole ? 0 : pick(s.layerHeight - s.height + 1);
    // A third of the scenes read only part of the layer, as when the host grants less input
    // than was asked for.
    const bool part = pick(3) == 0;
    s.sourceShiftX = part ? pick(s.layerWidth / 2) : 0;
    s.sourceShiftY = part ? pick(s.layerHeight / 2) : 0;
    s.sourceWidth = part ? 1 + pick(s.layerWidth - s.sourceShiftX) : s.layerWidth;
    s.sourceHeight = part ? 1 + pick(s.layerHeight - s.sourceShiftY) : s.layerHeight;
    return s;
}

struct Rendered {
    std::vector<MosaicColor> table;
    std::unique_ptr<zm::World> output;
    bool finished = false;
    bool squareAxes = false;
    bool deepAxes = false;     // some column and some row of the Square tables are deep
    bool latticeAxes = false;  // the frame has u per column and v per row
    bool latticePass = false;  // and the pixel pass takes them
    int64_t spanned = 0;       // rows that recorded a stretch
    bool sparseBlend = false;  // the four-tile blend leaves out tiles of weight +0
};

// The scene's grid over its tile, reading the part of the layer the scene grants.
GridInfo SceneGrid(const Scene& s, zm::World& layer) {
    GridInfo grid = BuildGrid(s.params);
    grid.bufferLeft = s.left;
    grid.bufferTop = s.top;
    AttachSource(grid, layer, -s.left, -s.top);
    grid.sourceOffsetX += s.sourceShiftX;
    grid.sourceOffsetY += s.sourceShiftY;
    grid.sourceWidth = s.sourceWidth;
    grid.sourceHeight = s.sourceHeight;
    return grid;
}

void FillLayer(zm::World& layer, PF_PixelFormat format, std::mt19937& rng) {
    zm::WithPixel(format, [&]<class Pixel>(Pixel) { FillRandom<Pixel>(layer, rng); });
}

// The scene sampled and drawn as Smart Render draws it, with the shortcuts on or off.
// The rows whose record holds a stretch once the frame is drawn.
int64_t RowsWithSpans(const RowSpansView& view) {
    int64_t rows = 0;
    for (int32_t y = 0; y < view.height; ++y) {
        rows += view.slots[y].span.load() != ROW_SPAN_NONE ? 1 : 0;
    }
    return rows;
}

Rendered Render(zm::Host& host, const Scene& s, zm::World& layer, Shortcuts shortcuts,
                PixelShortcuts pixel = PixelShortcuts{}) {
    GridInfo grid = SceneGrid(s, layer);

    Rendered r;
    r.output = std::make_unique<zm::World>(s.width, s.height, s.format);
    LatticeAxes axes;
    PixelTables tables;
    zm::CommandScope command(host);
    // Without the shortcuts the band pass fills no arrays for the pixel pass either.
    PrepareMosaic(command.in_data(), grid, r.output->def(), r.output->format(), r.table, axes, shortcuts,
                  shortcuts == Shortcuts::On ? PixelTablesFollowUp(tables, pixel) : BandFollowUp{});
    EXPECT_EQ(
        IteratePixels(command.in_data(), grid, tables, r.output->format(), r.output->def(), r.output->def()),
        PF_Err_NONE);
    const PixelPass pass = PixelPassOf(grid, tables);
    r.finished = pass.finished8 != nullptr || pass.finished16 != nullptr || pass.finished32 != nullptr;
    r.squareAxes = pass.squareColumns != nullptr;
    auto deep = [](const SquareAxis* axes, int32_t count) {
        return std::any_of(axes, axes + count, [](const SquareAxis& a) { return a.deepOffset >= 0; });
    };
    r.deepAxes = r.squareAxes && deep(pass.squareColumns, pass.squareWidth) &&
                 deep(pass.squareRows, pass.squareHeight);
    r.latticeAxes = HasAxes(axes);
    r.latticePass = pass.latticeU != nullptr;
    r.spanned = RowsWithSpans(pass.spans);
    r.sparseBlend = pass.sparseBlend;
    return r;
}

bool SameBits(const zm::World& a, const zm::World& b) {
    const size_t bytes = static_cast<size_t>(a.width()) * zm::PixelSize(a.format());
    for (A_long y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.Row(y), b.Row(y), bytes) != 0) {
            return false;
        }
    }
    return true;
}

TEST(FastPaths, RandomScenesGiveTheSameBitsWithAndWithout) {
    zm::Host host{zm::NoModule{}, 3};
    std::mt19937 rng(2026);
    int finished = 0;
    int squareAxes = 0;
    int deepAxes = 0;
    int latticeAxes = 0;
    int latticePass = 0;
    // The first 300 scenes of any geometry; then 100 of Square turned by 0 or 180 degrees, where
    // the column and row tables and their deep offsets come in; then 100 averaged without
    // rotation, each geometry in turn, where every way of walking a band's rows is taken and
    // the frame's axes reach beyond the output into the layer.
    for (int n = 0; n < 500; ++n) {
        Scene s = RandomScene(rng);
        if (n >= 300 && n < 400) {
            s.params.geometry = GEOMETRY_SQUARE;
            s.params.rotationDeg = n % 2 == 0 ? 0.0 : 180.0;
        }
        if (n >= 400) {
            s.params.geometry = GEOMETRY_SQUARE + n % 4;
            s.params.rotationDeg = 0.0;
            s.params.sample = SAMPLE_AVERAGE;
        }
        SCOPED_TRACE(Describe(s));
        zm::World layer(s.layerWidth, s.layerHeight, s.format);
        FillLayer(layer, s.format, rng);
        const Rendered fast = Render(host, s, layer, Shortcuts::On);
        const Rendered plain = Render(host, s, layer, Shortcuts::Off);
        ASSERT_EQ(fast.table.size(), plain.table.size());
        // A refused frame has no table at all.
        EXPECT_TRUE(fast.table.empty() || std::memcmp(fast.table.data(), plain.table.data(),
                                                      fast.table.size() * sizeof(MosaicColor)) == 0);
        EXPECT_TRUE(SameBits(*fast.output, *plain.output));
        EXPECT_FALSE(plain.finished || plain.squareAxes || plain.latticeAxes || plain.latticePass);
        finished += fast.finished ? 1 : 0;
        squareAxes += fast.squareAxes ? 1 : 0;
        deepAxes += fast.deepAxes ? 1 : 0;
        latticeAxes += fast.latticeAxes ? 1 : 0;
        latticePass += fast.latticePass ? 1 : 0;
    }
    // The scenes reach the shortcuts often enough to have tried them.
    EXPECT_GT(finished, 30);
    EXPECT_GT(squareAxes, 40);
    EXPECT_GT(deepAxes, 20);
    EXPECT_GT(latticeAxes, 150);
    EXPECT_GT(latticePass, 80);
}

// The table of a scene sampled with the shortcuts on and the given walks of Average sampling, or
// with the shortcuts off.
std::vector<MosaicColor> SampledTable(zm::Host& host, const Scene& s, zm::World& layer, Shortcuts shortcuts,
                                      SamplingShortcuts sampling) {
    GridInfo grid = SceneGrid(s, layer);
    zm::World output(s.width, s.height, s.format);
    std::vector<MosaicColor> table;
    LatticeAxes axes;
    zm::CommandScope command(host);
    PrepareMosaic(command.in_data(), grid, output.def(), output.format(), table, axes, shortcuts,
                  BandFollowUp{}, sampling);
    return table;
}

// Each of Average sampling's walks that stands in for an older one, turned off alone, and all
// the shortcuts off, against all of them on: random averaged scenes of every geometry, turned
// or not, at every depth, many of them tiles of their layer reading part of it, sampled in bands
// on the host's threads, give the same table entries bit for bit.
TEST(FastPaths, EachWalkOfAverageSamplingGivesTheSameTableAsTheWayItStandsFor) {
    zm::Host host{zm::NoModule{}, 3};
    std::mt19937 rng(1999);
    SamplingShortcuts noStep;
    noStep.runsInStep = false;
    SamplingShortcuts noProof;
    noProof.provenRuns = false;
    const struct {
        const char* name;
        Shortcuts shortcuts;
        SamplingShortcuts sampling;
    } ways[] = {{"runs one by one", Shortcuts::On, noStep},
                {"runs found", Shortcuts::On, noProof},
                {"no shortcuts", Shortcuts::Off, SamplingShortcuts{}}};
    int unturned[5] = {};
    for (int n = 0; n < 600; ++n) {
        Scene s = RandomScene(rng);
        s.params.sample = SAMPLE_AVERAGE;
        s.params.geometry = GEOMETRY_SQUARE + n % 4;
        if (n % 8 < 4) {
            s.params.rotationDeg = 0.0;
        }
        SCOPED_TRACE(Describe(s));
        zm::World layer(s.layerWidth, s.layerHeight, s.format);
        FillLayer(layer, s.format, rng);
        const std::vector<MosaicColor> fast =
            SampledTable(host, s, layer, Shortcuts::On, SamplingShortcuts{});
        for (const auto& way : ways) {
            const std::vector<MosaicColor> other = SampledTable(host, s, layer, way.shortcuts, way.sampling);
            ASSERT_EQ(fast.size(), other.size()) << way.name;
            EXPECT_TRUE(fast.empty() ||
                        std::memcmp(fast.data(), other.data(), fast.size() * sizeof(MosaicColor)) == 0)
                << way.name;
        }
        unturned[s.params.geometry] += s.params.rotationDeg == 0.0 && !fast.empty() ? 1 : 0;
    }
    // Every geometry's walk without rotation had frames to sample.
    for (int g = GEOMETRY_SQUARE; g <= GEOMETRY_HEX; ++g) {
        EXPECT_GT(unturned[g], 40) << g;
    }
}

// A record that drew a frame with the arrays and then gets a frame whose table is refused (cells
// so small that the table would outgrow the frame) passes the layer through, as a fresh record
// does: nothing of the first frame's arrays is taken.
TEST(FastPaths, ARefusedFrameAfterOneWithArraysPassesTheLayerThrough) {
    zm::Host host{zm::NoModule{}, 3};
    std::mt19937 rng(7);
    zm::World layer(256, 192, PF_PixelFormat_ARGB32);
    FillRandom<PF_Pixel>(layer, rng);
    GridParams params;
    params.cellSize = 8.0;
    params.antialiasing = 1;
    auto refuse = [](GridInfo& grid) {
        grid.cellW = grid.cellH = 0.001;
        grid.invCellW = grid.invCellH = 1000.0;
    };
    auto draw = [&](GridInfo& grid, PixelTables& tables, std::vector<MosaicColor>& table, zm::World& out) {
        zm::CommandScope command(host);
        LatticeAxes axes;
        PrepareMosaic(command.in_data(), grid, out.def(), out.format(), table, axes, Shortcuts::On,
                      PixelTablesFollowUp(tables));
        EXPECT_EQ(IteratePixels(command.in_data(), grid, tables, out.format(), out.def(), out.def()),
                  PF_Err_NONE);
    };

    GridInfo reused = BuildGrid(params);
    AttachSource(reused, layer, 0, 0);
    PixelTables tables;
    std::vector<MosaicColor> table;
    zm::World first(256, 192, PF_PixelFormat_ARGB32);
    draw(reused, tables, table, first);
    ASSERT_FALSE(tables.squareColumns.empty());
    ASSERT_FALSE(tables.finished8.empty());
    refuse(reused);
    zm::World again(256, 192, PF_PixelFormat_ARGB32);
    std::vector<MosaicColor> secondTable;
    draw(reused, tables, secondTable, again);
    EXPECT_EQ(reused.cells, nullptr);

    GridInfo fresh = BuildGrid(params);
    AttachSource(fresh, layer, 0, 0);
    refuse(fresh);
    PixelTables freshTables;
    std::vector<MosaicColor> freshTable;
    zm::World expected(256, 192, PF_PixelFormat_ARGB32);
    draw(fresh, freshTables, freshTable, expected);
    EXPECT_TRUE(SameBits(again, expected));
    EXPECT_EQ(fresh.cells, nullptr);
}

// Each of the pixel pass's own shortcuts alone, and all together, against none: random scenes
// as above, half of them with tiles large enough for row stretches; each rendered with every
// shortcut, with all but the row stretches, with all but the sparse four-tile blend, and with
// none at all.
TEST(FastPaths, EachPixelShortcutGivesTheSameBitsAlone) {
    zm::Host host{zm::NoModule{}, 3};
    std::mt19937 rng(2027);
    int spannedScenes = 0;
    int spannedTurned = 0;
    int sparseScenes = 0;
    for (int n = 0; n < 400; ++n) {
        Scene s = RandomScene(rng);
        if (n % 2 == 0) {
            s.params.cellSize = std::uniform_real_distribution<double>(8.0, 60.0)(rng);
        }
        if (n % 4 == 1) {
            s.params.rotationDeg = 0.0;
        }
        SCOPED_TRACE(Describe(s));
        zm::World layer(s.layerWidth, s.layerHeight, s.format);
        FillLayer(layer, s.format, rng);
        const Rendered plain = Render(host, s, layer, Shortcuts::Off);
        const Rendered all = Render(host, s, layer, Shortcuts::On);
        const Rendered noSpans = Render(host, s, layer, Shortcuts::On, PixelShortcuts{false, true});
        const Rendered noSparse = Render(host, s, layer, Shortcuts::On, PixelShortcuts{true, false});
        EXPECT_TRUE(SameBits(*all.output, *plain.output));
        EXPECT_TRUE(SameBits(*noSpans.output, *plain.output));
        EXPECT_TRUE(SameBits(*noSparse.output, *plain.output));
        EXPECT_FALSE(plain.spanned != 0 || plain.sparseBlend);
        EXPECT_EQ(noSpans.spanned, 0);
        EXPECT_FALSE(noSparse.sparseBlend);
        EXPECT_EQ(all.sparseBlend, !all.table.empty() && s.format != PF_PixelFormat_ARGB128);
        spannedScenes += all.spanned > 0 ? 1 : 0;
        spannedTurned += all.spanned > 0 && std::fmod(s.params.rotationDeg, 90.0) != 0.0 ? 1 : 0;
        sparseScenes +=
            all.sparseBlend && s.params.antialiasing != 0 &&
                    (s.params.geometry == GEOMETRY_SQUARE || s.params.geometry == GEOMETRY_DIAMOND)
                ? 1
                : 0;
    }
    // The scenes reach both shortcuts often.
    EXPECT_GT(spannedScenes, 80);
    EXPECT_GT(spannedTurned, 30);
    EXPECT_GT(sparseScenes, 30);
}

// Pixels a host names outside the output, before the frame is drawn, get the colour they get
// without the stretches and leave every row's record as it was: the frame still draws the bits
// it draws without them.
TEST(FastPaths, PixelsOutsideTheOutputLeaveTheRowRecordsAlone) {
    zm::Host host{zm::NoModule{}, 3};
    std::mt19937 rng(11);
    zm::World layer(200, 120, PF_PixelFormat_ARGB32);
    FillRandom<PF_Pixel>(layer, rng);
    GridParams params;
    params.geometry = GEOMETRY_HEX;
    params.cellSize = 24.0;
    params.antialiasing = 1;
    auto draw = [&](PixelShortcuts shortcuts, bool strayFirst) {
        GridInfo grid = BuildGrid(params);
        AttachSource(grid, layer, 0, 0);
        auto out = std::make_unique<zm::World>(200, 120, PF_PixelFormat_ARGB32);
        zm::CommandScope command(host);
        LatticeAxes axes;
        PixelTables tables;
        std::vector<MosaicColor> table;
        PrepareMosaic(command.in_data(), grid, out->def(), out->format(), table, axes, Shortcuts::On,
                      PixelTablesFollowUp(tables, shortcuts));
        if (strayFirst) {
            EXPECT_EQ(tables.spans.view.height, 120);
            const PixelPass pass = PixelPassOf(grid, tables);
            const int32_t stray[][2] = {{-1, 5},        {-40, 5},       {5, -1},        {5, 120},
                                        {5, 500},       {199, 5},       {INT32_MAX, 5}, {INT32_MIN, 5},
                                        {5, INT32_MAX}, {5, INT32_MIN}, {65535, 7},     {65535, 5}};
            PixelPass unspanned = pass;
            unspanned.spans = RowSpansView{};
            for (const auto& p : stray) {
                PF_Pixel pixel{};
                PF_Pixel expected{};
                MosaicAt<PF_Pixel>(pass, p[0], p[1], pixel);
                MosaicAt<PF_Pixel>(unspanned, p[0], p[1], expected);
                EXPECT_EQ(std::memcmp(&pixel, &expected, sizeof pixel), 0) << p[0] << "," << p[1];
            }
        }
        EXPECT_EQ(IteratePixels(command.in_data(), grid, tables, out->format(), out->def(), out->def()),
                  PF_Err_NONE);
        return out;
    };
    const auto plain = draw(PixelShortcuts{false, true}, false);
    const auto spanned = draw(PixelShortcuts{}, true);
    EXPECT_TRUE(SameBits(*spanned, *plain));
}

}  // namespace
