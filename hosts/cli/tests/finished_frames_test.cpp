// A sequence keeps the frames it finished: each is renamed into place as it is written, whole
// or not at all, so that a failure or a signal leaves them (and says how many), and
// --skip-existing goes on from there, rendering again any frame whose file is not a whole
// picture of the size it renders at. A video is a video only whole.
#include <sys/stat.h>

#include <csignal>

#include "CliHarness.h"

namespace zmtest {
namespace {

class FinishedFramesTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        for (int f = 1; f <= 5; ++f)
            WriteRaw("seq." + std::to_string(f) + ".png", TestPicture(40, 30, 4, OIIO::TypeDesc::UINT8));
    }
    // The frames zmosaic renders of the whole sequence into a folder of their own, to compare.
    void RenderReference() {
        fs::create_directories(dir / "ref");
        const RunResult run = Zmosaic({"render", "seq.#.png", "ref/out.#.png", "--cell-size", "6", "-q"});
        ASSERT_EQ(run.status, 0) << run.err;
    }
    ino_t Inode(const std::string& name) const {
        struct stat info {};
        return stat(Path(name).c_str(), &info) == 0 ? info.st_ino : 0;
    }
};

TEST_F(FinishedFramesTest, AFailureKeepsTheFramesBeforeItAndSkipExistingGoesOn) {
    RenderReference();
    const std::string good = Slurp(dir / "seq.4.png");
    std::ofstream(Path("seq.4.png"), std::ios::binary | std::ios::trunc) << good.substr(0, good.size() / 2);
    const RunResult failed = Zmosaic({"render", "seq.#.png", "out.#.png", "--cell-size", "6", "-q"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err.find('\n'), failed.err.size() - 1) << "one line: " << failed.err;
    EXPECT_NE(failed.err.find("seq.4.png"), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find("3 of 5 frames were written and are kept (out.1.png to out.3.png)"),
              std::string::npos)
        << failed.err;
    for (int f = 1; f <= 3; ++f) {
        const std::string name = "out." + std::to_string(f) + ".png";
        EXPECT_EQ(Slurp(dir / name), Slurp(dir / "ref" / name)) << name;
    }
    EXPECT_FALSE(fs::exists(Path("out.4.png")));
    std::set<std::string> expected = {"ref",       "seq.1.png", "seq.2.png", "seq.3.png", "seq.4.png",
                                      "seq.5.png", "out.1.png", "out.2.png", "out.3.png"};
    EXPECT_EQ(Files(), expected) << "no temporary file";

    // Mended, the sequence goes on where it stopped; a frame cut short, or of another size, is
    // rendered again.
    std::ofstream(Path("seq.4.png"), std::ios::binary | std::ios::trunc) << good;
    const std::string whole = Slurp(dir / "out.2.png");
    std::ofstream(Path("out.2.png"), std::ios::binary | std::ios::trunc)
        << whole.substr(0, whole.size() - 20);
    fs::remove(Path("out.3.png"));
    WriteRaw("out.3.png", TestPicture(8, 6, 4, OIIO::TypeDesc::UINT8));
    const ino_t first = Inode("out.1.png");
    const RunResult resumed =
        Zmosaic({"render", "seq.#.png", "out.#.png", "--cell-size", "6", "--skip-existing"});
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_NE(resumed.err.find("1 of 5 frames are there already"), std::string::npos) << resumed.err;
    EXPECT_NE(resumed.err.find("out.2.png is not a whole picture of 40x30"), std::string::npos)
        << resumed.err;
    EXPECT_NE(resumed.err.find("out.3.png is not a whole picture of 40x30"), std::string::npos)
        << resumed.err;
    EXPECT_EQ(Inode("out.1.png"), first) << "a whole frame is left as it is";
    for (int f = 1; f <= 5; ++f) {
        const std::string name = "out." + std::to_string(f) + ".png";
        EXPECT_EQ(Slurp(dir / name), Slurp(dir / "ref" / name)) << name;
    }
    const RunResult done =
        Zmosaic({"render", "seq.#.png", "out.#.png", "--cell-size", "6", "--skip-existing"});
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_NE(done.err.find("all 5 frames of out.#.png are there"), std::string::npos) << done.err;
}

// A signal while the decoder has given two frames of five and gives no more: the two are kept.
TEST_F(FinishedFramesTest, ASignalKeepsTheFramesFinished) {
    MakeClip("in.mp4", {"testsrc=size=64x48:rate=10", 5});
    const std::string path = StandInFfmpeg("rawvideo", "\"$real\" \"$@\" | head -c 26000; sleep 60");
    const std::string script =
        "env " + path + " " + Quote(ZMOSAIC_PATH) +
        " render in.mp4 out.#.png -q & pid=$!; "
        "until [ -e out.1.png ]; do sleep 0.1; done; sleep 0.5; kill -INT $pid; wait $pid";
    const RunResult run = RunProgram({"timeout", "60", "sh", "-c", script});
    EXPECT_EQ(run.status, 130) << run.err;
    EXPECT_EQ(run.err,
              "zmosaic: interrupted; 2 of 5 frames were written and are kept (out.0.png to out.1.png)\n");
    EXPECT_EQ(ReadRaw("out.1.png").width, 64);
    EXPECT_FALSE(fs::exists(Path("out.2.png")));
    RunProgram({"pkill", "-f", "sleep 6[0]"});
}

TEST_F(FinishedFramesTest, SkipExistingIsForPicturesNotVideo) {
    MakeClip("in.mp4", {"testsrc=size=64x48:rate=10", 3});
    const RunResult run = Zmosaic({"render", "in.mp4", "out.mp4", "--skip-existing"});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("a video is written whole"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace zmtest
