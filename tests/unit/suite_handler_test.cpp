// The suite handler against a scripted basic suite: what it acquires, when, and what it gives
// back on every way out.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "suites/AEGP_SuiteHandler.h"

namespace {

// A basic suite that logs every call; suites named in `missing` are refused, and with
// `errorWithSuite` a refused acquisition still writes a pointer, which holds nothing.
struct ScriptedHost {
    std::vector<std::string> log;
    std::map<std::string, int> held;
    std::vector<std::string> missing;
    bool errorWithSuite = false;
    int dummy = 0;
};
thread_local ScriptedHost* scripted = nullptr;

SPErr Acquire(const char* name, int32_t version, const void** suite) {
    scripted->log.push_back("acquire " + std::string(name) + " " + std::to_string(version));
    for (const std::string& m : scripted->missing) {
        if (m == name) {
            *suite = scripted->errorWithSuite ? &scripted->dummy : nullptr;
            return kSPSuiteNotFoundError;
        }
    }
    *suite = &scripted->dummy;
    ++scripted->held[name];
    return kSPNoError;
}

SPErr Release(const char* name, int32_t version) {
    scripted->log.push_back("release " + std::string(name) + " " + std::to_string(version));
    --scripted->held[name];
    return kSPNoError;
}

SPBasicSuite MakeBasic() {
    SPBasicSuite basic{};
    basic.AcquireSuite = Acquire;
    basic.ReleaseSuite = Release;
    return basic;
}

class SuiteHandlerTest : public ::testing::Test {
protected:
    void SetUp() override { scripted = &host; }
    void TearDown() override { scripted = nullptr; }
    bool AllReleased() const {
        for (const auto& [name, count] : host.held) {
            if (count != 0) return false;
        }
        return true;
    }
    ScriptedHost host;
    SPBasicSuite basic = MakeBasic();
};

TEST_F(SuiteHandlerTest, NullBasicSuiteThrows516) {
    try {
        AEGP_SuiteHandler suites(nullptr);
        FAIL() << "no throw";
    } catch (PF_Err err) {
        EXPECT_EQ(err, PF_Err_BAD_CALLBACK_PARAM);
    }
}

TEST_F(SuiteHandlerTest, AcquiresOnFirstUseKeepsAndReleasesUnderSameNameAndVersion) {
    {
        AEGP_SuiteHandler suites(&basic);
        EXPECT_TRUE(host.log.empty());
        const void* first = suites.Iterate8Suite2();
        EXPECT_EQ(first, suites.Iterate8Suite2());
        suites.IterateFloatSuite1();
        EXPECT_EQ(host.log.size(), 2u);
    }
    const std::vector<std::string> expected = {
        "acquire PF Iterate8 Suite 2", "acquire PF iterateFloat Suite 1", "release PF Iterate8 Suite 2",
        "release PF iterateFloat Suite 1"};
    EXPECT_EQ(host.log, expected);
    EXPECT_TRUE(AllReleased());
}

// Only what was handed out goes back: a refused suite is never released, whatever pointer
// the host wrote.
TEST_F(SuiteHandlerTest, MissingSuiteThrows516AndReleasesWhatWasHeld) {
    for (bool errorWithSuite : {false, true}) {
        host = ScriptedHost{};
        host.missing = {kPFIterate16Suite};
        host.errorWithSuite = errorWithSuite;
        PF_Err caught = PF_Err_NONE;
        try {
            AEGP_SuiteHandler suites(&basic);
            suites.ANSICallbacksSuite1();
            suites.Iterate16Suite2();
        } catch (PF_Err err) {
            caught = err;
        }
        EXPECT_EQ(caught, PF_Err_BAD_CALLBACK_PARAM);
        EXPECT_TRUE(AllReleased()) << "error with suite: " << errorWithSuite;
        const std::vector<std::string> expected = {"acquire PF ANSI Suite 1", "acquire PF iterate16 Suite 2",
                                                   "release PF ANSI Suite 1"};
        EXPECT_EQ(host.log, expected) << "error with suite: " << errorWithSuite;
    }
}

}  // namespace
