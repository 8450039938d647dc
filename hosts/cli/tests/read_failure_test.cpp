// Decoding that fails part-way: a stand-in ffmpeg whose stream of frames is cut, damaged or
// ends with its own complaint. Each must fail with one line naming the video and the cause,
// never as a shorter video, and leave no file behind.
#include "CliHarness.h"

namespace zmtest {
namespace {

struct DecoderCase {
    const char* name;
    const char* decode;  // shell text run instead of the decoder; $real is the real ffmpeg
    const char* message;
};

class FailingDecoderTest : public CliTest, public ::testing::WithParamInterface<DecoderCase> {};

TEST_P(FailingDecoderTest, FailsAndLeavesNothing) {
    MakeClip("in.mp4", {"testsrc=size=64x48:rate=10", 10});
    // The decoder is the call that writes NUT to its standard output.
    const std::string err = FailsWithStandIn("-f nut -", GetParam().decode, "out.mp4");
    EXPECT_NE(err.find("in.mp4: the video cannot be decoded"), std::string::npos) << err;
    EXPECT_NE(err.find(GetParam().message), std::string::npos) << err;
}

// Each frame is 64 x 48 x 4 bytes: 40000 bytes end in the fourth.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailingDecoderTest,
    ::testing::Values(
        DecoderCase{"cut_in_a_frame", "\"$real\" \"$@\" | head -c 40000; exit 0", "part-way through a frame"},
        DecoderCase{"header_damaged", "\"$real\" \"$@\" | { head -c 40; printf Z; tail -c +42; }; exit 0",
                    "checksum is wrong"},
        DecoderCase{"fails_loudly",
                    "\"$real\" \"$@\" | head -c 40000; echo 'decoder broke on purpose' >&2; exit 1",
                    "decoder broke on purpose"}),
    [](const auto& info) { return std::string(info.param.name); });

using UnreadableVideoTest = CliTest;

// A video that ffprobe cannot make sense of is named as the user named it.
TEST_F(UnreadableVideoTest, IsNamedAsGiven) {
    MakeClip("whole.mp4", {"testsrc=size=64x48:rate=10", 10});
    const std::string bytes = Slurp(dir / "whole.mp4");
    std::ofstream(dir / "cut.mp4", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    const RunResult run = Zmosaic({"render", "cut.mp4", "out.mp4"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_NE(run.err.find("cut.mp4: cannot read this video"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("file:"), std::string::npos) << run.err;
}

// A video is probed, then decoded: a pipe or a folder cannot be read twice, and is no missing file.
TEST_F(UnreadableVideoTest, OtherThanAFileIsNamedForWhatItIs) {
    fs::create_directory(dir / "folder.mp4");
    const RunResult run = Zmosaic({"render", "folder.mp4", "out.mp4"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("folder.mp4: not a file"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace zmtest
