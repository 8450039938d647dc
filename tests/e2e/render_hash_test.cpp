// Every output bit of a fixed set of scenes, rendered through the built module, against the
// hash recorded for it: a speed-up that changes a single bit of any scene fails here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#include "render_scenes.h"

namespace {

using rt::kScenes;
using rt::Scene;

TEST(RenderHash, EveryRecordedSceneRendersTheSameBits) {
    for (const Scene& scene : kScenes) {
        auto layer = rt::Pattern(rt::kWidth, rt::kHeight, scene.format);
        if (scene.specials) rt::AddSpecialValues(*layer);
        zm::Effect effect(ZM_MODULE_PATH, rt::kWidth, rt::kHeight, 4);
        rt::SetLook(effect.values(), rt::LookOf(scene));
        zm::RenderOptions options;
        options.path = scene.path;
        options.tileWidth = scene.tile;
        options.tileHeight = scene.tile > 0 ? scene.tile - 8 : 0;
        const zm::FrameRender render = effect.RenderFrame(*layer, options);
        ASSERT_TRUE(rt::Clean(render)) << rt::Describe(scene);
        const uint64_t hash = rt::PixelHash(*render.output);
        char row[64];
        std::snprintf(row, sizeof row, "0x%016llxull", static_cast<unsigned long long>(hash));
        EXPECT_EQ(hash, scene.hash) << rt::Describe(scene) << ": the render gives " << row;
    }
}

}  // namespace
