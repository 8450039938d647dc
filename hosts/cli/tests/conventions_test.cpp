// Command-line conventions: exit status 0 / 1 / 2, one line for every error without internal
// texts, arguments echoed at a sensible length, frame rates and ranges checked up front, and
// Ctrl-C, termination or a hang-up ending a render within a second with 130, 143 or 129 and
// nothing left behind, even while the module never returns.
#include <sched.h>

#include <chrono>
#include <random>

#include "CliHarness.h"

namespace zmtest {
namespace {

struct ArgumentCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> message;  // each must appear in the error line
};

class ArgumentTest : public CliTest, public ::testing::WithParamInterface<ArgumentCase> {
protected:
    void SetUp() override {
        CliTest::SetUp();
        WriteRaw("in.png", TestPicture(16, 12, 4, OIIO::TypeDesc::UINT8));
        for (int frame : {1, 2, 3})
            WriteRaw("seq." + std::to_string(frame) + ".png", TestPicture(16, 12, 4, OIIO::TypeDesc::UINT8));
        const RunResult made =
            RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=32x24:rate=10",
                        "-frames:v", "5", "-pix_fmt", "yuv420p", "in.mp4"});
        ASSERT_EQ(made.status, 0) << made.err;
    }
};

TEST_P(ArgumentTest, ExitStatusAndOneLine) {
    const ArgumentCase& c = GetParam();
    const std::set<std::string> before = Files();
    const RunResult run = Zmosaic(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == 0) {
        EXPECT_TRUE(Files().size() > before.size()) << "the output was written";
        return;
    }
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_LT(run.err.size(), 400u) << "arguments are echoed cut: " << run.err.size() << " bytes";
    EXPECT_EQ(run.err.rfind("zmosaic: ", 0), 0u) << run.err;
    for (const char* internal : {"stoi", "stol", "what()", "ImageInput::", "std::"}) {
        EXPECT_EQ(run.err.find(internal), std::string::npos) << "internal text: " << run.err;
    }
    for (const std::string& part : c.message) {
        EXPECT_NE(run.err.find(part), std::string::npos) << "\"" << part << "\" not in: " << run.err;
    }
    EXPECT_EQ(Files(), before) << "nothing written";
}

const std::string kHugeName(100000, 'x');
const std::string kHugeNumber(100000, '7');

INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentTest,
    ::testing::Values(
        ArgumentCase{"fps_fraction", {"render", "in.mp4", "out.mp4", "--fps", "24000/1001", "-q"}, 0, {}},
        ArgumentCase{"fps_ntsc_decimal", {"render", "in.mp4", "out.mp4", "--fps", "29.97", "-q"}, 0, {}},
        ArgumentCase{
            "grid_center_percent", {"render", "in.png", "out.png", "--grid-center", "50%,50%"}, 0, {}},
        ArgumentCase{"grid_center_key_percent",
                     {"render", "in.png", "out.png", "--key", "Grid Center=0%,0%@0,100%,100%@10"},
                     0,
                     {}},
        ArgumentCase{"fps_zero", {"render", "in.mp4", "out.mp4", "--fps", "0"}, 2, {"--fps 0", "24000/1001"}},
        ArgumentCase{"fps_negative", {"render", "in.mp4", "out.mp4", "--fps", "-25"}, 2, {"--fps -25"}},
        ArgumentCase{"fps_nan", {"render", "in.mp4", "out.mp4", "--fps", "NaN"}, 2, {"--fps NaN"}},
        ArgumentCase{"fps_infinite", {"render", "in.mp4", "out.mp4", "--fps", "inf"}, 2, {"--fps inf"}},
        ArgumentCase{"fps_too_fast", {"render", "in.mp4", "out.mp4", "--fps", "1e300"}, 2, {"1000"}},
        ArgumentCase{
            "fps_zero_denominator", {"render", "in.mp4", "out.mp4", "--fps", "25/0"}, 2, {"--fps 25/0"}},
        ArgumentCase{"frames_overflow",
                     {"render", "seq.#.png", "out.#.png", "--frames", "1-99999999999"},
                     2,
                     {"--frames", "2147483647"}},
        ArgumentCase{"frames_absurd_range_sequence",
                     {"render", "seq.#.png", "out.#.png", "--frames", "1-2000000000"},
                     1,
                     {"frame 4 is missing"}},
        ArgumentCase{"frames_absurd_range_video",
                     {"render", "in.mp4", "out.mp4", "--frames", "2147483647"},
                     1,
                     {"past the last frame 4"}},
        ArgumentCase{"frames_out_of_order",
                     {"render", "seq.#.png", "out.#.png", "--frames", "3,1"},
                     2,
                     {"increasing order"}},
        ArgumentCase{"still_frame_past_the_clock",
                     {"render", "in.png", "out.png", "--frame", "2147483647"},
                     2,
                     {"frame 2147483647", "clock"}},
        ArgumentCase{
            "tiles_overflow", {"render", "in.png", "out.png", "--tiles", "99999999999x2"}, 2, {"--tiles"}},
        ArgumentCase{"tiles_empty_half",
                     {"render", "in.png", "out.png", "--tiles", "256x"},
                     2,
                     {"--tiles 256x: expected a tile size such as 256x128"}},
        ArgumentCase{
            "tiles_trailing_junk", {"render", "in.png", "out.png", "--tiles", "8x8x8"}, 2, {"--tiles 8x8x8"}},
        ArgumentCase{"downsample_zero",
                     {"render", "in.png", "out.png", "--downsample", "0/1"},
                     2,
                     {"--downsample 0/1: expected N from 1 to 64, or factors num/den from 1/64 to 1"}},
        ArgumentCase{"huge_argument_cut",
                     {"render", "in.png", "out.png", "--grid-geometry", kHugeName},
                     2,
                     {"Grid Geometry", "..."}},
        ArgumentCase{
            "huge_fps_cut", {"render", "in.png", "out.png", "--fps", kHugeNumber}, 2, {"--fps 777", "..."}},
        ArgumentCase{
            "unknown_option", {"render", "in.png", "out.png", "--no-such-option"}, 2, {"--no-such-option"}},
        // How a video is encoded, refused where the container or the encoder cannot take it.
        ArgumentCase{"video_codec_and_quality",
                     {"render", "in.mp4", "out.mkv", "--video-codec", "hevc", "--quality", "30", "-q"},
                     0,
                     {}},
        ArgumentCase{"encoder_option",
                     {"render", "in.mp4", "out.mp4", "--encoder-option", "preset=veryfast", "-q"},
                     0,
                     {}},
        ArgumentCase{
            "video_codec_the_container_cannot_hold",
            {"render", "in.mp4", "out.mp4", "--video-codec", "prores"},
            2,
            {"--video-codec prores: .mp4 does not hold ProRes (it holds h264, hevc, vp9, av1, mpeg4)"}},
        ArgumentCase{"quality_out_of_range",
                     {"render", "in.mp4", "out.mp4", "--quality", "60"},
                     2,
                     {"--quality 60: H.264 takes 0 (best) to 51"}},
        ArgumentCase{"encoder_option_the_encoder_does_not_take",
                     {"render", "in.mp4", "out.mp4", "--encoder-option", "no_such_option=1"},
                     2,
                     {"--encoder-option no_such_option=1: libx264 does not take it"}},
        ArgumentCase{"encoder_option_value_refused",
                     {"render", "in.mp4", "out.mp4", "--encoder-option", "preset=warp"},
                     2,
                     {"--encoder-option preset=warp: libx264 does not take it"}},
        ArgumentCase{"encoder_option_without_a_value",
                     {"render", "in.mp4", "out.mp4", "--encoder-option", "preset"},
                     2,
                     {"KEY=VALUE"}},
        ArgumentCase{"video_codec_for_pictures",
                     {"render", "in.png", "out.png", "--video-codec", "h264"},
                     2,
                     {"this is no video"}},
        ArgumentCase{"audio_codec_without_audio",
                     {"render", "in.mp4", "out.mkv", "--audio-codec", "flac"},
                     2,
                     {"in.mp4 has no audio"}},
        ArgumentCase{"missing_arguments", {"render"}, 2, {"IN"}},
        ArgumentCase{"unknown_command", {"rendr", "in.png", "out.png"}, 2, {"unknown command \"rendr\""}},
        ArgumentCase{"empty_input_name", {"render", "", "out.png"}, 1, {"no input file"}},
        ArgumentCase{"folder_as_input", {"render", ".", "out.png"}, 1, {"folder"}},
        ArgumentCase{
            "frames_for_a_still", {"render", "in.png", "out.png", "--frames", "1"}, 1, {"--frames"}}),
    [](const auto& info) { return std::string(info.param.name); });

