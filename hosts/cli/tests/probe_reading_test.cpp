// ffprobe's answer about a video, read the way zmosaic reads it, on answers a damaged or
// hostile file can make ffprobe give: what is read is a frame the host can have, a turn of
// whole degrees, and a timecode ffmpeg takes back; what cannot be is refused naming the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "cli/video/VideoProbe.h"

namespace {

using zm::cli::ReadProbedVideo;
using zm::cli::VideoInfo;

// An answer with one video stream of these fields, besides its size and rate.
std::string Answer(const std::string& fields, const std::string& width = "64") {
    return R"({"streams":[{"codec_type":"video","codec_name":"h264","width":)" + width +
           R"(,"height":48,"r_frame_rate":"25/1","time_base":"1/12800")" +
           (fields.empty() ? "" : "," + fields) + "}]}";
}

constexpr int kAnyTurn = 1000;  // any whole number of degrees within one turn

struct RotationCase {
    const char* name;
    std::string fields;
    int rotation;  // or kAnyTurn
};

class ProbedRotationTest : public ::testing::TestWithParam<RotationCase> {};

// The display matrix can hold any double; a turn is read within one turn, never past an int.
TEST_P(ProbedRotationTest, IsWholeDegreesWithinATurn) {
    const VideoInfo info = ReadProbedVideo("clip.mov", Answer(GetParam().fields));
    EXPECT_LT(std::abs(info.rotation), 360);
    if (GetParam().rotation != kAnyTurn) EXPECT_EQ(info.rotation, GetParam().rotation);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProbedRotationTest,
    ::testing::Values(RotationCase{"quarter", R"("side_data_list":[{"rotation":-90}])", -90},
                      RotationCase{"fraction", R"("side_data_list":[{"rotation":89.6}])", 90},
                      RotationCase{"many_turns", R"("side_data_list":[{"rotation":810}])", 90},
                      // Found by the fuzzer: a number far past an int.
                      RotationCase{"far_past_an_int",
                                   R"("side_data_list":[{"rotation":-992233720368547758080}])", kAnyTurn},
                      RotationCase{"huge", R"("side_data_list":[{"rotation":1e308}])", kAnyTurn},
                      RotationCase{"tag", R"("tags":{"rotate":"270"})", 270},
                      RotationCase{"tag_past_an_int", R"("tags":{"rotate":"9000000000"})", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A width past 32 bits is not cut to a small one.
TEST(ProbedSizeTest, IsNotCutToThirtyTwoBits) {
    const VideoInfo info = ReadProbedVideo("clip.mov", Answer("", "4294967360"));
    EXPECT_NE(info.width, 64);
    EXPECT_GT(info.width, 30000);
}

// An audio stream's channel count that no stream has is read as none known, never as a count
// the encoder's rate is worked out from (found by the fuzzer: -1).
TEST(ProbedAudioTest, ChannelsNoStreamHasAreNoCount) {
    for (const std::string channels : {"-1", "-2147483648", "1e12", "99999999999", "\"6\"", "6"}) {
        const VideoInfo info = ReadProbedVideo(
            "clip.mov",
            R"({"streams":[{"codec_type":"video","codec_name":"h264","width":64,"height":48,)"
            R"("r_frame_rate":"25/1","time_base":"1/12800"},{"codec_type":"audio","codec_name":"aac",)"
            R"("channels":)" +
                channels + "}]}");
        ASSERT_EQ(info.audioChannels.size(), 1u) << channels;
        EXPECT_EQ(info.audioChannels[0], channels == "6" || channels == "\"6\"" ? 6 : 0) << channels;
    }
}

TEST(ProbedAnswerTest, NotJsonIsRefusedNamingTheFile) {
    for (const std::string answer : {"", "{", "[1,2", "{\"streams\":{}}", "{\"streams\":[]}"}) {
        try {
            ReadProbedVideo("clip.mov", answer);
            ADD_FAILURE() << "read: " << answer;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("clip.mov: ", 0), 0u) << e.what();
        }
    }
}

struct TimecodeCase {
    const char* name;
    std::string tag;
    std::string rate;
    bool kept;
};

class ProbedTimecodeTest : public ::testing::TestWithParam<TimecodeCase> {};

// ffmpeg is handed the timecode for the output: one it would refuse is left out, and kept aside
// for the warning.
TEST_P(ProbedTimecodeTest, IsKeptWhenFfmpegTakesItBack) {
    const TimecodeCase& c = GetParam();
    std::string answer = Answer(R"("tags":{"timecode":")" + c.tag + "\"}");
    answer.replace(answer.find("25/1"), 4, c.rate);
    const VideoInfo info = ReadProbedVideo("clip.mov", answer);
    EXPECT_EQ(info.timecode, c.kept ? c.tag : "");
    EXPECT_EQ(info.unusableTimecode, c.kept ? "" : c.tag);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProbedTimecodeTest,
                         ::testing::Values(TimecodeCase{"plain", "01:00:00:00", "25/1", true},
                                           TimecodeCase{"one_digit_frames", "01:00:00:0", "25/1", true},
                                           TimecodeCase{"drop_frame", "00:59:59;29", "30000/1001", true},
                                           TimecodeCase{"drop_frame_at_25", "00:59:59;24", "25/1", false},
                                           TimecodeCase{"words", "take 3", "25/1", false},
                                           TimecodeCase{"minutes_past_60", "01:75:00:00", "25/1", false},
                                           TimecodeCase{"trailing", "01:00:00:00x", "25/1", false},
                                           TimecodeCase{"long_digits", "0000001:00:00:00", "25/1", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
