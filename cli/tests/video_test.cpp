// Video through ffmpeg: a short clip made with ffmpeg's test source keeps its frame count,
// size, rate and audio.
#include "CliHarness.h"

namespace zmtest {
namespace {

class VideoTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        const RunResult made = RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=12",
                                           "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000", "-frames:v",
                                           "10", "-t", "0.8333", "-pix_fmt", "yuv420p", "-c:a", "aac", "in.mp4"});
        ASSERT_EQ(made.status, 0) << made.err;
    }

    std::string Probe(const std::string& file, const std::string& streams, const std::string& entries) const {
        const RunResult probe = RunProgram({"ffprobe", "-v", "error", "-count_frames", "-select_streams", streams,
                                            "-show_entries", entries, "-of", "csv=p=0", file});
        EXPECT_EQ(probe.status, 0) << probe.err;
        std::string out = probe.out;
        while (!out.empty() && (out.back() == '\n' || out.back() == ',')) out.pop_back();
        return out;
    }
};

TEST_F(VideoTest, KeepsFrameCountSizeRateAndAudio) {
    const RunResult run = Zmosaic({"render", "in.mp4", "out.mp4", "--grid-geometry", "triangle", "--cell-size", "8"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Probe("out.mp4", "v:0", "stream=width,height,r_frame_rate,nb_read_frames"), "64,48,12/1,10");
    EXPECT_EQ(Probe("out.mp4", "a", "stream=codec_name"), Probe("in.mp4", "a", "stream=codec_name"))
        << "the audio is copied";
}

TEST_F(VideoTest, RendersIntoANumberedSequence) {
    const RunResult run = Zmosaic({"render", "in.mp4", "frame.####.png", "--frames", "2-4", "--cell-size", "8"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* name : {"frame.0002.png", "frame.0003.png", "frame.0004.png"}) {
        ASSERT_TRUE(Files().count(name)) << name;
        EXPECT_EQ(ReadRaw(name).width, 64);
    }
    EXPECT_FALSE(Files().count("frame.0005.png"));
}

}  // namespace
}  // namespace zmtest
