// Several frames rendered at once on several threads, as a host that honours the effect's
// threaded-rendering flag does: each must be the frame rendered alone.
#include "render_fixture.h"

namespace {

TEST(ThreadedRenderTest, FramesRenderedAtOnceEqualFramesRenderedAlone) {
    zm::Effect effect(ZM_MODULE_PATH, rt::kWidth, rt::kHeight, 4);
    rt::SetLook(effect.values(), rt::Looks()[5]);
    // The keys make cell size and rotation change over the eight frames, and the geometry has a
    // key at frame 4. A thread that used another frame's values would then draw a visibly
    // different picture.
    effect.values().SetKey("Cell Size", 0, "6");
    effect.values().SetKey("Cell Size", 7, "20");
    effect.values().SetKey("Grid Rotation", 0, "0");
    effect.values().SetKey("Grid Rotation", 7, "90");
    effect.values().SetKey("Grid Geometry", 4, "Diamond");
    const auto layer = rt::Pattern(rt::kWidth, rt::kHeight, PF_PixelFormat_ARGB64);
    std::vector<zm::RenderOptions> frames;
    // Frames 0, 3 and 6 are whole smart renders, 1, 4 and 7 use 32-pixel tiles, and 2 and 5 are
    // classic, with 5 at half resolution. Different paths thus overlap in time.
    for (int i = 0; i < 8; ++i) {
        zm::RenderOptions options;
        options.frame = i;
        options.path = i % 3 == 2 ? zm::RenderPath::Classic : zm::RenderPath::Smart;
        if (i % 3 == 1) options.tileWidth = options.tileHeight = 32;
        options.downsample = i == 5 ? 2 : 1;
        frames.push_back(options);
    }
    const std::vector<zm::FrameRender> together = effect.RenderFrames(*layer, frames);
    ASSERT_EQ(together.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const zm::FrameRender alone = effect.RenderFrame(*layer, frames[i]);
        ASSERT_TRUE(rt::Clean(together[i]));
        ASSERT_TRUE(rt::Clean(alone));
        EXPECT_TRUE(rt::SameAsPart(*together[i].output, *alone.output));
        // Without this, an effect that ignored time and drew frame 0 throughout could pass.
        if (i > 0) {
            EXPECT_FALSE(rt::SameAsPart(*together[i].output, *together[0].output)) << "frames differ";
        }
    }
}

}  // namespace
