// Rendered mosaics against truths the tests work out for themselves: square cells on whole
// pixels are block averages, a keyframed sequence is a row of stills at the interpolated
// values, and the demo picture cut into tiles is the same file as rendered whole.
#include <cmath>

#include "CliHarness.h"

namespace zmtest {
namespace {

struct BlockCase {
    const char* name;
    std::vector<std::string> host;  // host options
};

class BlockAverageTest : public CliTest, public ::testing::WithParamInterface<BlockCase> {};

// Each 8 x 8 block of a square grid whose corner sits on the picture's corner becomes the
// average of its pixels: alpha the mean alpha, colour weighted by alpha.
TEST_P(BlockAverageTest, SquareCellsOnWholePixelsAreBlockAverages) {
    constexpr int kCell = 8;
    const RawImage input = TestPicture(48, 32, 4, OIIO::TypeDesc::UINT8);
    WriteRaw("in.png", input);
    std::vector<std::string> args{"render",
                                  "in.png",
                                  "out.png",
                                  "--grid-geometry",
                                  "square",
                                  "--grid-anchor",
                                  "vertex",
                                  "--grid-center",
                                  "0,0",
                                  "--cell-size",
                                  std::to_string(kCell),
                                  "--antialiasing",
                                  "off"};
    args.insert(args.end(), GetParam().host.begin(), GetParam().host.end());
    const RunResult run = Zmosaic(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const RawImage output = ReadRaw("out.png");
    ASSERT_EQ(output.width, input.width);
    ASSERT_EQ(output.height, input.height);

    for (int by = 0; by < input.height; by += kCell) {
        for (int bx = 0; bx < input.width; bx += kCell) {
            double sum[4] = {0, 0, 0, 0};
            for (int y = by; y < by + kCell; ++y) {
                for (int x = bx; x < bx + kCell; ++x) {
                    const double a = input.At(x, y, 3);
                    for (int k = 0; k < 3; ++k) sum[k] += input.At(x, y, k) * a;
                    sum[3] += a;
                }
            }
            double expected[4];
            for (int k = 0; k < 3; ++k) expected[k] = sum[3] > 0 ? sum[k] / sum[3] : 0.0;
            expected[3] = sum[3] / (kCell * kCell);
            for (int y = by; y < by + kCell; ++y) {
                for (int x = bx; x < bx + kCell; ++x) {
                    for (int k = 0; k < 4; ++k) {
                        if (k < 3 && expected[3] == 0) continue;
                        ASSERT_NEAR(output.At(x, y, k), expected[k], 1.0 / 255)
                            << "pixel " << x << "," << y << " channel " << k;
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    HostOptions, BlockAverageTest,
    ::testing::Values(BlockCase{"smart", {}}, BlockCase{"classic", {"--path", "classic"}},
                      BlockCase{"depth16", {"--depth", "16"}}, BlockCase{"float", {"--depth", "32"}},
                      BlockCase{"tiles", {"--tiles", "13x11"}}, BlockCase{"one_thread", {"--threads", "1"}}),
    [](const auto& info) { return std::string(info.param.name); });

using SequenceTest = CliTest;

TEST_F(SequenceTest, KeyframedRotationEqualsStillsAtTheInterpolatedAngle) {
    for (int frame = 1001; frame <= 1005; ++frame) {
        RawImage picture = TestPicture(40, 30, 4, OIIO::TypeDesc::UINT8);
        // Each frame its own picture, so a frame read out of turn shows.
        for (size_t i = 0; i < picture.values.size(); i += 4) {
            picture.values[i] = std::fmod(picture.values[i] + (frame - 1001) * 0.2f, 1.0f);
            picture.values[i] = std::round(picture.values[i] * 255) / 255;
        }
        WriteRaw("in." + std::to_string(frame) + ".png", picture);
    }
    const std::vector<std::string> look{"--grid-geometry", "hex", "--cell-size", "9", "--gap-width", "1"};
    std::vector<std::string> args{"render",
                                  "in.####.png",
                                  "out.####.png",
                                  "--frames",
                                  "1001-1005",
                                  "--key",
                                  "Grid Rotation=0@1001,90@1005"};
    args.insert(args.end(), look.begin(), look.end());
    const RunResult run = Zmosaic(args);
    ASSERT_EQ(run.status, 0) << run.err;

    for (int frame = 1001; frame <= 1005; ++frame) {
        const std::string still = "still." + std::to_string(frame) + ".png";
        std::vector<std::string> one{"render", "in." + std::to_string(frame) + ".png", still,
                                     "--grid-rotation", std::to_string((frame - 1001) * 22.5)};
        one.insert(one.end(), look.begin(), look.end());
        const RunResult stillRun = Zmosaic(one);
        ASSERT_EQ(stillRun.status, 0) << stillRun.err;
        EXPECT_EQ(ReadRaw("out." + std::to_string(frame) + ".png").values, ReadRaw(still).values)
            << "frame " << frame;
    }
}

using DownsampleTest = CliTest;

TEST_F(DownsampleTest, FactorsAcrossAndDownGiveTheSizeTheyName) {
    WriteRaw("in.png", TestPicture(37, 23, 4, OIIO::TypeDesc::UINT8));
    const struct {
        const char* factors;
        int width, height;
    } cases[] = {{"2", 19, 12}, {"1/2x1/3", 19, 8}, {"2/3", 25, 15}, {"1/1x1/4", 37, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factors);
        const RunResult run =
            Zmosaic({"render", "in.png", "out.png", "--downsample", c.factors, "--cell-size", "6"});
        ASSERT_EQ(run.status, 0) << run.err;
        const RawImage out = ReadRaw("out.png");
        EXPECT_EQ(out.width, c.width);
        EXPECT_EQ(out.height, c.height);
    }
    EXPECT_NE(Zmosaic({"render", "--help"}).out.find("1/2x1/3"), std::string::npos);
}

// The frames found are those of the files named as the pattern names them, negative ones
// too; a file padded otherwise belongs to another sequence.
TEST_F(SequenceTest, FramesFoundWithoutAListAndPrintfPatterns) {
    for (const char* frame : {"-1", "7", "8", "9", "010"})
        WriteRaw(std::string("plate_") + frame + ".tif", TestPicture(12, 10, 4, OIIO::TypeDesc::UINT16));
    const RunResult run = Zmosaic({"render", "plate_%d.tif", "out_%03d.tif", "--cell-size", "4"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("out_-001.tif to out_009.tif (4 frames)"), std::string::npos) << run.err;
    for (const char* name : {"out_-001.tif", "out_007.tif", "out_008.tif", "out_009.tif"}) {
        EXPECT_TRUE(Files().count(name)) << name;
        EXPECT_EQ(ReadRaw(name).format, OIIO::TypeDesc::UINT16) << "16-bit in, 16-bit out";
    }
}

// A sequence is rendered at the depth of its first frame: a deeper frame after it is told of,
// unless --depth chose the depth.
TEST_F(SequenceTest, ADeeperFrameThanTheFirstIsToldOf) {
    WriteRaw("mixed.1.png", TestPicture(12, 10, 4, OIIO::TypeDesc::UINT8));
    WriteRaw("mixed.2.png", TestPicture(12, 10, 4, OIIO::TypeDesc::UINT16));
    const RunResult run = Zmosaic({"render", "mixed.#.png", "out.#.png", "--cell-size", "4"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("warning: mixed.2.png has more than 8 bits per channel"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("--depth 16"), std::string::npos) << run.err;
    const RunResult chosen =
        Zmosaic({"render", "mixed.#.png", "out.#.png", "--cell-size", "4", "--depth", "16"});
    ASSERT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_EQ(chosen.err.find("warning"), std::string::npos) << chosen.err;
}

using TilesTest = CliTest;

// Center samples on pixel boundaries, a quarter turn and the grid centre on a whole pixel:
// where a tile's buffer starts must not decide which pixel a tile takes. The demo picture is
// a sequence of four frames, one geometry each, rendered whole and in tiles.
TEST_F(TilesTest, DemoPictureInTilesIsTheSameFileInEveryGeometry) {
    const RunResult demo = Zmosaic({"demo", "demo"});
    ASSERT_EQ(demo.status, 0) << demo.err;
    for (int frame = 1; frame <= 4; ++frame) {
        fs::copy_file(dir / "demo/00-picture.png", dir / ("in." + std::to_string(frame) + ".png"));
    }
    const std::vector<std::string> look{
        "--frames",      "1-4",     "--key",           "Grid Geometry=square@1,diamond@2,triangle@3,hex@4",
        "--cell-size",   "10",      "--grid-rotation", "90",
        "--grid-center", "180,120", "--sample",        "center",
        "--gap-width",   "1.2",     "--antialiasing",  "off",
        "--quiet"};
    std::vector<std::string> whole{"render", "in.#.png", "whole.#.png"};
    whole.insert(whole.end(), look.begin(), look.end());
    const RunResult wholeRun = Zmosaic(whole);
    ASSERT_EQ(wholeRun.status, 0) << wholeRun.err;
    std::vector<std::string> tiled{"render", "in.#.png", "tiled.#.png", "--tiles", "37x23"};
    tiled.insert(tiled.end(), look.begin(), look.end());
    const RunResult tiledRun = Zmosaic(tiled);
    ASSERT_EQ(tiledRun.status, 0) << tiledRun.err;
    std::set<std::string> geometries;
    for (const char* frame : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(std::string("frame ") + frame);
        const std::string name = std::string(".") + frame + ".png";
        const std::string wholeFile = Slurp(dir / ("whole" + name));
        ASSERT_FALSE(wholeFile.empty());
        geometries.insert(wholeFile);
        EXPECT_TRUE(Slurp(dir / ("tiled" + name)) == wholeFile) << "the files differ";
    }
    EXPECT_EQ(geometries.size(), 4u) << "each frame its own geometry";
}

}  // namespace
}  // namespace zmtest
