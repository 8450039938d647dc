// Smart Pre-Render through the host: the output rectangle it grants, the input it asks for
// (the request grown by two tiles, the edge pixels' own and those across their edges, or the
// whole layer) and the times it asks at.
#include "render_fixture.h"

namespace {

struct PreRenderCase {
    const char* name;
    A_long width, height;  // the layer at full resolution
    int downsample;
    double cellSize;
    PF_LRect request;
    std::function<void(PF_InData&)> adjust;
    PF_ParamIndex refused;  // parameter whose checkout fails, or 0
    PF_LRect result, maxResult, input;
};

const zm::HostCall* Find(const zm::CommandRecord& record, zm::HostCallKind kind) {
    for (const zm::HostCall& call : record.calls) {
        if (call.kind == kind) return &call;
    }
    return nullptr;
}

std::string Text(const PF_LRect& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) +
           ", " + std::to_string(r.bottom) + ")";
}

TEST(SmartPreRenderTest, GrantsTheClippedRequestAndAsksForItGrownByTwoTiles) {
    const auto downsampleX = [](A_long num, A_u_long den) {
        return [=](PF_InData& in) { in.downsample_x = {num, den}; };
    };
    const std::vector<PreRenderCase> cases = {
        {"a request past every edge is clipped to the layer",
         96,
         64,
         1,
         12,
         {-10, -10, 106, 74},
         {},
         0,
         {0, 0, 96, 64},
         {0, 0, 96, 64},
         {0, 0, 96, 64}},
        // sqrt(800) x 2.4 + 2 is a little under 70.
        {"Cell Size 20 grows the request by 70",
         200,
         120,
         1,
         20,
         {100, 50, 140, 90},
         {},
         0,
         {100, 50, 140, 90},
         {0, 0, 200, 120},
         {30, 0, 200, 120}},
        // Half the cell size: sqrt(200) x 2.4 + 2 rounds up to 36.
        {"1920 x 1080 at half resolution",
         1920,
         1080,
         2,
         20,
         {400, 200, 432, 232},
         {},
         0,
         {400, 200, 432, 232},
         {0, 0, 960, 540},
         {364, 164, 468, 268}},
        // 500.5 rounds up, 1.5 too.
        {"1001 x 3 at half resolution",
         1001,
         3,
         2,
         12,
         {0, 0, 0, 0},
         {},
         0,
         {0, 0, 501, 2},
         {0, 0, 501, 2},
         {0, 0, 501, 2}},
        {"a layer that would round to nothing keeps one pixel",
         3,
         1,
         4,
         12,
         {0, 0, 0, 0},
         {},
         0,
         {0, 0, 1, 1},
         {0, 0, 1, 1},
         {0, 0, 1, 1}},
        // The grid's smallest cell, 0.001 wide and high: sqrt(2e-6) x 2.4 + 2 rounds up to 3.
        {"a zero cell size (zero downsample numerator) grows by the smallest cell's 3",
         96,
         64,
         1,
         12,
         {0, 10, 1, 20},
         downsampleX(0, 1),
         0,
         {0, 10, 1, 20},
         {0, 0, 1, 64},
         {0, 7, 1, 23}},
        {"a margin that is not a number asks for the whole layer",
         96,
         64,
         1,
         12,
         {0, 30, 1, 34},
         downsampleX(0, 0),
         0,
         {0, 30, 1, 34},
         {0, 0, 1, 64},
         {0, 0, 1, 64}},
        {"an infinite margin asks for the whole layer",
         96,
         64,
         1,
         12,
         {40, 30, 50, 34},
         downsampleX(1, 0),
         0,
         {40, 30, 50, 34},
         {0, 0, 96, 64},
         {0, 0, 96, 64}},
        {"no Cell Size asks for the whole layer",
         96,
         64,
         1,
         12,
         {40, 30, 50, 34},
         {},
         6,
         {40, 30, 50, 34},
         {0, 0, 96, 64},
         {0, 0, 96, 64}},
        {"no Cell Scale U asks for the whole layer",
         96,
         64,
         1,
         12,
         {40, 30, 50, 34},
         {},
         7,
         {40, 30, 50, 34},
         {0, 0, 96, 64},
         {0, 0, 96, 64}},
        {"no Cell Scale V asks for the whole layer",
         96,
         64,
         1,
         12,
         {40, 30, 50, 34},
         {},
         8,
         {40, 30, 50, 34},
         {0, 0, 96, 64},
         {0, 0, 96, 64}},
    };
    for (const PreRenderCase& c : cases) {
        SCOPED_TRACE(c.name);
        zm::Effect effect(ZM_MODULE_PATH, c.width, c.height, 2);
        effect.values().Set("Cell Size", zm::ParamValue{c.cellSize});
        effect.host().faults().refuseParamCheckout = c.refused;
        effect.host().faults().output = zm::Faults::Handout::Missing;  // pre-render is what counts
        const auto layer = rt::Pattern(c.width, c.height, PF_PixelFormat_ARGB32);
        zm::RenderOptions options;
        options.downsample = c.downsample;
        options.request = c.request;
        options.adjust = c.adjust;
        const zm::FrameRender render = effect.RenderFrame(*layer, options);
        ASSERT_TRUE(rt::Clean(render));
        const zm::CommandRecord& pre = render.commands.front();
        ASSERT_EQ(pre.cmd, PF_Cmd_SMART_PRE_RENDER);
        EXPECT_EQ(Text(pre.preRender.result_rect), Text(c.result));
        EXPECT_EQ(Text(pre.preRender.max_result_rect), Text(c.maxResult));
        EXPECT_FALSE(pre.preRender.solid);
        const zm::HostCall* input = Find(pre, zm::HostCallKind::CheckoutLayer);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(Text(input->rect), Text(c.input));
        EXPECT_NE(pre.preRender.pre_render_data, nullptr);
        EXPECT_EQ(pre.deleterCalls, 1);
    }
}

