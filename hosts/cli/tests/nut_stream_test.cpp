// The NUT reader and writer against FFmpeg, the independent truth: streams ffmpeg writes are
// read frame by frame with their times and pixels, streams written here are read by ffprobe
// and ffmpeg, and damaged streams are refused with a reason, never read on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/video/NutStream.h"

namespace zm::cli {
namespace {

namespace fs = std::filesystem;

class NutStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("zmosaic-nut-test-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir_);
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Runs a shell command in the scratch folder and returns what it printed.
    std::string Shell(const std::string& command) const {
        const std::string out = Path("out.txt");
        const int status =
            std::system(("cd '" + dir_.string() + "' && " + command + " >'" + out + "'").c_str());
        EXPECT_EQ(status, 0) << command;
        std::ifstream file(out);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    std::string Bytes(const std::string& name) const {
        std::ifstream file(Path(name), std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }

    fs::path dir_;
};

// A reader of bytes held in memory, as the pipe hands them over.
struct MemorySource {
    std::string bytes;
    size_t at = 0;
    size_t operator()(const std::vector<iovec>& parts) {
        size_t got = 0;
        for (const iovec& part : parts) {
            const size_t step = std::min(part.iov_len, bytes.size() - at);
            std::memcpy(part.iov_base, bytes.data() + at, step);
            at += step;
            got += step;
        }
        return got;
    }
};

// What a reader made of a stream: its frames' times and pixels, or why it refused it.
struct Reading {
    NutVideo video;
    std::vector<int64_t> pts;
    std::string pixels;
    std::string error;
    bool cut = false;
};

Reading ReadAll(const std::string& bytes) {
    NutReader reader(MemorySource{bytes});
    Reading reading;
    try {
        while (reader.Next()) {
            reading.video = reader.video();
            reading.pts.push_back(reader.pts());
            std::string frame(
                reading.video.width * reading.video.height * NutPixelBytes(reading.video.fourcc), '\0');
            // In two parts, as deep frames are read in bands.
            const size_t half = frame.size() / 2;
            reader.Read({{frame.data(), half}});
            reader.Read({{frame.data() + half, frame.size() - half}});
            reading.pixels += frame;
        }
    } catch (const NutError& e) {
        reading.error = e.what();
        reading.cut = e.cut;
    }
    return reading;
}

std::vector<int64_t> Numbers(const std::string& lines) {
    std::vector<int64_t> numbers;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) numbers.push_back(std::stoll(line));
    }
    return numbers;
}

std::string BigEndian(uint64_t value, int bytes) {
    std::string out;
    for (int b = bytes - 1; b >= 0; --b) out += static_cast<char>(value >> (8 * b));
    return out;
}

// The start code of the main header.
const std::string kMainStart = BigEndian(0x4E4D7A561F5F04ADull, 8);

// Frames of three durations (1001, 2002 and 500 steps of 1/24000 s), large enough to come in
// many reads from a pipe.
const char* const kVariableRate =
    "-f lavfi -i testsrc2=size=320x240:rate=24 -frames:v 16 -vf "
    "\"settb=1/24000,setpts='if(lt(N,6),N*1001,if(lt(N,12),6006+(N-6)*2002,18018+(N-12)*500))'\" "
    "-fps_mode passthrough -enc_time_base:v 1/24000";

struct FfmpegCase {
    const char* pixelFormat;
    const char* fourcc;
};

class FfmpegStreamTest : public NutStreamTest, public ::testing::WithParamInterface<FfmpegCase> {};

TEST_P(FfmpegStreamTest, IsReadFrameByFrameWithItsTimes) {
    const std::string format = GetParam().pixelFormat;
    Shell(std::string("ffmpeg -v error -y ") + kVariableRate + " -c:v rawvideo -pix_fmt " + format +
          " -f nut in.nut");
    Shell("ffmpeg -v error -y -i in.nut -fps_mode passthrough -enc_time_base:v -1 -f rawvideo -pix_fmt " +
          format + " in.raw");
    const Reading reading = ReadAll(Bytes("in.nut"));
    ASSERT_EQ(reading.error, "");
    EXPECT_EQ(reading.video.fourcc, GetParam().fourcc);
    EXPECT_EQ(reading.video.width, 320u);
    EXPECT_EQ(reading.video.height, 240u);
    ASSERT_EQ(reading.pts.size(), 16u);
    // ffprobe's times, in the stream's time base, and ffmpeg's pixels.
    const std::string timeBase = Shell("ffprobe -v error -show_entries stream=time_base -of csv=p=0 in.nut");
    EXPECT_EQ(timeBase, std::to_string(reading.video.timeBase.num) + "/" +
                            std::to_string(reading.video.timeBase.den) + "\n");
    EXPECT_EQ(reading.pts, Numbers(Shell("ffprobe -v error -show_entries packet=pts -of csv=p=0 in.nut")));
    EXPECT_TRUE(reading.pixels == Bytes("in.raw")) << "the frames' pixels";
}

INSTANTIATE_TEST_SUITE_P(Formats, FfmpegStreamTest,
                         ::testing::Values(FfmpegCase{"argb", "ARGB"}, FfmpegCase{"rgba64le", "RBA\x40"}),
                         [](const auto& info) { return std::string(info.param.pixelFormat); });

// Frames of 3 x 2 pixels, each a different byte throughout, at uneven times.
const std::vector<int64_t> kTimes = {0, 1, 3, 4, 10, 130, 131, 1000, 100000};

std::string WrittenStream(const NutVideo& video, const std::vector<int64_t>& times, std::string* pixels) {
    const std::vector<uint8_t> start = NutStart(video);
    std::string bytes(start.begin(), start.end());
    const uint64_t frameBytes = video.width * video.height * NutPixelBytes(video.fourcc);
    for (size_t i = 0; i < times.size(); ++i) {
        std::vector<uint8_t> header;
        AppendNutFrameStart(header, times[i], frameBytes);
        bytes.append(header.begin(), header.end());
        const std::string frame(frameBytes, static_cast<char>('a' + i));
        bytes += frame;
        if (pixels) *pixels += frame;
    }
    return bytes;
}

TEST_F(NutStreamTest, WrittenStreamIsReadByFfmpeg) {
    std::string pixels;
    // A time base not in lowest terms is written in them. ffmpeg reads the stream from a pipe,
    // as zmosaic's encoder does.
    const std::string bytes = WrittenStream({"ARGB", 3, 2, {2002, 48000}}, kTimes, &pixels);
    std::ofstream(Path("ours.nut"), std::ios::binary) << bytes;
    EXPECT_EQ(
        Shell("ffprobe -v error -show_entries stream=codec_tag_string,width,height,time_base -of csv=p=0 "
              "- <ours.nut"),
        "ARGB,3,2,1001/24000\n");
    EXPECT_EQ(Numbers(Shell("ffprobe -v error -show_entries packet=pts -of csv=p=0 - <ours.nut")), kTimes);
    Shell(
        "ffmpeg -v error -y -i - -fps_mode passthrough -enc_time_base:v -1 -f rawvideo -pix_fmt argb "
        "ours.raw <ours.nut");
    EXPECT_TRUE(Bytes("ours.raw") == pixels) << "the frames' pixels";
    const Reading reading = ReadAll(bytes);
    EXPECT_EQ(reading.error, "");
    EXPECT_EQ(reading.pts, kTimes);
}

// The crc-32 of the stream's checksums, bit by bit, to give a damaged stream a header that
// passes its checksum.
uint32_t BitwiseCrc(const std::string& bytes) {
    uint32_t crc = 0;
    for (unsigned char byte : bytes) {
        crc ^= static_cast<uint32_t>(byte) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// A packet of the stream's form: start code, forward pointer, body and checksum.
std::string Packet(uint64_t startCode, const std::string& body) {
    const std::string head = BigEndian(startCode, 8) + static_cast<char>(body.size() + 4);
    return head + body + BigEndian(BitwiseCrc(body), 4);
}

// Headers again, info and a packet of a kind not known here, between frames: all passed over.
TEST(NutReaderTest, SkipsHeadersAgainAndPacketsItDoesNotKnow) {
    const NutVideo video{"ARGB", 3, 2, {1, 25}};
    const std::string first = WrittenStream(video, {0, 1}, nullptr);
    const std::string again = WrittenStream(video, {}, nullptr).substr(sizeof "nut/multimedia container");
    const std::string rest = WrittenStream(video, {2, 3}, nullptr).substr(again.size() + 25);
    const std::string info = Packet(0x4E49AB68B596BA78ull, std::string(5, '\0'));
    const std::string unknown = Packet(0x4E51000000000001ull, "anything at all");
    const Reading reading = ReadAll(first + again + info + unknown + rest);
    EXPECT_EQ(reading.error, "");
    EXPECT_EQ(reading.pts, (std::vector<int64_t>{0, 1, 2, 3}));
}

struct DamageCase {
    const char* name;
    std::function<std::string(std::string)> damage;  // of the stream of kTimes in 3 x 2 ARGB
    const char* error;
    bool cut;
};

class DamagedStreamTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedStreamTest, IsRefused) {
    const std::string whole = WrittenStream({"ARGB", 3, 2, {1, 25}}, kTimes, nullptr);
    const Reading reading = ReadAll(GetParam().damage(whole));
    EXPECT_NE(reading.error.find(GetParam().error), std::string::npos) << reading.error;
    EXPECT_EQ(reading.cut, GetParam().cut) << reading.error;
}

// Where the second frame's header starts: after its syncpoint, the second one.
size_t SecondFrameHeader(const std::string& stream) {
    const size_t syncpoint = stream.find("NK", stream.find("NK") + 2);
    return syncpoint + 8 + 1 + 2 + 4;  // start code, forward pointer, body of two numbers, checksum
}

std::string Replaced(std::string stream, size_t at, const std::string& with) {
    return stream.replace(at, 1, with);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedStreamTest,
    ::testing::Values(
        DamageCase{"not_nut", [](std::string s) { return Replaced(s, 0, "m"); }, "does not start as NUT",
                   false},
        DamageCase{"empty_after_its_name", [](std::string s) { return s.substr(0, 25); },
                   "ends before its stream", true},
        DamageCase{"main_header_checksum", [](std::string s) { return Replaced(s, 25 + 8 + 1 + 2, "\x7f"); },
                   "packet's checksum is wrong", false},
        DamageCase{"frame_header_checksum",
                   [](std::string s) { return Replaced(s, SecondFrameHeader(s) + 1, "\x83"); },
                   "frame header's checksum is wrong", false},
        DamageCase{"frame_code_not_in_use",
                   [](std::string s) { return Replaced(s, SecondFrameHeader(s), "\x02"); },
                   "frame code 2 is not in use", false},
        DamageCase{"cut_in_a_header", [](std::string s) { return s.substr(0, 40); },
                   "part-way through a header", true},
        DamageCase{"cut_in_a_frame_header",
                   [](std::string s) { return s.substr(0, SecondFrameHeader(s) + 2); },
                   "part-way through a frame header", true},
        DamageCase{"cut_in_a_frame", [](std::string s) { return s.substr(0, s.size() - 5); },
                   "part-way through a frame", true},
        DamageCase{"absurd_width",
                   [](std::string) {
                       return WrittenStream({"ARGB", uint64_t{1} << 40, 2, {1, 25}}, {}, nullptr);
                   },
                   "the width is 1099511627776", false},
        DamageCase{"unknown_fourcc",
                   [](std::string) {
                       return WrittenStream({"YUYV", 3, 2, {1, 25}}, {0}, nullptr);
                   },
                   "fourcc 'YUYV'", false},
        DamageCase{"frame_of_another_size",
                   [](std::string s) {
                       std::vector<uint8_t> frame;
                       AppendNutFrameStart(frame, 200000, 25);
                       return s + std::string(frame.begin(), frame.end()) + std::string(25, 'z');
                   },
                   "a frame of 25 bytes, not the 24 of a 3x2 frame", false},
        // A header of a terabyte whose own checksum is right: refused before anything is
        // read or held.
        DamageCase{"absurd_header_length",
                   [](std::string s) {
                       const std::string head = kMainStart + "\x9f\xff\xff\xff\xff\x7f";
                       return s.substr(0, 25) + head + BigEndian(BitwiseCrc(head), 4) + s.substr(25);
                   },
                   "a packet of 1099511627775 bytes", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zm::cli
