// A frame cut into tiles through the SmartFX path gives the whole frame bit for bit, and so
// does the classic render, on scenes where the corner of a tile's buffer could tip a decision:
// cells so small that the tile colour table is near its limit, Center samples that fall on
// pixel boundaries at the rotations people use, Average pixels on tile edges, stretched cells,
// gaps, and reduced resolution.
#include "render_fixture.h"

#include <algorithm>
#include <map>

namespace {

constexpr A_long kLayerWidth = 256;
constexpr A_long kLayerHeight = 150;
constexpr PF_PixelFormat k8 = PF_PixelFormat_ARGB32;
constexpr PF_PixelFormat k16 = PF_PixelFormat_ARGB64;
constexpr PF_PixelFormat k32 = PF_PixelFormat_ARGB128;

struct TiledScene {
    const char* name;
    rt::Look look;
    PF_PixelFormat format;
    int downsample;
    bool passesThrough;  // the whole frame's table is refused, so the layer shows unchanged
};

// Grid Center is in full-resolution layer pixels; 128, 75 is a whole pixel at every
// resolution used here, 128.5, 75.5 a half pixel at full resolution.
const TiledScene kScenes[] = {
    // Cells of one to three pixels, just refused and just accepted as a whole frame; the
    // accepted ones take Center samples on pixel boundaries too.
    {"triangle cells of 1 to 3 px at half resolution, refused",
     {.geometry = "Triangle",
      .rotation = -435.8,
      .cellSize = 2,
      .scaleU = 269.2,
      .scaleV = 113.2,
      .gap = 0.1},
     k16,
     2,
     true},
    {"square cells of 0.6 px, refused",
     {.geometry = "Square", .cellSize = 2, .scaleU = 30, .scaleV = 30, .gap = 0.1},
     k8,
     1,
     true},
    {"square cells of 1.2 x 2 px, accepted",
     {.geometry = "Square",
      .rotation = 90,
      .cellSize = 2,
      .scaleU = 60,
      .scaleV = 100,
      .sample = "Center",
      .centerX = 128,
      .centerY = 75},
     k8,
     1,
     false},
    {"diamond cells of 1 to 1.5 px at half resolution, refused",
     {.geometry = "Diamond", .rotation = 30, .cellSize = 3, .scaleU = 60, .scaleV = 100},
     k32,
     2,
     true},
    {"hex cells of 1.5 x 3 px at quarter resolution, accepted",
     {.geometry = "Hex",
      .rotation = 180,
      .cellSize = 12,
      .scaleU = 50,
      .scaleV = 100,
      .sample = "Center",
      .centerX = 128,
      .centerY = 75},
     k16,
     4,
     false},
    {"hex cells of 0.75 px at quarter resolution, refused",
     {.geometry = "Hex", .cellSize = 3, .gap = 0.5},
     k8,
     4,
     true},

    // Flat cells: a pixel in the middle of its tile is near both of its long edges, and the
    // tile across both lies a whole cell to the side, its far end more than a tile away.
    {"diamond cells of 36 x 0.9 px, antialiased",
     {.geometry = "Diamond", .cellSize = 9, .scaleU = 400, .scaleV = 10, .centerX = 100, .centerY = 60},
     k32,
     1,
     false},

    // Center sampling with the grid centre on a whole or a half pixel and whole cell sizes.
    {"square center, rotation 90",
     {.geometry = "Square",
      .rotation = 90,
      .cellSize = 10,
      .sample = "Center",
      .antialias = false,
      .centerX = 128,
      .centerY = 75},
     k8,
     1,
     false},
    {"square center, rotation 180, half pixel",
     {.geometry = "Square",
      .rotation = 180,
      .cellSize = 7,
      .gap = 1,
      .sample = "Center",
      .centerX = 128.5,
      .centerY = 75.5},
     k16,
     1,
     false},
    {"square center, rotation 270 at half resolution",
     {.geometry = "Square",
      .rotation = 270,
      .cellSize = 12,
      .sample = "Center",
      .centerX = 128,
      .centerY = 75},
     k32,
     2,
     false},
    {"square center, rotation -90, stretched",
     {.geometry = "Square",
      .rotation = -90,
      .cellSize = 8,
      .scaleU = 150,
      .scaleV = 50,
      .sample = "Center",
      .centerX = 128,
      .centerY = 75},
     k8,
     1,
     false},
    {"diamond center, rotation 60",
     {.geometry = "Diamond",
      .rotation = 60,
      .cellSize = 12,
      .sample = "Center",
      .antialias = false,
      .centerX = 128,
      .centerY = 75},
     k16,
     1,
     false},
    {"diamond center, rotation 90, half pixel",
     {.geometry = "Diamond",
      .rotation = 90,
      .cellSize = 7,
      .gap = 1.2,
      .sample = "Center",
      .centerX = 128.5,
      .centerY = 75.5},
     k32,
     1,
     false},
    {"diamond center, rotation 180 at quarter resolution",
     {.geometry = "Diamond",
      .rotation = 180,
      .cellSize = 20,
      .sample = "Center",
      .centerX = 128,
      .centerY = 75},
     k8,
     4,
     false},
    {"diamond center, rotation 270, face anchor",
     {.geometry = "Diamond",
      .rotation = 270,
      .cellSize = 10,
      .sample = "Center",
      .centerX = 128,
      .centerY = 75,
      .anchor = "Face"},
     k8,
     1,
     false},
    {"triangle center, rotation 0",
     {.geometry = "Triangle", .cellSize = 10, .sample = "Center", .centerX = 128, .centerY = 75},
     k8,
     1,
     false},
    {"triangle center, rotation 60, half pixel",
     {.geometry = "Triangle",
      .rotation = 60,
      .cellSize = 7,
      .gap = 1.2,
      .sample = "Center",
      .antialias = false,
      .centerX = 128.5,
      .centerY = 75.5},
     k16,
     1,
     false},
    {"triangle center, rotation -90 at half resolution",
     {.geometry = "Triangle",
      .rotation = -90,
      .cellSize = 10,
      .sample = "Center",
      .centerX = 128,
      .centerY = 75},
     k32,
     2,
     false},
    {"triangle center, rotation 270, stretched",
     {.geometry = "Triangle",
      .rotation = 270,
      .cellSize = 8,
      .scaleU = 130,
      .scaleV = 80,
      .sample = "Center",
      .centerX = 128,
      .centerY = 75},
     k8,
     1,
     false},
    {"hex center, rotation 60",
     {.geometry = "Hex",
      .rotation = 60,
      .cellSize = 10,
      .gap = 1.2,
      .sample = "Center",
      .antialias = false,
      .centerX = 128,
      .centerY = 75},
     k8,
     1,
     false},
    {"hex center, rotation 90, half pixel",
     {.geometry = "Hex",
      .rotation = 90,
      .cellSize = 7,
      .sample = "Center",
      .centerX = 128.5,
      .centerY = 75.5},
     k16,
     1,
     false},
    {"hex center, rotation 180, vertex anchor stretched tall",
     {.geometry = "Hex",
      .rotation = 180,
      .cellSize = 6,
      .scaleU = 80,
      .scaleV = 200,
      .gap = 0.8,
      .sample = "Center",
      .centerX = 128,
      .centerY = 75},
     k32,
     1,
     false},
    {"hex center, rotation -90 at half resolution",
     {.geometry = "Hex",
      .rotation = -90,
      .cellSize = 12,
      .sample = "Center",
      .centerX = 128,
      .centerY = 75,
      .anchor = "Face"},
     k8,
     2,
     false},

    // Average sampling where a pixel centre lies on a tile edge to within rounding.
    {"hex average, rotation 60, half pixel",
     {.geometry = "Hex", .rotation = 60, .cellSize = 10, .centerX = 128.5, .centerY = 75.5},
     k16,
     1,
     false},
    {"hex average, rotation 45 at half resolution",
     {.geometry = "Hex", .rotation = 45, .cellSize = 16, .centerX = 128.5, .centerY = 75.5},
     k32,
     2,
     false},
};

bool Transparent(const zm::World& world, A_long x, A_long y) {
    const auto c = rt::Channels(world, x, y);
    return c[0] == 0 && c[1] == 0 && c[2] == 0 && c[3] == 0;
}

// Every pixel is the layer's, or transparent black where the layer is fully transparent.
bool ShowsLayer(const zm::World& output, const zm::World& layer) {
    for (A_long y = 0; y < layer.height(); ++y) {
        for (A_long x = 0; x < layer.width(); ++x) {
            const bool hidden = rt::Channels(layer, x, y)[0] == 0;
            if (!(hidden ? Transparent(output, x, y) : rt::SamePixel(output, x, y, layer, x, y)))
                return false;
        }
    }
    return true;
}

TEST(TiledRenderTest, UnevenTilesGiveTheWholeFrameBitForBit) {
    zm::Effect effect(ZM_MODULE_PATH, kLayerWidth, kLayerHeight, 4);
    std::map<PF_PixelFormat, std::unique_ptr<zm::World>> layers;
    for (PF_PixelFormat format : rt::kFormats)
        layers[format] = rt::Pattern(kLayerWidth, kLayerHeight, format, 11);
    for (const TiledScene& scene : kScenes) {
        SCOPED_TRACE(std::string(scene.name) + ", " + rt::FormatName(scene.format));
        const zm::World& layer = *layers[scene.format];
        rt::SetLook(effect.values(), scene.look);
        zm::RenderOptions options;
        options.downsample = scene.downsample;
        const zm::FrameRender whole = effect.RenderFrame(layer, options);
        ASSERT_TRUE(rt::Clean(whole));
        EXPECT_EQ(ShowsLayer(*whole.output, *zm::Downsample(layer, scene.downsample)), scene.passesThrough);

        zm::RenderOptions classic = options;
        classic.path = zm::RenderPath::Classic;
        const zm::FrameRender classicWhole = effect.RenderFrame(layer, classic);
        ASSERT_TRUE(rt::Clean(classicWhole));
        EXPECT_TRUE(rt::SameAsPart(*classicWhole.output, *whole.output)) << "classic render";

        for (const auto& [width, height] : {std::pair{37, 23}, std::pair{64, 64}}) {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + " tiles");
            zm::RenderOptions tiled = options;
            tiled.tileWidth = width;
            tiled.tileHeight = height;
            const zm::FrameRender tiles = effect.RenderFrame(layer, tiled);
            ASSERT_TRUE(rt::Clean(tiles));
            EXPECT_TRUE(rt::SameAsPart(*tiles.output, *whole.output));

            // The classic render of each tile's rectangle, its first pixel at the output origin.
            const A_long right = whole.output->width(), bottom = whole.output->height();
            for (A_long top = 0; top < bottom; top += height) {
                for (A_long left = 0; left < right; left += width) {
                    zm::RenderOptions cut = classic;
                    cut.buffer =
                        PF_LRect{left, top, std::min(left + width, right), std::min(top + height, bottom)};
                    const zm::FrameRender part = effect.RenderFrame(layer, cut);
                    ASSERT_TRUE(rt::Clean(part));
                    EXPECT_TRUE(rt::SameAsPart(*part.output, *whole.output, left, top))
                        << "classic buffer at " << left << "," << top;
                }
            }
        }
    }
}

}  // namespace