// Without its input the frame could only be drawn blank, and the host would keep that as the
// rendered frame: the refusal goes back to the host, whole frame or tile, and nothing is
// handed over, left checked out or drawn.
TEST(SmartPreRenderTest, ARefusedInputCheckoutIsReportedAndHandsNoDataOver) {
    zm::Effect effect(ZM_MODULE_PATH, rt::kWidth, rt::kHeight, 2);
    effect.host().faults().refuseCheckoutLayer = true;
    effect.host().faults().checkoutLayerError = PF_Err_OUT_OF_MEMORY;
    const auto layer = rt::Pattern(rt::kWidth, rt::kHeight, PF_PixelFormat_ARGB32);
    for (int tile : {0, 37}) {
        SCOPED_TRACE("tiles of " + std::to_string(tile));
        zm::RenderOptions options;
        options.tileWidth = options.tileHeight = tile;
        const zm::FrameRender render = effect.RenderFrame(*layer, options);
        EXPECT_EQ(render.err, PF_Err_OUT_OF_MEMORY);
        EXPECT_TRUE(render.Leftovers().empty()) << render.Leftovers().front();
        ASSERT_EQ(render.commands.size(), 1u);  // no Smart Render follows a failed pre-render
        const zm::CommandRecord& pre = render.commands.front();
        ASSERT_EQ(pre.cmd, PF_Cmd_SMART_PRE_RENDER);
        EXPECT_NE(Find(pre, zm::HostCallKind::CheckinParam), nullptr);
        EXPECT_EQ(pre.preRender.pre_render_data, nullptr);
        EXPECT_EQ(pre.preRender.delete_pre_render_data_func, nullptr);
        EXPECT_TRUE(rt::AllZero(*render.output));
    }
}

TEST(SmartPreRenderTest, AsksAtTheFrameTimeWithATimeStepOfAtLeastOne) {
    zm::Effect effect(ZM_MODULE_PATH, rt::kWidth, rt::kHeight, 2);
    effect.SetFrameRate(25);
    const auto layer = rt::Pattern(rt::kWidth, rt::kHeight, PF_PixelFormat_ARGB32);
    for (A_long step : {0, -3, 1, 100}) {
        SCOPED_TRACE("time_step " + std::to_string(step));
        zm::RenderOptions options;
        options.frame = 7;
        options.adjust = [step](PF_InData& in) { in.time_step = step; };
        const zm::FrameRender render = effect.RenderFrame(*layer, options);
        ASSERT_TRUE(rt::Clean(render));
        ASSERT_EQ(render.commands.size(), 2u);
        int params = 0;
        for (const zm::CommandRecord& command : render.commands) {
            for (const zm::HostCall& call : command.calls) {
                if (call.kind != zm::HostCallKind::CheckoutParam &&
                    call.kind != zm::HostCallKind::CheckoutLayer)
                    continue;
                EXPECT_EQ(call.time, 700);
                EXPECT_EQ(call.timeStep, step < 1 ? 1 : step);
                EXPECT_EQ(call.timeScale, 2500u);
                params += call.kind == zm::HostCallKind::CheckoutParam;
            }
        }
        EXPECT_EQ(params, 3 + 16);
    }
}

}  // namespace
