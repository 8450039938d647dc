// Modules a host must refuse or survive: each is refused with one line naming the module and
// the reason, whatever the command, and nothing is written.
#include "CliHarness.h"

namespace zmtest {
namespace {

struct RefusalCase {
    const char* name;
    const char* stub;  // file name in the stubs' folder
    std::vector<std::string> args;
    std::vector<std::string> message;
};

class ModuleRefusalTest : public CliTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ModuleRefusalTest, RefusedWithOneLine) {
    WriteRaw("in.png", TestPicture(16, 12, 4, OIIO::TypeDesc::UINT8));
    const std::set<std::string> before = Files();
    const std::string module = std::string(ZM_STUB_DIR) + "/" + GetParam().stub;
    std::vector<std::string> args{"--plugin", module};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const RunResult run = Zmosaic(args);
    EXPECT_EQ(run.status, 1) << run.err;
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_NE(run.err.find(module), std::string::npos) << run.err;
    for (const std::string& part : GetParam().message) {
        EXPECT_NE(run.err.find(part), std::string::npos) << "\"" << part << "\" not in: " << run.err;
    }
    EXPECT_TRUE(run.out.empty()) << "no names printed for a refused module: " << run.out;
    EXPECT_EQ(Files(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModuleRefusalTest,
    ::testing::Values(
        RefusalCase{"never_registers_info", "zm_stub_never_registers.so", {"info"}, {"registered 0 times"}},
        RefusalCase{"never_registers_render",
                    "zm_stub_never_registers.so",
                    {"render", "in.png", "out.png"},
                    {"registered 0 times"}},
        RefusalCase{
            "registers_twice", "zm_stub_registers_twice.so", {"info", "--json"}, {"registered 2 times"}},
        RefusalCase{"global_setup_fails",
                    "zm_stub_setup_fails.so",
                    {"render", "in.png", "out.png"},
                    {"Global Setup", "host error 4"}},
        RefusalCase{
            "crashes_in_params_setup", "zm_stub_crashes_in_params.so", {"info"}, {"crashed", "Params Setup"}},
        RefusalCase{"crashes_in_render",
                    "zm_stub_crashes_in_render.so",
                    {"render", "in.png", "out.png"},
                    {"the module", "zm_stub_crashes_in_render.so crashed", "while rendering"}},
        // exit(0) from inside the module is a failure of the render, never a success.
        RefusalCase{"exits_in_render",
                    "zm_stub_exits_in_render.so",
                    {"render", "in.png", "out.png"},
                    {"zm_stub_exits_in_render.so ended the process while rendering", "nothing was written"}}),
    [](const auto& info) { return std::string(info.param.name); });

using ModuleWithoutRenderTest = CliTest;

// A Smart Render that succeeds without taking its output has rendered nothing: a failure.
TEST_F(ModuleWithoutRenderTest, IsAFailure) {
    WriteRaw("in.png", TestPicture(16, 12, 4, OIIO::TypeDesc::UINT8));
    const RunResult run = Zmosaic({"--plugin", std::string(ZM_STUB_DIR) + "/zm_stub_renders_nothing.so",
                                   "render", "in.png", "out.png"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err,
              "zmosaic: in.png: the effect's Smart Render returned without rendering (it never took its "
              "output)\n");
    EXPECT_FALSE(fs::exists(Path("out.png")));
}

using ModuleWritingItsInputTest = CliTest;

// zmosaic runs the production host, which hands the module the frame itself and does not look
// for writes to it; the strict host its tests ask for copies and compares it, on either path.
TEST_F(ModuleWritingItsInputTest, IsCaughtByTheStrictHostAlone) {
    WriteRaw("in.png", TestPicture(16, 12, 4, OIIO::TypeDesc::UINT8));
    for (const char* path : {"smart", "classic"}) {
        SCOPED_TRACE(path);
        const std::vector<std::string> render{
            ZMOSAIC_PATH, "--plugin", ZM_SCRIBBLING_EFFECT, "render", "in.png", "out.png", "--path", path};
        std::vector<std::string> strict{"env", "ZIRVA_MOSAIC_STRICT_HOST=1"};
        strict.insert(strict.end(), render.begin(), render.end());
        const RunResult caught = RunProgram(strict);
        EXPECT_EQ(caught.status, 1) << caught.err;
        EXPECT_NE(caught.err.find("written to"), std::string::npos) << caught.err;
        EXPECT_FALSE(fs::exists(Path("out.png")));

        std::vector<std::string> production{"env", "-u", "ZIRVA_MOSAIC_STRICT_HOST"};
        production.insert(production.end(), render.begin(), render.end());
        const RunResult rendered = RunProgram(production);
        EXPECT_EQ(rendered.status, 0) << rendered.err;
        EXPECT_TRUE(fs::exists(Path("out.png")));
        fs::remove(Path("out.png"));
    }
}

}  // namespace
}  // namespace zmtest
