// The render commands when the heap runs out: every allocation of the module in turn fails
// from some point on, and each command answers as it says it does, draws nothing when it
// fails, and leaves nothing checked out, acquired or allocated; and each of the host's in turn,
// which its callbacks answer with an error.
#include <optional>

#include "e2e/render_fixture.h"

#include "FailingNew.h"

namespace {

class AllocationFailureTest : public ::testing::Test {
protected:
    void SetUp() override { rt::SetLook(effect.values(), rt::Looks()[6]); }
    void TearDown() override { alloc_test::AllowAllAllocations(); }

    const void* module() { return reinterpret_cast<const void*>(effect.host().module().main()); }

    // Renders with the module's allocations failing after `allowed` more (or with host set, the
    // host's one allocation after them), from the command numbered `command` (1 for the first)
    // of the frame on.
    zm::FrameRender RenderFailing(const zm::RenderOptions& base, int command, long allowed,
                                  bool host = false) {
        int sent = 0;
        zm::RenderOptions options = base;
        options.adjust = [&, command, allowed, host](PF_InData&) {
            ++sent;
            if (sent == command && host) alloc_test::FailOneHostAllocationAfter(allowed);
            if (sent == command && !host) alloc_test::FailModuleAllocationsAfter(module(), allowed);
            if (sent == command + 1) alloc_test::AllowAllAllocations();
        };
        zm::FrameRender render = effect.RenderFrame(*layer, options);
        alloc_test::AllowAllAllocations();
        return render;
    }

    // Fails every allocation of the command in turn until it succeeds; each failure must give
    // the error, and the success the reference frame.
    void SweepCommand(const zm::RenderOptions& options, int command, PF_Err failure) {
        const zm::FrameRender reference = effect.RenderFrame(*layer, options);
        ASSERT_TRUE(rt::Clean(reference));
        int failures = 0;
        for (long allowed = 0; allowed < 500; ++allowed) {
            SCOPED_TRACE("allocations allowed: " + std::to_string(allowed));
            const zm::FrameRender render = RenderFailing(options, command, allowed);
            const long refused = alloc_test::RefusedAllocations();
            EXPECT_TRUE(render.Leftovers().empty()) << render.Leftovers().front();
            if (render.err == PF_Err_NONE) {
                EXPECT_TRUE(rt::SameAsPart(*render.output, *reference.output));
                if (refused == 0) break;
                continue;  // a band that could not allocate is sampled again on the command's thread
            }
            ++failures;
            EXPECT_GT(refused, 0);
            EXPECT_EQ(render.err, failure);
            EXPECT_TRUE(rt::AllZero(*render.output));
        }
        // The grid record and the table at least; and finally a frame with nothing refused.
        EXPECT_GE(failures, 2);
        EXPECT_EQ(alloc_test::RefusedAllocations(), 0);
    }

    zm::Effect effect{ZM_MODULE_PATH, rt::kWidth, rt::kHeight, 3};
    std::unique_ptr<zm::World> layer = rt::Pattern(rt::kWidth, rt::kHeight, PF_PixelFormat_ARGB32);
};

TEST_F(AllocationFailureTest, SmartRenderAnswersEveryFailedAllocationWith512) {
    SweepCommand(zm::RenderOptions{}, 2, PF_Err_INTERNAL_STRUCT_DAMAGED);
}

TEST_F(AllocationFailureTest, RenderAnswersEveryFailedAllocationWithOutOfMemory) {
    zm::RenderOptions classic;
    classic.path = zm::RenderPath::Classic;
    SweepCommand(classic, 1, PF_Err_OUT_OF_MEMORY);
}

// Each of the host's own allocations in turn fails, in its callbacks too: a callback answers the
// module with an error rather than throwing into it (an exception through the module's frames,
// or out of the destructor that checks its input back in, ends the process). The command fails
// with an error or the host's own call throws, and a frame that comes out is the reference.
TEST_F(AllocationFailureTest, HostOutOfMemoryFailsTheFrameAndNeverThrowsIntoTheModule) {
    zm::RenderOptions classic;
    classic.path = zm::RenderPath::Classic;
    for (const auto& [options, command] :
         {std::pair{zm::RenderOptions{}, 1}, {zm::RenderOptions{}, 2}, {classic, 1}}) {
        const zm::FrameRender reference = effect.RenderFrame(*layer, options);
        ASSERT_TRUE(rt::Clean(reference));
        int errors = 0;
        for (long allowed = 0; allowed < 400; ++allowed) {
            SCOPED_TRACE("command " + std::to_string(command) +
                         ", host allocations allowed: " + std::to_string(allowed));
            std::optional<zm::FrameRender> render;
            try {
                render = RenderFailing(options, command, allowed, true);
            } catch (const std::bad_alloc&) {
                alloc_test::AllowAllAllocations();
                continue;
            }
            if (render->err != PF_Err_NONE) {
                ++errors;
                continue;
            }
            EXPECT_TRUE(rt::SameAsPart(*render->output, *reference.output));
            if (alloc_test::RefusedAllocations() == 0) break;
        }
        EXPECT_GT(errors, 0) << "no callback of the command ran out of memory";
    }
}

// Smart Render could not tell where the input lies without the data, and would draw a blank
// frame that the host keeps: the failure goes back from the pre-render instead.
TEST_F(AllocationFailureTest, PreRenderWithoutRoomForItsDataReportsItAndHandsNoneOver) {
    const zm::FrameRender render = RenderFailing(zm::RenderOptions{}, 1, 0);
    EXPECT_EQ(render.err, PF_Err_OUT_OF_MEMORY);
    EXPECT_GT(alloc_test::RefusedAllocations(), 0);
    EXPECT_TRUE(render.Leftovers().empty()) << render.Leftovers().front();
    ASSERT_EQ(render.commands.size(), 1u);  // no Smart Render follows
    const zm::CommandRecord& pre = render.commands[0];
    EXPECT_EQ(pre.preRender.pre_render_data, nullptr);
    EXPECT_EQ(pre.preRender.delete_pre_render_data_func, nullptr);
    EXPECT_EQ(pre.deleterCalls, 0);
    EXPECT_TRUE(rt::AllZero(*render.output));
}

}  // namespace
