// Every colour tag a video can carry comes out as it went in. The clips are tagged by number,
// every transfer, primaries and matrix the standards number (FFV1 in Matroska keeps each),
// ffprobe names them as it reads them, and a render must give back the same names: the encoder
// takes other names for some of them (the gamma curves), and a name it does not know fails.
#include "CliHarness.h"

namespace zmtest {
namespace {

// The numbers of H.273 that name a tag; 0 and 3 are reserved, 2 unspecified.
const int kTransfers[] = {1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
const int kPrimaries[] = {1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 22};
// 0, "gbr", says the pixels are RGB, which the YUV of these clips is not.
const int kMatrices[] = {1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};

class ColourTagsTest : public CliTest, public ::testing::WithParamInterface<int> {
protected:
    std::string Tags(const std::string& file) const {
        const RunResult probe = RunProgram(
            {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
             "stream=color_transfer,color_primaries,color_space,color_range", "-of", "csv=p=0", file});
        EXPECT_EQ(probe.status, 0) << probe.err;
        return probe.out;
    }
};

TEST_P(ColourTagsTest, ComeOutAsTheyWentIn) {
    const int row = GetParam();
    const int transfer = kTransfers[row];
    const int primaries = kPrimaries[row % std::size(kPrimaries)];
    const int matrix = kMatrices[row % std::size(kMatrices)];
    const RunResult made = RunProgram({"ffmpeg",
                                       "-v",
                                       "error",
                                       "-f",
                                       "lavfi",
                                       "-i",
                                       "testsrc=size=32x24:rate=25",
                                       "-frames:v",
                                       "2",
                                       "-c:v",
                                       "ffv1",
                                       "-color_trc",
                                       std::to_string(transfer),
                                       "-color_primaries",
                                       std::to_string(primaries),
                                       "-colorspace",
                                       std::to_string(matrix),
                                       "-color_range",
                                       row % 2 ? "1" : "2",
                                       "in.mkv"});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string in = Tags("in.mkv");
    ASSERT_EQ(in.find("unknown"), std::string::npos) << "every tag named: " << in;
    const RunResult run = Zmosaic({"render", "in.mkv", "out.mkv", "-q", "--cell-size", "8"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Tags("out.mkv"), in);
}

INSTANTIATE_TEST_SUITE_P(Rows, ColourTagsTest, ::testing::Range(0, static_cast<int>(std::size(kTransfers))));

}  // namespace
}  // namespace zmtest
