// Registration, command dispatch, About and Global Setup, through the loaded module.
#include <cstring>

#include "AE_EffectCBSuites.h"

#include "host_fixture.h"

namespace {

PF_OutData Patterned() {
    PF_OutData out;
    std::memset(&out, 0x5C, sizeof out);
    return out;
}

using EntryTest = ModuleTest;

TEST_F(EntryTest, RegistrationPassesNamesKindAndVersionsInOrder) {
    for (PF_Err callbackResult : {PF_Err(PF_Err_NONE), PF_Err(PF_Err_INTERNAL_STRUCT_DAMAGED), PF_Err(77)}) {
        const zm::Registration r = host->Register(callbackResult);
        EXPECT_EQ(r.calls, 1);
        EXPECT_EQ(r.result, callbackResult) << "the callback's result comes back unchanged";
        EXPECT_EQ(r.name, "Zirva Mosaic");
        EXPECT_EQ(r.matchName, "Zirva_Mosaic");
        EXPECT_FALSE(r.category.empty());
        EXPECT_EQ(r.entryPointName, "EffectMain");
        EXPECT_EQ(r.kind, 0x65464B54);
        EXPECT_EQ(r.apiVersion, 13);
        EXPECT_EQ(r.apiSubVersion, 29);
        EXPECT_EQ(r.reservedInfo, 8);
        EXPECT_FALSE(r.supportUrlWasNull);
        EXPECT_EQ(r.supportUrl, "");
    }
}

TEST_F(EntryTest, UnhandledCommandsReturnZeroAndLeaveOutDataUntouched) {
    for (PF_Cmd cmd : {2, 3, 5, 10, 12, 22, 25, 0x7FFFFFFF, -1}) {
        PF_OutData out = Patterned();
        const PF_OutData before = out;
        EXPECT_EQ(Send(cmd, out), PF_Err_NONE) << "command " << cmd;
        EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0) << "command " << cmd;
    }
}

TEST_F(EntryTest, AboutWritesItsTextWithTheVersion) {
    const zm::Registration r = host->Register();
    PF_OutData out = Patterned();
    ASSERT_EQ(Send(PF_Cmd_ABOUT, out), PF_Err_NONE);
    const std::string expected = "Zirva Mosaic v1.0.0 - " + r.category +
                                 "\rTurns the layer into Square / Diamond / Triangle / Hex "
                                 "tiles, each the colour of what it covers.";
    ASSERT_LT(expected.size(), sizeof out.return_msg);
    EXPECT_EQ(std::memcmp(out.return_msg, expected.c_str(), expected.size() + 1), 0) << out.return_msg;
    EXPECT_EQ(r.category.find('%'), std::string::npos);
}

TEST_F(EntryTest, AboutWithoutAnsiSuiteOrBasicSuiteReturns516AndLeavesMessage) {
    const std::vector<std::function<void(PF_InData&)>> hosts = {
        [&](PF_InData&) { host->faults().missingSuites = {kPFANSISuite}; },
        [&](PF_InData& in) {
            host->faults().missingSuites.clear();
            in.pica_basicP = nullptr;
        }};
    for (const auto& adjust : hosts) {
        PF_OutData out = Patterned();
        const PF_OutData before = out;
        EXPECT_EQ(Send(PF_Cmd_ABOUT, out, nullptr, nullptr, nullptr, adjust), PF_Err_BAD_CALLBACK_PARAM);
        EXPECT_EQ(std::memcmp(out.return_msg, before.return_msg, sizeof out.return_msg), 0);
    }
}

TEST_F(EntryTest, GlobalSetupSetsVersionAndFlags) {
    PF_OutData out = Patterned();
    ASSERT_EQ(Send(PF_Cmd_GLOBAL_SETUP, out), PF_Err_NONE);
    EXPECT_EQ(out.my_version, 0x80601u);
    // The packed version decodes to 1.0.0, stage release, build 1.
    EXPECT_EQ((out.my_version >> 19) & 0x7, 1u);
    EXPECT_EQ((out.my_version >> 15) & 0xF, 0u);
    EXPECT_EQ((out.my_version >> 11) & 0xF, 0u);
    EXPECT_EQ((out.my_version >> 9) & 0x3, 3u);
    EXPECT_EQ(out.my_version & 0x1FF, 1u);
    EXPECT_EQ(out.out_flags, 0x2000000);
    EXPECT_EQ(out.out_flags2, 0x8001408);
}

}  // namespace
