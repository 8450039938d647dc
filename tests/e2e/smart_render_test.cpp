// Smart Render through the host: where it finds the input pixels it was granted, the order in
// which it takes and gives back what it checks out, and what it does when the host refuses.
#include "render_fixture.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "emulator/Checkouts.h"

namespace {

// A host that sends Smart Render alone, with a granted input and pre-render data of the test's
// choosing. A horizontal downsample of 1/1000 shrinks the cells so far that the table is
// refused: every pixel then shows its source pixel, which tells where the source lies.
class PlacementHost {
public:
    static constexpr A_long kLayerWidth = 500, kLayerHeight = 300;

    PlacementHost()
        : effect_(ZM_MODULE_PATH, kLayerWidth, kLayerHeight, 2),
          layer_(rt::Pattern(kLayerWidth, kLayerHeight, PF_PixelFormat_ARGB32)),
          checkouts_(effect_.values(), effect_.time(), *layer_, effect_.host().injected()) {}

    const zm::World& layer() const { return *layer_; }

    // Grants the input rectangle, then renders the output rectangle with the stored one.
    zm::CommandOutcome Render(const PF_LRect& granted, const PF_LRect& output,
                              std::optional<PF_LRect> stored) {
        PF_RenderRequest grant{};
        grant.rect = granted;
        PF_CheckoutResult result{};
        checkouts_.CheckoutLayer(0, 0, &grant, 0, 1, 1, &result);
        checkouts_.SetOutputSize(output.right - output.left, output.bottom - output.top);
        stored_ = stored.value_or(PF_LRect{});
        PF_SmartRenderInput input{};
        input.output_request.rect = output;
        input.pre_render_data = stored ? &stored_ : nullptr;
        PF_SmartRenderExtra extra{&input, &checkouts_.smartRenderCallbacks};
        PF_OutData out{};
        zm::CommandOutcome outcome =
            effect_.host().Send(PF_Cmd_SMART_RENDER, out, nullptr, nullptr, &extra, [&](PF_InData& in) {
                in.width = kLayerWidth;
                in.height = kLayerHeight;
                in.downsample_x = {1, 1000};
                in.downsample_y = {1, 1};
                checkouts_.BeginCommand();
                checkouts_.Install(in);
            });
        calls_ = checkouts_.calls();
        return outcome;
    }
    const zm::World& output() { return *checkouts_.output(); }
    bool CheckedInInput() const {
        for (const zm::HostCall& call : calls_) {
            if (call.kind == zm::HostCallKind::CheckinLayerPixels) return true;
        }
        return false;
    }

private:
    zm::Effect effect_;
    std::unique_ptr<zm::World> layer_;
    zm::Checkouts checkouts_;
    PF_LRect stored_{};
    std::vector<zm::HostCall> calls_;
};

TEST(SmartRenderTest, FindsTheGrantedInputWhereTheStoredRectangleSaysItLies) {
    struct Case {
        const char* name;
        PF_LRect granted;
        std::optional<PF_LRect> stored;
        A_long usableWidth, usableHeight;  // of the source, from the stored rectangle's corner
    };
    const PF_LRect output = {120, 60, 420, 260};  // L = 120, T = 60: offsets (-20, -10)
    const Case cases[] = {
        {"the input world is the stored rectangle",
         {100, 50, 400, 250},
         PF_LRect{100, 50, 400, 250},
         300,
         200},
        {"an input world smaller than the stored rectangle",
         {100, 50, 350, 200},
         PF_LRect{100, 50, 400, 250},
         250,
         150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlacementHost host;
        const zm::CommandOutcome outcome = host.Render(c.granted, output, c.stored);
        EXPECT_EQ(outcome.err, PF_Err_NONE);
        EXPECT_TRUE(outcome.leftovers.empty());
        EXPECT_TRUE(host.CheckedInInput());
        int wrong = 0;
        for (A_long y = 0; y < host.output().height(); ++y) {
            for (A_long x = 0; x < host.output().width(); ++x) {
                // The output pixel at (x, y) lies at layer (120 + x, 60 + y); the source holds
                // the layer from (100, 50) for the usable size.
                const A_long sx = x + 20, sy = y + 10;
                const bool inSource = sx < c.usableWidth && sy < c.usableHeight;
                const PF_Pixel& got = host.output().At<PF_Pixel>(x, y);
                PF_Pixel want = inSource ? host.layer().At<PF_Pixel>(120 + x, 60 + y) : PF_Pixel{};
                if (want.alpha == 0) want = PF_Pixel{};
                wrong += std::memcmp(&got, &want, sizeof got) != 0;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// A host that sends Smart Render without the pre-render data cannot say where the input lies:
// the render reports it rather than drawing a frame without a source.
TEST(SmartRenderTest, WithoutPreRenderDataReportsDamageAndChecksNothingOut) {
    PlacementHost host;
    const zm::CommandOutcome outcome = host.Render({100, 50, 400, 250}, {120, 60, 420, 260}, std::nullopt);
    EXPECT_EQ(outcome.err, PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_TRUE(outcome.leftovers.empty());
    EXPECT_FALSE(host.CheckedInInput());
    EXPECT_TRUE(rt::AllZero(host.output()));
}

TEST(SmartRenderTest, ChecksOutInputOutputAndParametersAndGivesThemBackInOrder) {
    zm::Effect effect(ZM_MODULE_PATH, rt::kWidth, rt::kHeight, 2);
    const auto layer = rt::Pattern(rt::kWidth, rt::kHeight, PF_PixelFormat_ARGB32);
    const zm::FrameRender render = effect.RenderFrame(*layer, zm::RenderOptions{});
    ASSERT_TRUE(rt::Clean(render));
    ASSERT_EQ(render.commands.size(), 2u);
    const std::vector<zm::HostCall>& calls = render.commands[1].calls;
    ASSERT_EQ(calls.size(), 2u + 16 + 16 + 1);
    EXPECT_EQ(calls[0].kind, zm::HostCallKind::CheckoutLayerPixels);
    EXPECT_EQ(calls[1].kind, zm::HostCallKind::CheckoutOutput);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(calls[2 + i].kind, zm::HostCallKind::CheckoutParam);
        EXPECT_EQ(calls[2 + i].index, i + 1);
        EXPECT_EQ(calls[18 + i].kind, zm::HostCallKind::CheckinParam);
        EXPECT_EQ(calls[18 + i].index, i + 1);
    }
    EXPECT_EQ(calls[34].kind, zm::HostCallKind::CheckinLayerPixels);
}

enum class Drawn { Same, Nothing, Differs };

struct FaultCase {
    const char* name;
    std::function<void(zm::Faults&)> fault;
    PF_PixelFormat format;
    PF_Err err;
    Drawn drawn;
    bool paramsCheckedOut;  // Smart Render got as far as the parameters
    bool inputCheckedIn;
};

std::vector<zm::HostCallKind> Kinds(const zm::CommandRecord& record) {
    std::vector<zm::HostCallKind> kinds;
    for (const zm::HostCall& call : record.calls) kinds.push_back(call.kind);
    return kinds;
}

bool Has(const zm::CommandRecord& record, zm::HostCallKind kind) {
    const auto kinds = Kinds(record);
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

TEST(SmartRenderTest, HostFaultsGiveTheirResultAndLeaveNothingCheckedOut) {
    using H = zm::Faults::Handout;
    const PF_PixelFormat b8 = PF_PixelFormat_ARGB32, b16 = PF_PixelFormat_ARGB64;
    const std::vector<FaultCase> cases = {
        {"no Grid Geometry: its error, nothing built", [](zm::Faults& f) { f.refuseParamCheckout = 2; }, b8,
         PF_Err_INVALID_INDEX, Drawn::Nothing, true, true},
        {"no Antialiasing: its error, nothing built", [](zm::Faults& f) { f.refuseParamCheckout = 15; }, b8,
         PF_Err_INVALID_INDEX, Drawn::Nothing, true, true},
        {"no group start, which nothing reads", [](zm::Faults& f) { f.refuseParamCheckout = 1; }, b8,
         PF_Err_NONE, Drawn::Same, true, true},
        {"no last group end, which nothing reads", [](zm::Faults& f) { f.refuseParamCheckout = 16; }, b16,
         PF_Err_NONE, Drawn::Same, true, true},
        {"layer pixels refused: their error, nothing else checked out",
         [](zm::Faults& f) {
             f.layerPixels = H::Refused;
             f.layerPixelsError = PF_Err_OUT_OF_MEMORY;
         },
         b8, PF_Err_OUT_OF_MEMORY, Drawn::Nothing, false, false},
        {"an empty rectangle granted: no source pixels",
         [](zm::Faults& f) { f.grant = zm::Faults::Grant::Empty; }, b16, PF_Err_NONE, Drawn::Nothing, true,
         true},
        {"a smaller rectangle granted: the edge tiles lose pixels",
         [](zm::Faults& f) {
             f.grant = zm::Faults::Grant::Smaller;
             f.grantInset = 5;
         },
         b8, PF_Err_NONE, Drawn::Differs, true, true},
        {"a shifted rectangle granted: clipped to the layer, the pixels where it lies",
         [](zm::Faults& f) {
             f.grant = zm::Faults::Grant::Shifted;
             f.grantShiftX = 7;
             f.grantShiftY = -3;
         },
         b8, PF_Err_NONE, Drawn::Differs, true, true},
        {"layer pixels without a world", [](zm::Faults& f) { f.layerPixels = H::Missing; }, b16, PF_Err_NONE,
         Drawn::Nothing, true, true},
        {"output refused", [](zm::Faults& f) { f.output = H::Refused; }, b8, PF_Interrupt_CANCEL,
         Drawn::Nothing, false, true},
        {"output without a world", [](zm::Faults& f) { f.output = H::Missing; }, b8, PF_Err_NONE,
         Drawn::Nothing, false, true},
        {"no 8-bit iteration suite", [](zm::Faults& f) { f.missingSuites = {kPFIterate8Suite}; }, b8,
         PF_Err_BAD_CALLBACK_PARAM, Drawn::Nothing, true, true},
        {"no 16-bit iteration suite", [](zm::Faults& f) { f.missingSuites = {kPFIterate16Suite}; }, b16,
         PF_Err_BAD_CALLBACK_PARAM, Drawn::Nothing, true, true},
        {"iterate_generic fails half-way: the bands run again", [](zm::Faults& f) { f.genericFailAfter = 3; },
         b16, PF_Err_NONE, Drawn::Same, true, true},
        {"iterate interrupted", [](zm::Faults& f) { f.interruptAfterRows = 0; }, b8, PF_Interrupt_CANCEL,
         Drawn::Nothing, true, true},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        zm::Effect effect(ZM_MODULE_PATH, rt::kWidth, rt::kHeight, 3);
        rt::SetLook(effect.values(), rt::Looks()[2]);
        const auto layer = rt::Pattern(rt::kWidth, rt::kHeight, c.format);
        const zm::FrameRender reference = effect.RenderFrame(*layer, zm::RenderOptions{});
        ASSERT_TRUE(rt::Clean(reference));
        c.fault(effect.host().faults());
        const zm::FrameRender render = effect.RenderFrame(*layer, zm::RenderOptions{});
        EXPECT_EQ(render.err, c.err);
        EXPECT_TRUE(render.Leftovers().empty()) << render.Leftovers().front();
        ASSERT_EQ(render.commands.size(), 2u);
        EXPECT_EQ(render.commands[0].deleterCalls, 1);
        const zm::CommandRecord& smart = render.commands[1];
        EXPECT_EQ(Has(smart, zm::HostCallKind::CheckoutParam), c.paramsCheckedOut);
        EXPECT_EQ(Has(smart, zm::HostCallKind::CheckinLayerPixels), c.inputCheckedIn);
        if (c.drawn == Drawn::Same) {
            EXPECT_TRUE(rt::SameAsPart(*render.output, *reference.output));
        } else if (c.drawn == Drawn::Differs) {
            EXPECT_FALSE(rt::SameAsPart(*render.output, *reference.output));
            EXPECT_FALSE(rt::AllZero(*render.output));
        } else {
            EXPECT_TRUE(rt::AllZero(*render.output));
        }
    }
}

TEST(SmartRenderTest, ClassicRenderFaultsGiveTheirResult) {
    const std::vector<FaultCase> cases = {
        {"no 8-bit iteration suite", [](zm::Faults& f) { f.missingSuites = {kPFIterate8Suite}; },
         PF_PixelFormat_ARGB32, PF_Err_BAD_CALLBACK_PARAM, Drawn::Nothing, false, false},
        {"no float iteration suite", [](zm::Faults& f) { f.missingSuites = {kPFIterateFloatSuite}; },
         PF_PixelFormat_ARGB128, PF_Err_BAD_CALLBACK_PARAM, Drawn::Nothing, false, false},
        {"iterate_generic fails at once: the bands run again", [](zm::Faults& f) { f.genericFailAfter = 0; },
         PF_PixelFormat_ARGB128, PF_Err_NONE, Drawn::Same, false, false},
        {"iterate interrupted", [](zm::Faults& f) { f.interruptAfterRows = 0; }, PF_PixelFormat_ARGB32,
         PF_Interrupt_CANCEL, Drawn::Nothing, false, false},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        zm::Effect effect(ZM_MODULE_PATH, rt::kWidth, rt::kHeight, 3);
        rt::SetLook(effect.values(), rt::Looks()[7]);
        const auto layer = rt::Pattern(rt::kWidth, rt::kHeight, c.format);
        zm::RenderOptions classic;
        classic.path = zm::RenderPath::Classic;
        const zm::FrameRender reference = effect.RenderFrame(*layer, classic);
        ASSERT_TRUE(rt::Clean(reference));
        c.fault(effect.host().faults());
        const zm::FrameRender render = effect.RenderFrame(*layer, classic);
        EXPECT_EQ(render.err, c.err);
        EXPECT_TRUE(render.Leftovers().empty()) << render.Leftovers().front();
        if (c.drawn == Drawn::Same) {
            EXPECT_TRUE(rt::SameAsPart(*render.output, *reference.output));
        } else {
            EXPECT_TRUE(rt::AllZero(*render.output));
        }
    }
}

}  // namespace
