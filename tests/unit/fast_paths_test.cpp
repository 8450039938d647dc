// The shortcuts of the band and the per-pixel code against the way round them: random scenes,
// each a tile of a larger layer as Smart Render sees it, rendered with fastPaths on and off,
// must give the same table entries and the same output bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "emulator/CommandScope.h"
#include "emulator/Host.h"
#include "emulator/World.h"
#include "grid/PopupValues.h"
#include "output/IteratePixels.h"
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
};

std::string Describe(const Scene& s) {
    const GridParams& p = s.params;
    return "geometry " + std::to_string(p.geometry) + " rot " + std::to_string(p.rotationDeg) + " cell " +
           std::to_string(p.cellSize) + " scale " + std::to_string(p.scaleU) + "/" +
           std::to_string(p.scaleV) + " gap " + std::to_string(p.gapWidth) + " aa " +
           std::to_string(p.antialiasing) + " sample " + std::to_string(p.sample) + " format " +
           std::to_string(s.format) + " tile " + std::to_string(s.left) + "," + std::to_string(s.top) + " " +
           std::to_string(s.width) + "x" + std::to_string(s.height) + " of " + std::to_string(s.layerWidth) +
           "x" + std::to_string(s.layerHeight);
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
    return s;
}

struct Rendered {
    std::vector<MosaicColor> table;
    std::unique_ptr<zm::World> output;
    bool finished = false;
    bool squareAxes = false;
    bool latticeAxes = false;
};

// The scene sampled and drawn as Smart Render draws it, with the shortcuts on or off.
Rendered Render(zm::Host& host, const Scene& s, zm::World& layer, int32_t fastPaths) {
    GridInfo grid = BuildGrid(s.params);
    grid.bufferLeft = s.left;
    grid.bufferTop = s.top;
    AttachSource(grid, layer, -s.left, -s.top);
    grid.fastPaths = fastPaths;

    Rendered r;
    r.output = std::make_unique<zm::World>(s.width, s.height, s.format);
    PixelTables tables;
    zm::CommandScope command(host);
    PrepareMosaic(command.in_data(), grid, r.output->def(), r.table);
    EXPECT_EQ(IteratePixels(command.in_data(), grid, tables, r.output->def(), r.output->def()), PF_Err_NONE);
    r.finished = grid.finished8 != nullptr || grid.finished16 != nullptr || grid.finished32 != nullptr;
    r.squareAxes = grid.squareColumns != nullptr;
    r.latticeAxes = grid.latticeU != nullptr;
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
    int latticeAxes = 0;
    for (int n = 0; n < 300; ++n) {
        const Scene s = RandomScene(rng);
        SCOPED_TRACE(Describe(s));
        zm::World layer(s.layerWidth, s.layerHeight, s.format);
        switch (s.format) {
            case PF_PixelFormat_ARGB64: FillRandom<PF_Pixel16>(layer, rng); break;
            case PF_PixelFormat_ARGB128: FillRandom<PF_PixelFloat>(layer, rng); break;
            default: FillRandom<PF_Pixel>(layer, rng); break;
        }
        const Rendered fast = Render(host, s, layer, 1);
        const Rendered plain = Render(host, s, layer, 0);
        ASSERT_EQ(fast.table.size(), plain.table.size());
        // A refused frame has no table at all.
        EXPECT_TRUE(fast.table.empty() || std::memcmp(fast.table.data(), plain.table.data(),
                                                      fast.table.size() * sizeof(MosaicColor)) == 0);
        EXPECT_TRUE(SameBits(*fast.output, *plain.output));
        EXPECT_FALSE(plain.finished || plain.squareAxes || plain.latticeAxes);
        finished += fast.finished ? 1 : 0;
        squareAxes += fast.squareAxes ? 1 : 0;
        latticeAxes += fast.latticeAxes ? 1 : 0;
    }
    // The scenes reach the shortcuts often enough to have tried them.
    EXPECT_GT(finished, 30);
    EXPECT_GT(squareAxes, 5);
    EXPECT_GT(latticeAxes, 15);
}

}  // namespace
