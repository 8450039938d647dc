// Every command gives back every suite it acquired; the host's own bookkeeping is checked
// against a command that takes and never returns.
#include "AE_EffectSuites.h"
#include "host_fixture.h"

namespace {

using CommandBalanceTest = ModuleTest;

TEST_F(CommandBalanceTest, PublishingCommandsReleaseEverySuite) {
    for (PF_Cmd cmd : {PF_Cmd_ABOUT, PF_Cmd_GLOBAL_SETUP, PF_Cmd_PARAMS_SETUP}) {
        PF_OutData out{};
        zm::CommandOutcome outcome = host->Send(cmd, out);
        EXPECT_EQ(outcome.err, PF_Err_NONE) << "command " << cmd;
        EXPECT_TRUE(outcome.leftovers.empty()) << "command " << cmd;
    }
}

TEST_F(CommandBalanceTest, HostReportsSuitesLeftAcquired) {
    PF_OutData out{};
    // Stands in for a plug-in that forgets to release: the command acquires just before the
    // module runs, and the report must name the suite.
    zm::CommandOutcome outcome =
        host->Send(PF_Cmd_GLOBAL_SETUP, out, nullptr, nullptr, nullptr, [](PF_InData& in) {
            const void* suite = nullptr;
            in.pica_basicP->AcquireSuite(kPFWorldSuite, 2, &suite);
        });
    ASSERT_EQ(outcome.leftovers.size(), 1u);
    EXPECT_NE(outcome.leftovers[0].find("PF World Suite"), std::string::npos);
}

}  // namespace
