// Writes that fail: a full disk (a small tmpfs mounted for the test in a namespace of its
// own) and an encoder that gives up half-way. Each must fail with one line naming the final
// file and the cause, and leave no file behind, temporary or final.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <regex>

#include "CliHarness.h"

namespace zmtest {
namespace {

struct FullDiskCase {
    const char* name;
    std::vector<std::string> args;  // zmosaic's, writing into full/
    const char* cause;
};

class FullDiskTest : public CliTest, public ::testing::WithParamInterface<FullDiskCase> {
protected:
    void SetUp() override {
        CliTest::SetUp();
        // Noise does not compress, so that cells of 2 pixels make outputs far larger than the disk.
        MakeClip("noise.mp4", {"nullsrc=size=256x192:rate=10,geq=random(1)*255:128:128",
                               8,
                               "sine=sample_rate=8000",
                               0.8,
                               {"-pix_fmt", "yuv444p", "-c:v", "libx264", "-qp", "0"}});
        RawImage noise{256, 192, 3, OIIO::TypeDesc::UINT8, {}};
        unsigned state = 12345;
        for (int i = 0; i < 256 * 192 * 3; ++i) {
            state = state * 1103515245u + 12345u;
            noise.values.push_back(static_cast<float>((state >> 16) % 256) / 255.0f);
        }
        WriteRaw("noise.png", noise);
        for (int f = 1; f <= 4; ++f)
            fs::copy_file(Path("noise.png"), Path("seq." + std::to_string(f) + ".png"));
    }
};

TEST_P(FullDiskTest, FailsNamingTheFileAndTheCauseAndLeavesNothing) {
    std::string script =
        "mkdir -p full && mount -t tmpfs -o size=24k tmpfs full || exit 99; " + Quote(ZMOSAIC_PATH);
    for (const std::string& arg : GetParam().args) script += " " + Quote(arg);
    script += "; status=$?; ls -A full >listing; exit $status";
    const RunResult run = RunProgram({"unshare", "-rm", "sh", "-c", script});
    if (run.status == 99 || (run.status != 0 && run.err.find("unshare") != std::string::npos)) {
        GTEST_SKIP() << "no tmpfs can be mounted here (user namespaces are not allowed): " << run.err;
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_NE(run.err.find(GetParam().cause), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("full/out"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("partial"), std::string::npos)
        << "the final name, not the temporary one: " << run.err;
    EXPECT_EQ(Slurp(dir / "listing"), "") << "nothing left on the full disk";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FullDiskTest,
    ::testing::Values(
        // Cells too small to tabulate pass the noise through, which PNG cannot squeeze.
        FullDiskCase{"png",
                     {"render", "noise.png", "full/out.png", "--cell-size", "2", "--cell-scale-u", "10",
                      "--cell-scale-v", "10"},
                     "no space left on device"},
        // libjpeg ends the process on a failed write unless it never sees the disk.
        FullDiskCase{
            "jpeg", {"render", "noise.png", "full/out.jpg", "--cell-size", "2"}, "no space left on device"},
        FullDiskCase{"tiff",
                     {"render", "noise.png", "full/out.tif", "--cell-size", "2", "--cell-scale-u", "10",
                      "--cell-scale-v", "10"},
                     "cannot be written"},
        FullDiskCase{"exr",
                     {"render", "noise.png", "full/out.exr", "--cell-size", "2", "--depth", "32"},
                     "no space left on device"},
        // Their writers leave a file with holes where the disk was full, and succeed.
        FullDiskCase{
            "sgi", {"render", "noise.png", "full/out.sgi", "--cell-size", "2"}, "no space left on device"},
        FullDiskCase{
            "fits", {"render", "noise.png", "full/out.fits", "--cell-size", "2"}, "no space left on device"},
        FullDiskCase{"demo_all_or_nothing", {"demo", "full/out"}, "no space left on device"},
        FullDiskCase{"sequence_all_or_nothing",
                     {"render", "seq.#.png", "full/out.#.png", "--frames", "1-4", "--cell-size", "2"},
                     "no space left on device"},
        FullDiskCase{
            "mkv", {"render", "noise.mp4", "full/out.mkv", "--cell-size", "2"}, "No space left on device"},
        FullDiskCase{
            "mp4", {"render", "noise.mp4", "full/out.mp4", "--cell-size", "2"}, "No space left on device"}),
    [](const auto& info) { return std::string(info.param.name); });

// A stand-in ffmpeg that encodes only half of the frames it is sent: once failing loudly, once
// ending with status 0 as if all were well. Decoding and everything else go to the real one.
struct EncoderCase {
    const char* name;
    const char* encode;  // shell text run instead of the encoder; $real is the real ffmpeg
    const char* message;
};

class FailingEncoderTest : public CliTest, public ::testing::WithParamInterface<EncoderCase> {};

TEST_P(FailingEncoderTest, FailsAndLeavesNothing) {
    MakeClip("in.mp4", {"testsrc=size=64x48:rate=10", 10});
    // The encoder is the call that reads its standard input.
    const std::string err = FailsWithStandIn("-i -", GetParam().encode, "out.mkv");
    EXPECT_NE(err.find("out.mkv"), std::string::npos) << err;
    EXPECT_NE(err.find(GetParam().message), std::string::npos) << err;
}

// Each frame is 64 x 48 x 4 bytes: the loud encoder reads less than five frames hold, the quiet
// one hands the first five of the ten on whole to the real encoder.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailingEncoderTest,
    ::testing::Values(
        EncoderCase{"fails_loudly", "head -c 61440 >/dev/null; echo 'encoder broke on purpose' >&2; exit 1",
                    "encoder broke on purpose"},
        EncoderCase{"ends_well_with_half",
                    "{ \"$real\" -v quiet -f nut -i - -frames:v 5 -c copy -f nut -; cat >/dev/null; } "
                    "| \"$real\" \"$@\"; exit 0",
                    "5 of the 10 frames"}),
    [](const auto& info) { return std::string(info.param.name); });

using BroadcastRateTest = CliTest;

// MPEG-2 and MXF take the rates of broadcast video only: 10 frames a second are retimed to the
// nearest, each frame repeated as the rate needs, and the video lasts as long as it did.
TEST_F(BroadcastRateTest, TenFramesASecondAreRetimedToTheNearest) {
    MakeClip("in.mp4", {"testsrc=size=64x48:rate=10", 10});
    for (const std::string out : {"out.mxf", "out.mpg"}) {
        SCOPED_TRACE(out);
        const RunResult run = Zmosaic({"render", "in.mp4", out, "-q"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("retimed by their times to 24000/1001 frames a second"), std::string::npos)
            << run.err;
        const RunResult probe =
            RunProgram({"ffprobe", "-v", "error", "-count_packets", "-select_streams", "v:0", "-show_entries",
                        "stream=nb_read_packets", "-of", "csv=p=0", out});
        EXPECT_EQ(probe.out.substr(0, probe.out.find_first_of(",\n")), "24") << probe.err;
    }
}

using TemporaryFileTest = CliTest;

// A file left by a run that was killed: our kind of name, and no lock held on it.
constexpr char kLeftover[] = "out.0001.png.zmosaic-partial-0123456789abcdef";

// Only what a run can prove its own and dead is removed: a file of our kind of name that no
// living run holds locked. Files that merely look like temporaries (the hidden names of older
// versions, a PID that is not running here, a link) are other people's, and a file a living
// run holds (in another PID namespace or on another machine over NFS, where its PID says
// nothing) is kept.
TEST_F(TemporaryFileTest, OnlyUnlockedOnesOfOurOwnAreRemoved) {
    WriteRaw("in.png", TestPicture(16, 12, 4, OIIO::TypeDesc::UINT8));
    const RunResult ended = RunProgram({"sh", "-c", "echo $$"});
    const std::string dead = ended.out.substr(0, ended.out.find('\n'));
    const std::vector<std::string> others = {".report.partial-2024-05.pdf",
                                             ".out.0002.partial-" + dead + "-1.png",
                                             "out.0003.png.zmosaic-partial-" + dead + "-2"};
    for (const std::string& name : others) std::ofstream(Path(name)) << "someone's";
    std::ofstream(Path("victim.txt")) << "someone's";
    fs::create_symlink("victim.txt", Path("out.0004.png.zmosaic-partial-fedcba9876543210"));
    std::ofstream(Path(kLeftover)) << "partial";
    const std::string held = "out.0005.png.zmosaic-partial-00000000deadbeef";
    std::ofstream(Path(held)) << "being written";
    const int lock = open(Path(held).c_str(), O_RDWR);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);

    // A run that fails before it renders removes nothing.
    std::set<std::string> expected = Files();
    const RunResult refused = Zmosaic({"render", "in.png", "out.png", "--cell-size", "1", "-q"});
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_EQ(Files(), expected);

    const RunResult run = Zmosaic({"render", "in.png", "out.png", "-q"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("removed 1 temporary file "), std::string::npos)
        << "said even with -q: " << run.err;
    expected.erase(kLeftover);
    expected.insert("out.png");
    EXPECT_EQ(Files(), expected);
    for (const std::string& name : others) EXPECT_EQ(Slurp(dir / name), "someone's") << name;
    EXPECT_EQ(Slurp(dir / "victim.txt"), "someone's");
    close(lock);
}

// An output name that is a link is refused before anything is rendered, for a picture, a
// frame of a sequence and a video: nothing is written through it and it stays a link.
TEST_F(TemporaryFileTest, LinksAreNeitherFollowedNorReplaced) {
    WriteRaw("in.png", TestPicture(16, 12, 4, OIIO::TypeDesc::UINT8));
    for (int f = 1; f <= 2; ++f) fs::copy_file(Path("in.png"), Path("seq." + std::to_string(f) + ".png"));
    MakeClip("in.mp4", {"testsrc=size=64x48:rate=10", 3});
    std::ofstream(Path("victim.txt")) << "someone's";
    for (const auto& [in, out] : {std::pair<std::string, std::string>{"in.png", "out.png"},
                                  {"seq.#.png", "out.2.png"},
                                  {"in.mp4", "out.mp4"}}) {
        SCOPED_TRACE(out);
        fs::create_symlink("victim.txt", Path(out));
        const std::set<std::string> before = Files();
        const RunResult run = Zmosaic({"render", in, out == "out.2.png" ? "out.#.png" : out, "-q"});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(out + ": is a symbolic link"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
        EXPECT_EQ(Files(), before);
        EXPECT_TRUE(fs::is_symlink(Path(out)));
        EXPECT_EQ(Slurp(dir / "victim.txt"), "someone's");
        fs::remove(Path(out));
    }
}

// ffmpeg writes only into a temporary file that zmosaic made new, empty and not a link, under a
// name no one can guess: two runs into the same folder never take the same one.
TEST_F(TemporaryFileTest, TheEncoderWritesIntoAFileZmosaicMade) {
    MakeClip("in.mp4", {"testsrc=size=64x48:rate=10", 3});
    const std::string path = StandInFfmpeg(
        "-i -",
        "for a; do last=$a; done; out=${last#file:}\n"
        "if [ -f \"$out\" ] && [ ! -L \"$out\" ] && [ ! -s \"$out\" ]; then echo \"$out\" >>made; fi\n"
        "exec \"$real\" \"$@\"");
    for (int run = 0; run < 2; ++run) {
        const RunResult rendered =
            RunProgram({"env", path, ZMOSAIC_PATH, "render", "in.mp4", "out.mp4", "-q"});
        ASSERT_EQ(rendered.status, 0) << rendered.err;
    }
    std::istringstream made(Slurp(dir / "made"));
    std::string first, second;
    ASSERT_TRUE(std::getline(made, first) && std::getline(made, second)) << Slurp(dir / "made");
    EXPECT_NE(first, second);
    for (const std::string& name : {first, second}) {
        EXPECT_TRUE(std::regex_match(name, std::regex("(\\./)?out\\.mp4\\.zmosaic-partial-[0-9a-f]{16}")))
            << name;
    }
}

// A name near the file-system's limit is written; the temporary name is cut to fit.
TEST_F(TemporaryFileTest, LongOutputNamesAreWritten) {
    WriteRaw("in.png", TestPicture(16, 12, 4, OIIO::TypeDesc::UINT8));
    const std::string name = std::string(246, 'n') + ".png";
    const RunResult run = Zmosaic({"render", "in.png", name});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Files(), (std::set<std::string>{"in.png", name}));
    const RunResult tooLong = Zmosaic({"render", "in.png", std::string(300, 'n') + ".png"});
    EXPECT_EQ(tooLong.status, 1);
    EXPECT_NE(tooLong.err.find("longer than the folder allows"), std::string::npos) << tooLong.err;
}

}  // namespace
}  // namespace zmtest
