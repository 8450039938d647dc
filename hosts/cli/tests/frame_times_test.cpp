// Video frames keep their own times: a clip whose frames last three different times comes out
// with every frame at its time, a range of its frames comes with the audio of their span, a
// video that starts after its audio keeps that lead, its last frame lasts a frame, and --fps
// makes a constant rate. The truth is the times the clip was made with, read back with ffprobe.
#include <algorithm>
#include <sstream>

#include "CliHarness.h"

namespace zmtest {
namespace {

// When frame i of the clip is shown: six frames of 1001, six of 2002, then twelve of 500
// steps of 1/24000 s.
int FrameSteps(int i) { return i < 6 ? i * 1001 : i < 12 ? 6006 + (i - 6) * 2002 : 18018 + (i - 12) * 500; }
double FrameTime(int i) { return FrameSteps(i) / 24000.0; }
constexpr int kFrames = 24;

// Times as equal as the container's clock allows: Matroska counts milliseconds.
void ExpectTimes(const std::vector<double>& got, const std::vector<double>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 0.0006) << "frame " << i;
}

class FrameTimesTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        std::string steps = "if(lt(N,6),N*1001,if(lt(N,12),6006+(N-6)*2002,18018+(N-12)*500))";
        const RunResult made = RunProgram({"ffmpeg",
                                           "-v",
                                           "error",
                                           "-y",
                                           "-f",
                                           "lavfi",
                                           "-i",
                                           "testsrc=size=64x48:rate=24",
                                           "-f",
                                           "lavfi",
                                           "-i",
                                           "sine=sample_rate=48000",
                                           "-t",
                                           "1",
                                           "-vf",
                                           "settb=1/24000,setpts='" + steps + "'",
                                           "-fps_mode",
                                           "passthrough",
                                           "-enc_time_base:v",
                                           "1/24000",
                                           "-c:a",
                                           "aac",
                                           "-pix_fmt",
                                           "yuv420p",
                                           "vfr.mp4"});
        ASSERT_EQ(made.status, 0) << made.err;
        SCOPED_TRACE("the clip as it was made");
        ExpectTimes(Times("vfr.mp4", "v:0"), Expected(0, kFrames - 1, 0));
    }

    // The times of a stream's packets, in the order they are shown, and the time its last one
    // ends. Lines of side data ("skip_samples,...") are passed over.
    std::vector<double> Times(const std::string& file, const char* stream, double* end = nullptr) const {
        const RunResult probe =
            RunProgram({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                        "packet=pts_time,duration_time", "-of", "csv=p=0", file});
        EXPECT_EQ(probe.status, 0) << probe.err;
        std::vector<double> times;
        std::istringstream lines(probe.out);
        for (std::string line; std::getline(lines, line);) {
            const size_t comma = line.find(',');
            if (line.empty() || !(std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-'))
                continue;
            times.push_back(std::stod(line.substr(0, comma)));
            const std::string duration = line.substr(comma + 1);
            if (end && duration != "N/A") *end = std::max(*end, times.back() + std::stod(duration));
        }
        std::sort(times.begin(), times.end());
        return times;
    }

    // The times of frames first to last, less origin.
    static std::vector<double> Expected(int first, int last, double origin) {
        std::vector<double> times;
        for (int i = first; i <= last; ++i) times.push_back(FrameTime(i) - origin);
        return times;
    }
};

// Times from the first frame's: Matroska moves a whole file later by the audio that comes
// before its first frame (an AAC encoder's first 1024 samples), as it takes no times below 0.
std::vector<double> FromFirst(std::vector<double> times, double first) {
    for (double& time : times) time -= first;
    return times;
}

TEST_F(FrameTimesTest, EveryFrameKeepsItsTime) {
    for (const std::string out : {"out.mp4", "out.mkv"}) {
        const RunResult run = Zmosaic({"render", "vfr.mp4", out, "-q", "--cell-size", "8"});
        ASSERT_EQ(run.status, 0) << run.err;
        SCOPED_TRACE(out);
        const std::vector<double> video = Times(out, "v:0");
        ASSERT_FALSE(video.empty());
        ExpectTimes(FromFirst(video, video.front()), Expected(0, kFrames - 1, 0));
        double end = 0;
        Times(out, "a:0", &end);
        EXPECT_NEAR(end - video.front(), 1.0, 0.025) << "all of the audio";
    }
}

// A range of frames: its frames at their times from the first one's, and the audio from when
// the first is shown to when the one after the last is (within an AAC frame of 1024 samples).
struct RangeCase {
    const char* out;
    int first, last;
};

class FrameRangeTest : public FrameTimesTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(FrameRangeTest, KeepsItsTimesAndTheAudioOfItsSpan) {
    const RangeCase& c = GetParam();
    const RunResult run = Zmosaic({"render", "vfr.mp4", c.out, "-q", "--frames",
                                   std::to_string(c.first) + "-" + std::to_string(c.last)});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<double> video = Times(c.out, "v:0");
    ASSERT_FALSE(video.empty());
    ExpectTimes(FromFirst(video, video.front()), Expected(c.first, c.last, FrameTime(c.first)));
    double end = 0;
    const std::vector<double> audio = Times(c.out, "a:0", &end);
    ASSERT_FALSE(audio.empty());
    EXPECT_NEAR(audio.front() - video.front(), 0.0, 0.025) << "the audio starts with the first frame";
    EXPECT_NEAR(end - video.front(), FrameTime(c.last + 1) - FrameTime(c.first), 0.025)
        << "and ends when the frame after the last would start";
}

INSTANTIATE_TEST_SUITE_P(Ranges, FrameRangeTest,
                         ::testing::Values(RangeCase{"out.mp4", 6, 11}, RangeCase{"out.mkv", 6, 11},
                                           RangeCase{"out.mkv", 0, 5}, RangeCase{"out.mp4", 12, 17}),
                         [](const auto& info) {
                             std::string name = std::string(info.param.out) + "_" +
                                                std::to_string(info.param.first) + "_" +
                                                std::to_string(info.param.last);
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// A video that starts half a second after its audio keeps that lead, in a container that keeps
// frame times and in one that retimes them. The lead is measured on the clip, as ffprobe sees it.
TEST_F(FrameTimesTest, KeepsTheLeadOfItsAudio) {
    const RunResult made =
        RunProgram({"ffmpeg", "-v", "error", "-y", "-itsoffset", "0.5", "-i", "vfr.mp4", "-i", "vfr.mp4",
                    "-map", "0:v", "-map", "1:a", "-c", "copy", "late.mp4"});
    ASSERT_EQ(made.status, 0) << made.err;
    const auto lead = [&](const std::string& file) {
        const std::vector<double> video = Times(file, "v:0"), audio = Times(file, "a:0");
        return video.empty() || audio.empty() ? -1.0 : video.front() - audio.front();
    };
    ASSERT_NEAR(lead("late.mp4"), 0.5, 0.025);
    for (const std::string out : {"out.mp4", "out.mkv", "out.ts"}) {
        SCOPED_TRACE(out);
        const RunResult run = Zmosaic({"render", "late.mp4", out, "-q", "--cell-size", "8"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NEAR(lead(out), lead("late.mp4"), 0.025);
    }
}

// A clip trimmed with -c copy, as editors trim, holds frames before the cut that an edit list
// hides. A range of the frames it shows gets the audio of their span: the audio is a ramp whose
// samples tell the time they were made at.
TEST_F(FrameTimesTest, ATrimmedClipGivesARangeTheAudioOfItsSpan) {
    const RunResult made =
        RunProgram({"sh", "-c",
                    "ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=25:d=1.6 -f lavfi -i "
                    "aevalsrc=t/2:s=48000:d=1.6 "
                    "-c:a pcm_s16le -pix_fmt yuv420p ramp.mov && "
                    "ffmpeg -v error -y -ss 0.48 -i ramp.mov -c:v copy -c:a pcm_s16le trimmed.mov"});
    ASSERT_EQ(made.status, 0) << made.err;
    const RunResult run = Zmosaic({"render", "trimmed.mov", "out.mov", "-q", "--frames", "5-9"});
    ASSERT_EQ(run.status, 0) << run.err;
    const RunResult audio =
        RunProgram({"ffmpeg", "-v", "error", "-i", "out.mov", "-map", "0:a", "-f", "s16le", "out.pcm"});
    ASSERT_EQ(audio.status, 0) << audio.err;
    const std::string samples = Slurp(dir / "out.pcm");
    ASSERT_GE(samples.size(), 2u);
    const int16_t first =
        static_cast<int16_t>(static_cast<uint8_t>(samples[0]) | static_cast<uint8_t>(samples[1]) << 8);
    // Frame 5 of the trimmed clip is frame 17 of the ramp, made at 0.68 s; the copy starts at
    // the first audio packet (1024 samples) after it.
    EXPECT_NEAR(first / 32768.0 * 2, 0.68, 0.025);
}

// The last frame lasts a frame of the rate, as in the source: a video ends when its last frame
// does, one frame long too. Frames of 1080p are more than ffmpeg reads of a stream to guess its
// rate. The truth is the duration ffprobe reads from the file.
TEST_F(FrameTimesTest, TheLastFrameLastsAFrame) {
    const struct {
        int frames;
        const char* out;
        std::vector<std::string> options;
        double seconds;
    } cases[] = {{3, "out.mp4", {}, 0.12},
                 {3, "out.mkv", {}, 0.12},
                 {1, "out.mp4", {}, 0.04},
                 {3, "out.mp4", {"--fps", "24000/1001"}, 3 * 1001 / 24000.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames to " + c.out);
        MakeClip("cfr.mp4", {"testsrc=size=1920x1080:rate=25", c.frames});
        std::vector<std::string> args{"render", "cfr.mp4", c.out, "-q"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult run = Zmosaic(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const RunResult probe = RunProgram(
            {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", c.out});
        EXPECT_NEAR(std::stod(probe.out), c.seconds, 0.0015) << probe.out;
    }
}

// --fps retimes the frames by their times to a constant rate: a clip of 25 frames a second
// comes out with as many frames of the rate as its length holds.
TEST_F(FrameTimesTest, FpsMakesAConstantRate) {
    MakeClip("cfr.mp4", {"testsrc=size=64x48:rate=25", 10});
    for (const auto& [in, frames] : {std::pair<std::string, int>{"cfr.mp4", 10}, {"vfr.mp4", kFrames}}) {
        SCOPED_TRACE(in);
        const RunResult run = Zmosaic({"render", in, "out.mp4", "-q", "--fps", "24000/1001"});
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<double> expected;
        for (int i = 0; i < frames; ++i) expected.push_back(i * 1001 / 24000.0);
        ExpectTimes(Times("out.mp4", "v:0"), expected);
        const RunResult rate =
            RunProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                        "stream=avg_frame_rate", "-of", "csv=p=0", "out.mp4"});
        EXPECT_EQ(rate.out, "24000/1001\n");
    }
}

// A clip of three rates, 24, 12 and 48 frames a second, flashes white for one frame of 12 as
// its audio beeps, a second and a half in. In every container, whether it keeps the frames'
// times or is retimed to a constant rate (the clip's average, an MPEG-2 rate, or --fps), the
// flash must come within a frame of the output's rate of the beep. Both are found by ffmpeg's
// own filters in the file written: the first bright frame and the first loud 5 ms of sound.
struct SyncCase {
    const char* out;
    const char* fps;  // "" for none
    bool constantRate = false;
};

class FlashToBeepTest : public CliTest, public ::testing::WithParamInterface<SyncCase> {
protected:
    // The time of the first frame or stretch of samples whose measure passes threshold.
    double First(const std::string& graph, const std::string& tag, double threshold) const {
        const RunResult probe =
            RunProgram({"ffprobe", "-v", "error", "-f", "lavfi", "-i", graph, "-show_entries",
                        "frame=pts_time:frame_tags=" + tag, "-of", "csv=p=0"});
        EXPECT_EQ(probe.status, 0) << probe.err;
        std::istringstream lines(probe.out);
        for (std::string line; std::getline(lines, line);) {
            const size_t comma = line.find(',');
            if (comma == std::string::npos || line.find("inf") != std::string::npos) continue;
            if (std::stod(line.substr(comma + 1)) > threshold) return std::stod(line.substr(0, comma));
        }
        ADD_FAILURE() << "nothing passes " << threshold << " in " << graph;
        return 0;
    }
    double Offset(const std::string& file) const {
        const double flash = First("movie=" + file + ",signalstats", "lavfi.signalstats.YAVG", 100);
        const double beep = First("amovie=" + file + ",asetnsamples=n=240,astats=metadata=1:reset=1",
                                  "lavfi.astats.Overall.Peak_level", -10);
        return flash - beep;
    }
};

TEST_P(FlashToBeepTest, InSync) {
    const SyncCase& c = GetParam();
    const std::string steps = "if(lt(N,24),N*1001,if(lt(N,36),24024+(N-24)*2002,48048+(N-36)*500))";
    const RunResult made = RunProgram(
        {"sh", "-c",
         "ffmpeg -v error -f lavfi -i color=black:size=64x48:rate=48 -frames:v 60 -vf "
         "\"settb=1/24000,setpts='" +
             steps +
             "',drawbox=c=white:t=fill:enable='between(t,1.5,1.51)'\" -fps_mode passthrough -enc_time_base:v "
             "1/24000 -pix_fmt yuv420p video.mp4 && ffmpeg -v error -i video.mp4 -f lavfi -i "
             "\"aevalsrc='0.8*sin(2*PI*1000*t)*between(t,1.5015,1.55)':s=48000:d=2.6\" -c:v copy -c:a aac "
             "vfr.mp4"});
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_NEAR(Offset("vfr.mp4"), 0, 0.006) << "the clip as it was made";
    std::vector<std::string> args{"render", "vfr.mp4", c.out, "--cell-size", "8"};
    if (*c.fps) args.insert(args.end(), {"--fps", c.fps});
    const RunResult run = Zmosaic(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NEAR(Offset(c.out), 0, 1 / 23.0 + 0.006);
    EXPECT_EQ(run.err.find("retimed by their times") != std::string::npos, c.constantRate || *c.fps)
        << run.err;
}

INSTANTIATE_TEST_SUITE_P(Containers, FlashToBeepTest,
                         ::testing::Values(SyncCase{"out.mp4", ""}, SyncCase{"out.mov", ""},
                                           SyncCase{"out.mkv", ""}, SyncCase{"out.webm", ""},
                                           SyncCase{"out.ts", ""}, SyncCase{"out.nut", ""},
                                           SyncCase{"out.avi", "", true}, SyncCase{"out.mxf", "", true},
                                           SyncCase{"out.mpg", "", true}, SyncCase{"out.mp4", "25"},
                                           SyncCase{"out.mkv", "24000/1001"}),
                         [](const auto& info) {
                             std::string name = std::string(info.param.out) + (*info.param.fps ? "_fps" : "");
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

}  // namespace
}  // namespace zmtest