using ConventionsTest = CliTest;

TEST_F(ConventionsTest, VersionAndExitStatusInHelp) {
    const RunResult version = Zmosaic({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("zmosaic 1.", 0), 0u) << version.out;
    EXPECT_NE(version.out.find("Zirva Mosaic 1.0.0"), std::string::npos) << version.out;
    const RunResult help = Zmosaic({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* code :
         {"0 done", "1 failed", "2 wrong usage", "129 hung up", "130 interrupted", "143 terminated"}) {
        EXPECT_NE(help.out.find(code), std::string::npos) << code << " in " << help.out;
    }
}

// Names that ffmpeg would read as protocols are plain files.
TEST_F(ConventionsTest, VideoNamesAreFilesNotProtocols) {
    const RunResult made =
        RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=32x24:rate=10", "-frames:v",
                    "3", "-pix_fmt", "yuv420p", "file:12:30:00.mp4"});
    ASSERT_EQ(made.status, 0) << made.err;
    const RunResult clock = Zmosaic({"render", "12:30:00.mp4", "13:00:00.mkv", "-q"});
    EXPECT_EQ(clock.status, 0) << clock.err;
    EXPECT_TRUE(Files().count("13:00:00.mkv"));
    fs::copy_file(Path("12:30:00.mp4"), Path("x.mp4"));
    const RunResult concat = Zmosaic({"render", "concat:x.mp4", "out.mp4"});
    EXPECT_EQ(concat.status, 1);
    EXPECT_NE(concat.err.find("concat:x.mp4: no such file"), std::string::npos) << concat.err;
}

