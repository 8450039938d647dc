// zmosaic reads and writes pictures through its picture library beside it, loaded only when a
// picture is read, written or made: without it, or with a file there that is not it, a command
// on pictures is refused with one line and a run on video needs none of it.
#include <array>
#include <cstdio>
#include <memory>

#include "CliHarness.h"

namespace zmtest {
namespace {

// The standard output of a shell command.
std::string Output(const std::string& command) {
    std::string out;
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::array<char, 4096> chunk{};
    while (pipe && fgets(chunk.data(), chunk.size(), pipe.get())) out += chunk.data();
    return out;
}

const std::string kLibraryName = fs::path(ZM_PICTURE_LIBRARY).filename().string();

// zmosaic copied alone into the scratch folder, where it finds the module of the build but
// only the picture library that the test puts beside it.
class PictureLibraryTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        fs::create_directories(dir / "bin");
        fs::copy_file(ZMOSAIC_PATH, dir / "bin/zmosaic");
    }
    RunResult Alone(std::vector<std::string> args) const {
        args.insert(args.begin(), (dir / "bin/zmosaic").string());
        return RunProgram(args);
    }
};

TEST_F(PictureLibraryTest, ZmosaicItselfDoesNotLinkOpenImageIO) {
    const std::string libraries = Output("ldd " + Quote(ZMOSAIC_PATH));
    ASSERT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find("OpenImageIO"), std::string::npos) << libraries;
    EXPECT_NE(Output("ldd " + Quote(ZM_PICTURE_LIBRARY)).find("OpenImageIO"), std::string::npos);
}

TEST_F(PictureLibraryTest, VideoRendersWithoutIt) {
    MakeClip("in.mp4", {.video = "testsrc=size=64x48:rate=10", .frames = 3});
    const RunResult run = Alone({"render", "in.mp4", "out.mp4", "-q", "--cell-size", "8"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
    EXPECT_TRUE(fs::exists(dir / "out.mp4"));
}

struct BrokenCase {
    const char* name;
    const char* placed;  // what lies beside zmosaic under the library's name: "" for nothing
    std::vector<std::string> args;
    const char* message;
};

class BrokenLibraryTest : public PictureLibraryTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenLibraryTest, RefusedWithOneLine) {
    const BrokenCase& c = GetParam();
    const fs::path library = dir / "bin" / kLibraryName;
    if (std::string(c.placed) == "text") std::ofstream(library) << "not a library\n";
    if (std::string(c.placed) == "other library") fs::copy_file(ZM_STUB_EFFECT, library);
    WriteRaw("in.png", TestPicture(16, 12, 4, OIIO::TypeDesc::UINT8));
    if (c.args[1] == "in.mp4") MakeClip("in.mp4", {.video = "testsrc=size=64x48:rate=10", .frames = 2});
    const std::set<std::string> before = Files();

    const RunResult run = Alone(c.args);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err.rfind("zmosaic: " + library.string() + ": ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(Files(), before) << "nothing written";

    const RunResult version = Alone({"--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_NE(version.out.find("module "), std::string::npos) << version.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenLibraryTest,
    ::testing::Values(
        BrokenCase{"missing_still", "", {"render", "in.png", "out.png"}, "No such file"},
        BrokenCase{"missing_demo", "", {"demo", "pictures"}, "No such file"},
        BrokenCase{"missing_video_to_sequence", "", {"render", "in.mp4", "out.####.png"}, "cannot be loaded"},
        BrokenCase{"not_a_library", "text", {"render", "in.png", "out.png"}, "cannot be loaded"},
        BrokenCase{"another_library",
                   "other library",
                   {"render", "in.png", "out.tif"},
                   "not zmosaic's picture library"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zmtest
