// The host serves an effect only what its Global Setup declares: SmartFX, 16-bit and float
// worlds, several frames at once. Stand-in effects that copy their input, built to declare
// less than ours, show what the host then does instead.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "emulator/PixelFormat.h"
#include "emulator/Render.h"
#include "render_fixture.h"

namespace {

std::string Declaring(const std::string& variant) {
    return std::string(ZM_DECLARING_DIR) + "/zm_declaring_" + variant + ".so";
}

// The steps of a channel from 0 to full; float channels have none.
double StepsOf(PF_PixelFormat format) {
    return zm::WithPixel(format, []<class Pixel>(Pixel) {
        return std::is_floating_point_v<decltype(Pixel::alpha)> ? 0.0 : zm::PixelTraits<Pixel>::maxChannel;
    });
}

struct GateCase {
    const char* variant;
    PF_PixelFormat layer;
    bool smart;                 // SmartFX commands rather than the classic Render
    PF_PixelFormat renderedAt;  // the depth the effect is handed
};

class DeclaredFlagsTest : public ::testing::TestWithParam<GateCase> {};

TEST_P(DeclaredFlagsTest, ServesOnlyWhatGlobalSetupDeclares) {
    const GateCase& c = GetParam();
    zm::Effect effect(Declaring(c.variant), 24, 16, 4);
    const auto layer = rt::Pattern(24, 16, c.layer);
    const zm::FrameRender render = effect.RenderFrame(*layer, {});
    ASSERT_TRUE(rt::Clean(render));
    for (const zm::CommandRecord& command : render.commands) {
        EXPECT_EQ(command.cmd == PF_Cmd_SMART_PRE_RENDER || command.cmd == PF_Cmd_SMART_RENDER, c.smart)
            << "command " << command.cmd;
    }
    ASSERT_EQ(render.output->format(), c.layer) << "the host hands back the project's depth";
    if (c.renderedAt == c.layer) {
        EXPECT_TRUE(rt::SameAsPart(*render.output, *layer));
        return;
    }
    // Rendered at a shallower depth: every channel lies on a step of that depth (as nearly as
    // the layer's depth can hold it), within half a step of the layer's own value clamped to a
    // full channel.
    const double steps = StepsOf(c.renderedAt);
    const double onStep = c.layer == PF_PixelFormat_ARGB128 ? 1e-3 : 0.5 * steps / StepsOf(c.layer) + 1e-9;
    for (A_long y = 0; y < layer->height(); ++y) {
        for (A_long x = 0; x < layer->width(); ++x) {
            const auto in = rt::Channels(*layer, x, y), out = rt::Channels(*render.output, x, y);
            for (int i = 0; i < 4; ++i) {
                const double clamped = std::isnan(in[i]) ? 0.0 : std::fmin(std::fmax(in[i], 0.0), 1.0);
                const double step = out[i] * steps;
                ASSERT_NEAR(step, std::round(step), onStep) << x << "," << y << " channel " << i;
                ASSERT_LE(std::fabs(out[i] - clamped), 0.5 / steps + onStep / steps)
                    << x << "," << y << " channel " << i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Gates, DeclaredFlagsTest,
    ::testing::Values(GateCase{"all", PF_PixelFormat_ARGB32, true, PF_PixelFormat_ARGB32},
                      GateCase{"all", PF_PixelFormat_ARGB64, true, PF_PixelFormat_ARGB64},
                      GateCase{"all", PF_PixelFormat_ARGB128, true, PF_PixelFormat_ARGB128},
                      GateCase{"none", PF_PixelFormat_ARGB64, false, PF_PixelFormat_ARGB32},
                      GateCase{"none", PF_PixelFormat_ARGB128, false, PF_PixelFormat_ARGB32},
                      GateCase{"deep", PF_PixelFormat_ARGB64, false, PF_PixelFormat_ARGB64},
                      GateCase{"deep", PF_PixelFormat_ARGB128, false, PF_PixelFormat_ARGB64}),
    [](const auto& info) {
        return std::string(info.param.variant) + "_" +
               std::to_string(zm::WithPixel(info.param.layer,
                                            []<class Pixel>(Pixel) { return zm::PixelTraits<Pixel>::bits; }));
    });

TEST(DeclaredFlags, SmartFXAskedOfAnEffectWithoutItIsRefused) {
    zm::Effect effect(Declaring("none"), 8, 8, 2);
    const auto layer = rt::Pattern(8, 8, PF_PixelFormat_ARGB32);
    zm::RenderOptions smart;
    smart.path = zm::RenderPath::Smart;
    EXPECT_THROW(effect.RenderFrame(*layer, smart), std::invalid_argument);
    zm::RenderOptions classic;
    classic.path = zm::RenderPath::Classic;
    EXPECT_TRUE(rt::Clean(effect.RenderFrame(*layer, classic)));
}

// The stand-in that does not declare threaded rendering fails a render that overlaps another;
// the host renders its frames one after the other however many it is given at once.
TEST(DeclaredFlags, FramesOfAnEffectWithoutThreadedRenderingRenderOneAfterTheOther) {
    zm::Effect effect(Declaring("none"), 8, 8, 4);
    const auto layer = rt::Pattern(8, 8, PF_PixelFormat_ARGB32);
    const std::vector<zm::RenderOptions> frames(8);
    for (const zm::FrameRender& render : effect.RenderFrames(*layer, frames)) EXPECT_TRUE(rt::Clean(render));
}

}  // namespace
