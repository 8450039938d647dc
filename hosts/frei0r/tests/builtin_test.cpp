// The adapter alone in a folder renders with the effect it carries exactly the bits the built
// module renders through the host emulator, on every recorded scene; an adapter told by
// ZIRVA_MOSAIC_MODULE to host the module renders them too.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Adapter.h"
#include "render_scenes.h"

namespace zm::frei0r::test {
namespace {

namespace fs = std::filesystem;

// The frame as frei0r hands it over, R, G, B, A bytes, from a world of straight 8-bit A, R, G, B.
std::vector<std::uint32_t> Rgba(const World& world) {
    std::vector<std::uint32_t> frame(static_cast<size_t>(world.width()) * world.height());
    auto* bytes = reinterpret_cast<std::uint8_t*>(frame.data());
    for (A_long y = 0; y < world.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint8_t*>(world.Row(y));
        for (A_long x = 0; x < world.width(); ++x, bytes += 4, row += 4) {
            const std::uint8_t argb[4] = {row[0], row[1], row[2], row[3]};
            bytes[0] = argb[1];
            bytes[1] = argb[2];
            bytes[2] = argb[3];
            bytes[3] = argb[0];
        }
    }
    return frame;
}

// A frei0r frame written back into a world of the host's layout, to be hashed as the module's.
std::unique_ptr<World> Argb(const std::vector<std::uint32_t>& frame, A_long width, A_long height) {
    auto world = std::make_unique<World>(width, height, PF_PixelFormat_ARGB32);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(frame.data());
    for (A_long y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint8_t*>(world->Row(y));
        for (A_long x = 0; x < width; ++x, bytes += 4, row += 4) {
            row[0] = bytes[3];
            row[1] = bytes[0];
            row[2] = bytes[1];
            row[3] = bytes[2];
        }
    }
    return world;
}

int ChoiceOf(const char* name, std::initializer_list<const char*> choices) {
    int k = 0;
    for (const char* c : choices) {
        if (std::strcmp(c, name) == 0) return k;
        ++k;
    }
    return -1;
}

// The frei0r doubles of a look, as README's table maps them: numbers over a power of ten, the
// centre in fractions of the frame.
std::vector<std::pair<std::string, double>> FreiValues(const rt::Look& look) {
    return {{"Grid Geometry", ChoiceOf(look.geometry, {"Square", "Diamond", "Triangle", "Hex"}) / 3.0},
            {"Grid Center X", look.centerX / rt::kWidth},
            {"Grid Center Y", look.centerY / rt::kHeight},
            {"Grid Anchor", ChoiceOf(look.anchor, {"Vertex", "Face"})},
            {"Grid Rotation", look.rotation / 1000},
            {"Cell Size", look.cellSize / 1000},
            {"Cell Scale U", look.scaleU / 1000},
            {"Cell Scale V", look.scaleV / 1000},
            {"Sample", ChoiceOf(look.sample, {"Average", "Center"})},
            {"Gap Width", look.gap / 100},
            {"Antialiasing", look.antialias ? 1.0 : 0.0}};
}

// A copy of the adapter alone in a folder of its own, loaded with ZIRVA_MOSAIC_MODULE as given
// (unset when empty): each copy reads the variable once, on its first use.
struct Copy {
    Copy(const std::string& name, const std::string& module)
        : dir(fs::temp_directory_path() / ("zirva-frei0r-" + name + "-" + std::to_string(getpid()))) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy_file(ZM_ADAPTER_PATH, dir / "zirva_mosaic.so");
        if (module.empty()) {
            unsetenv("ZIRVA_MOSAIC_MODULE");
        } else {
            setenv("ZIRVA_MOSAIC_MODULE", module.c_str(), 1);
        }
        adapter = std::make_unique<Adapter>((dir / "zirva_mosaic.so").string());
        ok = adapter->init() == 1;
        unsetenv("ZIRVA_MOSAIC_MODULE");
    }
    ~Copy() { fs::remove_all(dir); }
    fs::path dir;
    std::unique_ptr<Adapter> adapter;
    bool ok = false;
};

TEST(BuiltInEffectTest, RendersTheModulesBitsOnEveryRecordedScene) {
    Copy alone("alone", ""), hosting("hosting", ZM_MODULE_PATH);
    ASSERT_TRUE(alone.ok);
    ASSERT_TRUE(hosting.ok);
    const auto layer = rt::Pattern(rt::kWidth, rt::kHeight, PF_PixelFormat_ARGB32);
    const std::vector<std::uint32_t> in = Rgba(*layer);
    int recorded = 0;
    for (const rt::Scene& scene : rt::kScenes) {
        const rt::Look look = rt::LookOf(scene);
        zm::Effect effect(ZM_MODULE_PATH, rt::kWidth, rt::kHeight, 4);
        rt::SetLook(effect.values(), look);
        const zm::FrameRender render = effect.RenderFrame(*layer, zm::RenderOptions{});
        ASSERT_TRUE(rt::Clean(render)) << rt::Describe(scene);
        const uint64_t module = rt::PixelHash(*render.output);

        const auto values = FreiValues(look);
        const uint64_t builtIn = rt::PixelHash(
            *Argb(alone.adapter->Render(rt::kWidth, rt::kHeight, in, values), rt::kWidth, rt::kHeight));
        const uint64_t hosted = rt::PixelHash(
            *Argb(hosting.adapter->Render(rt::kWidth, rt::kHeight, in, values), rt::kWidth, rt::kHeight));
        EXPECT_EQ(builtIn, module) << rt::Describe(scene);
        EXPECT_EQ(hosted, module) << rt::Describe(scene);
        // However the host tiled it, an 8-bit scene's recorded hash is the whole frame's.
        if (scene.format == PF_PixelFormat_ARGB32) {
            EXPECT_EQ(builtIn, scene.hash) << rt::Describe(scene);
            ++recorded;
        }
    }
    EXPECT_GT(recorded, 10);
}

}  // namespace
}  // namespace zm::frei0r::test