// A frame's name that a folder holds is refused before any frame is written (each is kept as
// it is finished, so none could be taken back later): a file there stays as it was, and the
// one error line names that frame.
TEST_F(ConventionsTest, AFolderWhereAFrameGoesIsRefusedBeforeAnyIsWritten) {
    for (int frame : {1, 2, 3})
        WriteRaw("seq." + std::to_string(frame) + ".png", TestPicture(16, 12, 4, OIIO::TypeDesc::UINT8));
    std::ofstream(Path("out.1.png")) << "the earlier render";
    fs::create_directories(dir / "out.3.png" / "kept");
    const std::set<std::string> before = Files();
    const RunResult run = Zmosaic({"render", "seq.#.png", "out.#.png"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_EQ(run.err.rfind("zmosaic: out.3.png: ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find("wrote"), std::string::npos) << run.err;
    EXPECT_EQ(Files(), before) << "no frame, no temporary file";
    EXPECT_EQ(Slurp(dir / "out.1.png"), "the earlier render");
    EXPECT_TRUE(fs::is_directory(dir / "out.3.png" / "kept"));
}

struct SignalCase {
    const char* name;
    const char* signal;
    int status;
    const char* word;
};

class SignalTest : public CliTest, public ::testing::WithParamInterface<SignalCase> {
protected:
    // Runs zmosaic with args in the background and sends the signal once it catches the three
    // signals (bits 0x4003 of SigCgt) and a moment later, when it renders; returns its status
    // and the milliseconds from the signal to its end in out. A watchdog kills it after a minute.
    // launcher comes before zmosaic ("taskset -c 3 "), and must run it in its own process.
    RunResult RunAndSignal(const std::string& args, const std::string& launcher = "") const {
        const std::string script =
            launcher + Quote(ZMOSAIC_PATH) + " " + args +
            " & pid=$!; "
            "until [ $(( 0x$(awk '/SigCgt/ {print $2}' /proc/$pid/status) & 0x4003 )) -eq $((0x4003)) ]; "
            "do sleep 0.1; done; sleep 1; children=$(pgrep -P $pid); kill -" +
            std::string(GetParam().signal) +
            " $pid; start=$(date +%s%N); (sleep 60; kill -KILL $pid) & watchdog=$!; wait $pid; status=$?; "
            "echo $(( ($(date +%s%N) - start) / 1000000 )); kill $watchdog; "
            // What the run started must end with it: no encoder left writing (one that has ended
            // may wait as a zombie for a parent that reaps it).
            "sleep 0.3; for child in $children; do ps -o stat= -p $child | grep -qv Z && echo child-left; "
            "done; "
            "exit $status";
        return RunProgram({"sh", "-c", script});
    }
};

// One frame cut into tiles of a pixel takes minutes; the signal must end it within its frame.
TEST_P(SignalTest, EndsTheRenderWithinTheFrameAndLeavesNothing) {
    WriteRaw("in.png", TestPicture(300, 200, 4, OIIO::TypeDesc::UINT8));
    const std::set<std::string> before = Files();
    const RunResult run = RunAndSignal("render in.png out.png --tiles 1x1");
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    EXPECT_LT(std::stol(run.out), 50000) << "the signal did not stop the frame";
    EXPECT_EQ(run.err, std::string("zmosaic: ") + GetParam().word + "; nothing was written\n");
    EXPECT_EQ(Files(), before);
}

// Milliseconds from a signal to the end of a run that does not end by itself: the grace, then
// the cleaning up, which the sanitizers' builds make several times slower.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr long kSignalBound = 6000;
#else
constexpr long kSignalBound = 1500;
#endif

// A module that never returns from its render, heeding no abort, while the encoder waits for
// frames: the run still ends within a second of the signal, its temporary file and encoder gone.

TEST_P(SignalTest, EndsAHungModuleWithinASecond) {
    MakeClip("in.mp4", {"testsrc=size=64x48:rate=10", 5});
    const std::set<std::string> before = Files();
    const std::string module = std::string(ZM_STUB_DIR) + "/zm_stub_hangs_in_render.so";
    const RunResult run = RunAndSignal("--plugin " + Quote(module) + " render in.mp4 out.mp4");
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    EXPECT_LT(std::stol(run.out), kSignalBound) << "milliseconds from the signal to the end: " << run.out;
    EXPECT_EQ(run.out.find("child-left"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, std::string("zmosaic: ") + GetParam().word + "; nothing was written\n");
    EXPECT_EQ(Files(), before);
}

// A picture that takes seconds to decode: JPEG 2000 of noise, stored losslessly, decoded by
// OpenJPEG on one core (1800x1800 pixels take about 4 s here). The signal comes a second after
// the run starts, while the library decodes, which heeds no signal: the run ends all the same.
TEST_P(SignalTest, EndsASlowPictureDecodeAndLeavesNothing) {
    RawImage noise{1800, 1800, 3, OIIO::TypeDesc::UINT8, {}};
    std::minstd_rand random(26);
    noise.values.resize(static_cast<size_t>(noise.width) * noise.height * noise.channels);
    for (float& value : noise.values) value = static_cast<float>(random() % 256) / 255.0f;
    WriteRaw("slow.jp2", noise);
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int cpu = 0;
    while (!CPU_ISSET(cpu, &allowed)) ++cpu;
    const std::set<std::string> before = Files();
    const RunResult run = RunAndSignal("render slow.jp2 out.png", "taskset -c " + std::to_string(cpu) + " ");
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    EXPECT_LT(std::stol(run.out), kSignalBound) << "milliseconds from the signal to the end: " << run.out;
    EXPECT_EQ(run.err, std::string("zmosaic: ") + GetParam().word + "; nothing was written\n");
    EXPECT_EQ(Files(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, SignalTest,
                         ::testing::Values(SignalCase{"sigint", "INT", 130, "interrupted"},
                                           SignalCase{"sigterm", "TERM", 143, "terminated"},
                                           SignalCase{"sighup", "HUP", 129, "hung up"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zmtest
