// Every file ffmpeg reads as video is rendered as video, whatever its name, and a damaged video
// renders the frames that decode: the output holds them, one line says which were lost, and the
// run fails unless --keep-going takes them. ffmpeg makes and damages the clips, and its own
// decoding of them is the truth of which frames survive.
#include "CliHarness.h"

namespace zmtest {
namespace {

// The packets of a stream of a file (v:0, a:0), and how long it lasts.
struct StreamFacts {
    long packets = 0;
    double duration = 0;
};

class VideoInputTest : public CliTest {
protected:
    StreamFacts Facts(const std::string& file, const char* stream) const {
        const RunResult probe =
            RunProgram({"ffprobe", "-v", "error", "-count_packets", "-select_streams", stream,
                        "-show_entries", "stream=nb_read_packets,duration", "-of", "csv=p=0", file});
        EXPECT_EQ(probe.status, 0) << probe.err;
        // "duration,packets", in ffprobe's order of the fields.
        StreamFacts facts;
        const std::string line = probe.out.substr(0, probe.out.find('\n'));
        const size_t comma = line.find(',');
        if (comma == std::string::npos) return facts;
        facts.duration = line.substr(0, comma) == "N/A" ? 0 : std::stod(line.substr(0, comma));
        facts.packets = std::stol(line.substr(comma + 1));
        return facts;
    }
    // The frames ffmpeg itself decodes from a file.
    long Decodable(const std::string& file) const {
        const RunResult run = RunProgram({"sh", "-c",
                                          "ffmpeg -v quiet -i " + Quote(file) +
                                              " -map 0:v:0 -fps_mode passthrough -f framemd5 - | "
                                              "grep -c '^0,'"});
        return std::stol(run.out);
    }
};

struct InputCase {
    const char* name;
    std::string options;  // ffmpeg's output options for the clip
    const char* file;
    bool audio;
};

class VideoInputFormatTest : public VideoInputTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(VideoInputFormatTest, RendersAsVideo) {
    const InputCase& c = GetParam();
    const RunResult made =
        RunProgram({"sh", "-c",
                    "ffmpeg -v error -f lavfi -i testsrc=size=64x48:rate=25:duration=0.4 " +
                        std::string(c.audio ? "-f lavfi -i sine=sample_rate=44100:duration=0.4 " : "") +
                        c.options + " " + c.file});
    ASSERT_EQ(made.status, 0) << made.err;
    const RunResult run = Zmosaic({"render", c.file, "out.mp4", "-q", "--cell-size", "8"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Facts("out.mp4", "v:0").packets, 10);
    if (c.audio) EXPECT_NEAR(Facts("out.mp4", "a:0").duration, 0.4, 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, VideoInputFormatTest,
    ::testing::Values(InputCase{"mts", "-c:v libx264 -c:a aac -f mpegts", "in.mts", true},
                      InputCase{"m2ts", "-c:v libx264 -c:a ac3", "in.m2ts", true},
                      InputCase{"flv", "-c:v flv -c:a aac", "in.flv", true},
                      InputCase{"wmv", "-c:v wmv2 -c:a wmav2", "in.wmv", true},
                      InputCase{"ogv", "-c:v libtheora -c:a libvorbis", "in.ogv", true},
                      InputCase{"y4m", "-pix_fmt yuv420p", "in.y4m", false},
                      InputCase{"3gp", "-c:v h263 -s 176x144 -c:a aac", "in.3gp", true},
                      // ffprobe decides, not the name.
                      InputCase{"no_known_extension", "-c:v libx264 -c:a aac -f mp4", "clip.bin", true}),
    [](const auto& info) { return std::string(info.param.name); });

// An mp4 whose index comes first, cut after half of its frames, as a copy that stopped does.
class DamagedVideoTest : public VideoInputTest {
protected:
    void SetUp() override {
        VideoInputTest::SetUp();
        MakeClip("whole.mp4", {"testsrc=size=64x48:rate=25",
                               100,
                               "sine=sample_rate=48000",
                               4,
                               {"-pix_fmt", "yuv420p", "-movflags", "+faststart"}});
        const std::string bytes = Slurp(dir / "whole.mp4");
        std::ofstream(dir / "cut.mp4", std::ios::binary) << bytes.substr(0, bytes.size() * 55 / 100);
        decodable = Decodable("cut.mp4");
        ASSERT_GT(decodable, 10);
        ASSERT_LT(decodable, 100);
    }
    long decodable = 0;
};

TEST_F(DamagedVideoTest, KeepsTheFramesThatDecodeAndFails) {
    const RunResult run = Zmosaic({"render", "cut.mp4", "out.mp4", "-q", "--cell-size", "8"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_NE(
        run.err.find("cut.mp4: " + std::to_string(100 - decodable) + " of 100 frames could not be decoded (" +
                     std::to_string(decodable) + "-99); out.mp4 holds the other " +
                     std::to_string(decodable) + " (--keep-going takes them)"),
        std::string::npos)
        << run.err;
    EXPECT_EQ(Facts("out.mp4", "v:0").packets, decodable);
    EXPECT_EQ(Decodable("out.mp4"), decodable);
}

TEST_F(DamagedVideoTest, KeepGoingMakesItAWarning) {
    const RunResult run = Zmosaic({"render", "cut.mp4", "out.mkv", "-q", "--keep-going"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(
        run.err.find("warning: cut.mp4: " + std::to_string(100 - decodable) + " of 100 frames could not be"),
        std::string::npos)
        << run.err;
    EXPECT_EQ(Facts("out.mkv", "v:0").packets, decodable);
}

TEST_F(DamagedVideoTest, ARangeInTheGoodPartHasItsAudio) {
    const RunResult run = Zmosaic({"render", "cut.mp4", "out.mp4", "-q", "--frames", "0-9"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Facts("out.mp4", "v:0").packets, 10);
    EXPECT_NEAR(Facts("out.mp4", "a:0").duration, 0.4, 0.025);
}

// A transport stream whose AAC frame lost its header midway: the audio is copied without that
// frame, every video frame is kept, and the damage is said.
TEST_F(VideoInputTest, DamagedAudioOfATransportStreamIsLeftOutWhereItIs) {
    MakeClip("whole.ts",
             {"testsrc=size=64x48:rate=25", 100, "sine=sample_rate=48000", 4, {"-c:v", "libx264"}});
    std::string bytes = Slurp(dir / "whole.ts");
    size_t at = bytes.size() / 2;
    // An ADTS header whole within its packet of 188 bytes, so that only the audio is hit.
    while ((at = bytes.find("\xff\xf1", at)) != std::string::npos && at % 188 > 180) ++at;
    ASSERT_NE(at, std::string::npos);
    for (size_t i = at; i < at + 7; ++i) bytes[i] = static_cast<char>(~bytes[i]);
    std::ofstream(dir / "damaged.ts", std::ios::binary) << bytes;
    // The transport stream muxer takes no frame without its header: the audio is encoded again.
    for (const std::string out : {"out.mp4", "out.mkv", "out.ts"}) {
        SCOPED_TRACE(out);
        const RunResult run = Zmosaic({"render", "damaged.ts", out, "-q", "--cell-size", "8"});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("damaged.ts: its audio is damaged: " + out +
                               " leaves out the audio frames that cannot be read (--keep-going takes them)"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(Decodable(out), 100);
        const RunResult decoded = RunProgram({"ffmpeg", "-v", "error", "-i", out, "-f", "null", "-"});
        EXPECT_EQ(decoded.err, "") << "decoding errors";
    }
    EXPECT_EQ(Zmosaic({"render", "damaged.ts", "out.mov", "-q", "--keep-going"}).status, 0);
}

// A transport stream that starts between key frames, as a recording joined late does: the
// frames before the first key frame cannot be decoded, and the first that can keeps its time
// after the audio, as ffmpeg's own decoding of the file shows it.
TEST_F(VideoInputTest, AStreamCutBetweenKeyFramesKeepsItsFirstFrameInPlace) {
    MakeClip("whole.ts", {"testsrc=size=64x48:rate=25",
                          75,
                          "sine=sample_rate=48000",
                          3,
                          {"-c:v", "libx264", "-g", "25", "-bf", "2", "-pix_fmt", "yuv420p"}});
    const std::string bytes = Slurp(dir / "whole.ts");
    std::ofstream(dir / "late.ts", std::ios::binary) << bytes.substr(bytes.size() / 188 / 6 * 188);
    // Seconds from the first audio frame to the first video frame that ffprobe decodes.
    const auto firstFrameAfterAudio = [this](const std::string& file) {
        const auto first = [&](const std::string& stream) {
            return std::stod(
                RunProgram({"sh", "-c",
                            "ffprobe -v quiet -select_streams " + stream +
                                " -show_entries frame=pts_time -of csv=p=0 " + Quote(file) + " | head -1"})
                    .out);
        };
        return first("v:0") - first("a:0");
    };
    const double lead = firstFrameAfterAudio("late.ts");
    const long shown = Facts("late.ts", "v:0").packets, decodable = Decodable("late.ts");
    ASSERT_LT(decodable, shown) << "the cut must leave frames that cannot be decoded";
    ASSERT_GT(lead, 0.2);
    for (const std::string out : {"out.mkv", "out.mp4"}) {
        SCOPED_TRACE(out);
        const RunResult run = Zmosaic({"render", "late.ts", out, "-q", "--cell-size", "8", "--keep-going"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(
            run.err.find(std::to_string(shown - decodable) + " of " + std::to_string(shown) +
                         " frames could not be decoded (0-" + std::to_string(shown - decodable - 1) + ")"),
            std::string::npos)
            << run.err;
        EXPECT_EQ(Decodable(out), decodable);
        EXPECT_NEAR(firstFrameAfterAudio(out), lead, 0.0015);
    }
}

// Damage that the decoder conceals fails nothing, but is said with the count of its errors.
TEST_F(VideoInputTest, ConcealedDamageIsSaid) {
    MakeClip("clean.mkv", {"testsrc=size=160x120:rate=25", 50, "", 0, {"-c:v", "libx264", "-bf", "0"}});
    ASSERT_EQ(RunProgram({"ffmpeg", "-v", "error", "-i", "clean.mkv", "-c", "copy", "-bsf:v",
                          "noise=amount=2000", "noisy.mkv"})
                  .status,
              0);
    ASSERT_EQ(Decodable("noisy.mkv"), 50);
    const RunResult decoded = RunProgram({"ffmpeg", "-v", "error", "-i", "noisy.mkv", "-f", "null", "-"});
    ASSERT_NE(decoded.err, "") << "ffmpeg reports the damage it conceals";
    const RunResult run = Zmosaic({"render", "noisy.mkv", "out.mkv", "-q", "--cell-size", "8"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.rfind("zmosaic: warning: noisy.mkv: ffmpeg's decoder reported ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(" errors in the video and concealed the damage; out.mkv shows the frames as it "
                           "decoded them\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Decodable("out.mkv"), 50);
    EXPECT_EQ(Zmosaic({"render", "clean.mkv", "out.mkv", "-q", "--cell-size", "8"}).err, "");
}

// Motion JPEG whose sixth frame lost its picture: the frames after it keep their numbers and
// times, so the lost one leaves a gap where it was shown.
TEST_F(VideoInputTest, AFrameLostInTheMiddleLeavesItsGap) {
    MakeClip("whole.mkv", {"testsrc=size=64x48:rate=10", 10, "", 0, {"-c:v", "mjpeg"}});
    std::string bytes = Slurp(dir / "whole.mkv");
    std::vector<size_t> starts;
    for (size_t at = 0; (at = bytes.find("\xff\xd8\xff", at)) != std::string::npos; ++at)
        starts.push_back(at);
    ASSERT_EQ(starts.size(), 10u);
    for (size_t at = starts[5]; at + 40 < starts[6]; ++at) bytes[at] = 0x55;
    std::ofstream(dir / "damaged.mkv", std::ios::binary) << bytes;
    ASSERT_EQ(Decodable("damaged.mkv"), 9);
    const RunResult run = Zmosaic({"render", "damaged.mkv", "out.mkv", "-q", "--cell-size", "8"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("damaged.mkv: 1 of 10 frames could not be decoded (5); out.mkv holds the other 9"),
              std::string::npos)
        << run.err;
    const RunResult times = RunProgram(
        {"sh", "-c",
         "ffprobe -v error -show_entries packet=pts_time -of csv=p=0 out.mkv | sort -n | tr '\\n' ' '"});
    EXPECT_EQ(times.out, "0.000000 0.100000 0.200000 0.300000 0.400000 0.600000 0.700000 0.800000 0.900000 ");
}

}  // namespace
}  // namespace zmtest
