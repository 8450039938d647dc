// Video through ffmpeg: a short clip made with ffmpeg's test source keeps its frame count,
// size, rate and audio.
#include "CliHarness.h"

namespace zmtest {
namespace {

class VideoTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        MakeClip("in.mp4",
                 {"testsrc=size=64x48:rate=12", 10, "sine=frequency=440:sample_rate=8000", 10 / 12.0});
    }

    std::string Probe(const std::string& file, const std::string& streams, const std::string& entries) const {
        const RunResult probe = RunProgram({"ffprobe", "-v", "error", "-count_frames", "-select_streams",
                                            streams, "-show_entries", entries, "-of", "csv=p=0", file});
        EXPECT_EQ(probe.status, 0) << probe.err;
        std::string out = probe.out;
        while (!out.empty() && (out.back() == '\n' || out.back() == ',')) out.pop_back();
        return out;
    }
};

TEST_F(VideoTest, KeepsFrameCountSizeRateAndAudio) {
    const RunResult run =
        Zmosaic({"render", "in.mp4", "out.mp4", "--grid-geometry", "triangle", "--cell-size", "8"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Probe("out.mp4", "v:0", "stream=width,height,r_frame_rate,nb_read_frames"), "64,48,12/1,10");
    EXPECT_EQ(Probe("out.mp4", "a", "stream=codec_name"), Probe("in.mp4", "a", "stream=codec_name"))
        << "the audio is copied";
}

TEST_F(VideoTest, RendersIntoANumberedSequence) {
    const RunResult run =
        Zmosaic({"render", "in.mp4", "frame.####.png", "--frames", "2-4", "--cell-size", "8"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* name : {"frame.0002.png", "frame.0003.png", "frame.0004.png"}) {
        ASSERT_TRUE(Files().count(name)) << name;
        EXPECT_EQ(ReadRaw(name).width, 64);
    }
    EXPECT_FALSE(Files().count("frame.0005.png"));
}

// Three small frames make a transport stream too short for ffmpeg to tell from its bytes.
TEST_F(VideoTest, AFewFramesMakeATransportStream) {
    MakeClip("three.mp4", {"testsrc=size=64x48:rate=25", 3});
    const RunResult run = Zmosaic({"render", "three.mp4", "out.ts", "-q"});
    ASSERT_EQ(run.status, 0) << run.err;
    const RunResult probe =
        RunProgram({"ffprobe", "-v", "error", "-f", "mpegts", "-count_packets", "-select_streams", "v:0",
                    "-show_entries", "stream=nb_read_packets", "-of", "csv=p=0", "out.ts"});
    // The stream is listed with its program too: the first line is the stream's.
    EXPECT_EQ(probe.out.substr(0, probe.out.find_first_of(",\n")), "3") << probe.out << probe.err;
}

// Cells too small to tabulate pass the layer through, so the frames that come out must be
// those that went in, at every depth the frames can be read and written at. The frames carry
// alpha, so that they are kept in a lossless codec, and are big enough to cross the pipes in
// several pieces at 16 bits; ffmpeg's own decoding of both files is the truth.
struct DepthCase {
    const char* depth;
    int tolerance;  // in 8-bit steps
};

class VideoPassThroughTest : public CliTest, public ::testing::WithParamInterface<DepthCase> {
protected:
    std::vector<unsigned char> Decoded(const std::string& file) const {
        const RunResult run = RunProgram({"ffmpeg", "-v", "error", "-y", "-i", file, "-f", "rawvideo",
                                          "-pix_fmt", "rgba", file + ".rgba"});
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string bytes = Slurp(dir / (file + ".rgba"));
        return {bytes.begin(), bytes.end()};
    }
};

TEST_P(VideoPassThroughTest, FramesComeOutAsTheyWentIn) {
    MakeClip("in.mkv",
             {"testsrc2=size=600x300:rate=10,format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='X*255/W'",
              3,
              "",
              0,
              {"-c:v", "ffv1", "-pix_fmt", "yuva444p"}});
    const RunResult run = Zmosaic({"render", "in.mkv", "out.mkv", "-q", "--depth", GetParam().depth,
                                   "--cell-size", "2", "--cell-scale-u", "10", "--cell-scale-v", "10"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<unsigned char> in = Decoded("in.mkv"), out = Decoded("out.mkv");
    ASSERT_EQ(in.size(), size_t{600} * 300 * 4 * 3);
    ASSERT_EQ(out.size(), in.size());
    int worst = 0;
    size_t at = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        const bool alpha = i % 4 == 3;
        if (!alpha && in[i - i % 4 + 3] == 0) continue;  // no colour shows where nothing covers
        const int difference = std::abs(in[i] - out[i]);
        if (difference > worst) worst = difference, at = i;
    }
    EXPECT_LE(worst, GetParam().tolerance) << "at byte " << at << " of " << in.size();
}

// An RGB video (PNG in QuickTime, as editors export it) is tagged full range: the YUV it is
// encoded into must be full range too, or black and white come out grey. ffmpeg's decoding of
// the output is the truth.
TEST_F(VideoPassThroughTest, BlackAndWhiteOfAnRgbVideoStayBlackAndWhite) {
    MakeClip(
        "in.mov",
        {"nullsrc=size=64x48:rate=10,format=rgb24,geq=r='255*gt(X,31)':g='255*gt(X,31)':b='255*gt(X,31)'",
         3,
         "",
         0,
         {"-c:v", "png"}});
    for (const std::string out : {"out.mp4", "out.mkv"}) {
        SCOPED_TRACE(out);
        const RunResult run = Zmosaic({"render", "in.mov", out, "-q", "--cell-size", "2", "--cell-scale-u",
                                       "10", "--cell-scale-v", "10"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<unsigned char> rgba = Decoded(out);
        ASSERT_EQ(rgba.size(), size_t{64} * 48 * 4 * 3);
        const auto at = [&](int x, int y) { return rgba[(static_cast<size_t>(y) * 64 + x) * 4]; };
        EXPECT_LE(at(8, 24), 2) << "black";
        EXPECT_GE(at(56, 24), 253) << "white";
    }
}

// Colour crosses to RGB and back to YUV once more than the input did; deep frames go through
// 16 bits, which ffmpeg rounds and dithers back to 8 bits a step further from the input.
INSTANTIATE_TEST_SUITE_P(Depths, VideoPassThroughTest,
                         ::testing::Values(DepthCase{"8", 2}, DepthCase{"16", 4}, DepthCase{"32", 4}),
                         [](const auto& info) { return std::string("depth") + info.param.depth; });

}  // namespace
}  // namespace zmtest

namespace zmtest {
namespace {

// What a video carries, made with ffmpeg as "in.*" by fixture, rendered by args, and read back
// with ffprobe: an entry's text, or a number within a tolerance.
struct PropertyCase {
    const char* name;
    std::string fixture;  // shell text making the input with ffmpeg
    std::vector<std::string> args;
    const char* streams;
    const char* entries;
    const char* expected;  // the entries' values, comma-separated; "" when near is used
    double near = 0;       // expected number, when the value is a duration
    const char* warning = "";
};

class VideoPropertyTest : public CliTest, public ::testing::WithParamInterface<PropertyCase> {};

TEST_P(VideoPropertyTest, IsCarried) {
    const PropertyCase& c = GetParam();
    const RunResult made = RunProgram({"sh", "-c", std::string("ffmpeg -v error -y ") + c.fixture});
    ASSERT_EQ(made.status, 0) << made.err;
    const RunResult run = Zmosaic(c.args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(c.warning), std::string::npos) << run.err;
    const std::string out = c.args[2];
    const RunResult probe = RunProgram({"ffprobe", "-v", "error", "-select_streams", c.streams,
                                        "-show_entries", c.entries, "-of", "csv=p=0", "file:" + out});
    ASSERT_EQ(probe.status, 0) << probe.err;
    std::string value = probe.out.substr(0, probe.out.find('\n'));
    while (!value.empty() && value.back() == ',') value.pop_back();
    if (c.near > 0) {
        EXPECT_NEAR(std::stod(value), c.near, 0.05) << value;
    } else {
        EXPECT_EQ(value, c.expected);
    }
}

const char* const kClip = "-f lavfi -i testsrc=size=64x48:rate=25 -f lavfi -i sine=sample_rate=48000 -t 4 ";
const char* const kShortClip =
    "-f lavfi -i testsrc=size=32x24:rate=25 -f lavfi -i sine=sample_rate=48000 -t 0.4 ";

INSTANTIATE_TEST_SUITE_P(
    Cases, VideoPropertyTest,
    ::testing::Values(
        // A phone's portrait clip: frames stored sideways with a display rotation. They come
        // out upright.
        PropertyCase{"rotation",
                     "-f lavfi -i testsrc=size=64x48:rate=10 -frames:v 5 -pix_fmt yuv420p side.mp4 && "
                     "ffmpeg -v error -i side.mp4 -c copy -metadata:s:v:0 rotate=90 in.mp4",
                     {"render", "in.mp4", "out.mp4", "-q"},
                     "v:0",
                     "stream=width,height",
                     "48,64"},
        PropertyCase{"cut_audio",
                     std::string(kClip) + "-c:a aac -pix_fmt yuv420p in.mp4",
                     {"render", "in.mp4", "out.mp4", "--frames", "50-74", "-q"},
                     "a:0",
                     "stream=duration",
                     "",
                     1.0},
        // Cut with -c copy, as editors trim: an edit list hides the frames before the cut,
        // which the file still holds.
        PropertyCase{"trimmed_by_an_edit_list",
                     std::string(kClip) +
                         "-c:a aac -pix_fmt yuv420p full.mp4 && ffmpeg -v error -ss 1 -i full.mp4 "
                         "-c copy in.mp4",
                     {"render", "in.mp4", "out.mp4", "-q"},
                     "v:0",
                     "stream=nb_frames",
                     "75"},
        // The last frame lasts 0.1 s, less than an AAC packet of 1024 samples at 8 kHz.
        PropertyCase{"audio_too_short_to_copy_left_out_with_a_warning",
                     "-f lavfi -i testsrc=size=64x48:rate=10 -f lavfi -i sine=sample_rate=8000 -t 1 -c:a aac "
                     "-pix_fmt yuv420p in.mp4",
                     {"render", "in.mp4", "out.mp4", "--frames", "9", "-q"},
                     "a",
                     "stream=codec_type",
                     "",
                     0,
                     "leaves out the audio of in.mp4 (1 stream)"},
        PropertyCase{"odd_size",
                     "-f lavfi -i testsrc=size=66x50:rate=10 -frames:v 3 -pix_fmt yuv420p in.mp4",
                     {"render", "in.mp4", "out.mp4", "--downsample", "3", "-q"},
                     "v:0",
                     "stream=width,height",
                     "22,17"},
        PropertyCase{"colour_tags",
                     "-f lavfi -i testsrc=size=64x48:rate=10 -frames:v 3 -pix_fmt yuv420p -colorspace bt709 "
                     "-color_primaries bt709 -color_trc bt709 -color_range tv in.mp4",
                     {"render", "in.mp4", "out.mp4", "-q"},
                     "v:0",
                     "stream=color_range,color_space,color_transfer,color_primaries",
                     "tv,bt709,bt709,bt709"},
        // VP9 in RGB is tagged with the matrix "gbr", which the YUV it becomes does not have: it
        // gets the matrix players assume for its size, BT.601 below HD and BT.709 from there.
        PropertyCase{
            "rgb_matrix_of_its_size_sd",
            "-f lavfi -i testsrc=size=64x48:rate=10 -frames:v 3 -c:v libvpx-vp9 -pix_fmt gbrp in.webm",
            {"render", "in.webm", "out.mp4", "-q"},
            "v:0",
            "stream=color_space",
            "smpte170m"},
        PropertyCase{"rgb_matrix_of_its_size_hd",
                     "-f lavfi -i testsrc=size=1280x720:rate=10 -frames:v 2 -c:v png in.mov",
                     {"render", "in.mov", "out.mp4", "-q", "--cell-size", "40"},
                     "v:0",
                     "stream=color_space",
                     "bt709"},
        PropertyCase{
            "aspect",
            "-f lavfi -i testsrc=size=64x48:rate=10 -frames:v 3 -vf setsar=4/3 -pix_fmt yuv420p in.mp4",
            {"render", "in.mp4", "out.mp4", "-q"},
            "v:0",
            "stream=sample_aspect_ratio",
            "4:3"},
        // Its shape as shown: a quarter turn makes wide pixels tall, and a render at half the
        // width makes them twice as wide.
        PropertyCase{"aspect_turned",
                     "-f lavfi -i testsrc=size=64x48:rate=10 -frames:v 3 -vf setsar=16/11 -pix_fmt yuv420p "
                     "side.mp4 && ffmpeg -v error -i side.mp4 -c copy -metadata:s:v:0 rotate=90 in.mp4",
                     {"render", "in.mp4", "out.mp4", "-q"},
                     "v:0",
                     "stream=sample_aspect_ratio,display_aspect_ratio",
                     "11:16,33:64"},
        PropertyCase{
            "aspect_downsampled_across",
            "-f lavfi -i testsrc=size=64x48:rate=10 -frames:v 3 -vf setsar=4/3 -pix_fmt yuv420p in.mp4",
            {"render", "in.mp4", "out.mp4", "--downsample", "1/2x1/1", "-q"},
            "v:0",
            "stream=sample_aspect_ratio,display_aspect_ratio",
            "8:3,16:9"},
        // The file's own tags and chapters, from a video without audio to take them with.
        PropertyCase{
            "file_tags",
            "-f lavfi -i testsrc=size=64x48:rate=10 -frames:v 3 -pix_fmt yuv420p -metadata title=Title "
            "-metadata creation_time=2020-01-02T03:04:05Z in.mp4",
            {"render", "in.mp4", "out.mp4", "-q"},
            "v:0",
            "format_tags=title,creation_time",
            "2020-01-02T03:04:05.000000Z,Title"},
        PropertyCase{
            "chapters",
            "-f lavfi -i testsrc=size=64x48:rate=10 -frames:v 10 -pix_fmt yuv420p side.mkv && printf "
            "';FFMETADATA1\\n[CHAPTER]\\nTIMEBASE=1/10\\nSTART=5\\nEND=10\\n' >chapters.txt && "
            "ffmpeg -v error -i side.mkv -i chapters.txt -map 0 -map_chapters 1 -c copy in.mkv",
            {"render", "in.mkv", "out.mkv", "-q"},
            "v:0",
            "chapter=start_time",
            "0.500000"},
        PropertyCase{"timecode",
                     "-f lavfi -i testsrc=size=64x48:rate=25 -frames:v 5 -pix_fmt yuv420p -timecode "
                     "01:00:00:00 in.mov",
                     {"render", "in.mov", "out.mov", "-q"},
                     "v:0",
                     "stream_tags=timecode",
                     "01:00:00:00"},
        // Frame 2 is not at the timecode of frame 0, which a Matroska file keeps with its tags.
        PropertyCase{"timecode_of_a_range_left_out_with_a_warning",
                     "-f lavfi -i testsrc=size=64x48:rate=25 -frames:v 5 -pix_fmt yuv420p -timecode "
                     "01:00:00:00 in.mkv",
                     {"render", "in.mkv", "out.mkv", "--frames", "2-4", "-q"},
                     "v:0",
                     "format_tags=timecode",
                     "",
                     0,
                     "leaves out the timecode of in.mkv"},
        PropertyCase{"subtitles_left_out_with_a_warning",
                     "-f lavfi -i testsrc=size=64x48:rate=10 -frames:v 3 -pix_fmt yuv420p side.mp4 && printf "
                     "'1\\n00:00:00,000 --> 00:00:00,200\\nhello\\n' >in.srt && ffmpeg -v error -i side.mp4 "
                     "-i in.srt -c:v copy -c:s mov_text in.mp4",
                     {"render", "in.mp4", "out.mp4", "-q"},
                     "v:0",
                     "stream=codec_type",
                     "video",
                     0,
                     "leaves out the subtitles of in.mp4"},
        PropertyCase{"alpha_kept",
                     "-f lavfi -i testsrc=size=64x48:rate=10,format=yuva444p10le -frames:v 3 -c:v prores_ks "
                     "-profile:v 4444 in.mov",
                     {"render", "in.mov", "out.mov", "-q"},
                     "v:0",
                     "stream=pix_fmt",
                     "yuva444p12le"},
        // VP9 keeps alpha in a side stream that ffmpeg's own decoder leaves out.
        PropertyCase{
            "alpha_kept_from_vp9",
            "-f lavfi -i testsrc=size=64x48:rate=10,format=yuva420p -frames:v 3 -c:v libvpx-vp9 in.webm",
            {"render", "in.webm", "out.mov", "-q"},
            "v:0",
            "stream=pix_fmt",
            "yuva444p12le"},
        PropertyCase{"alpha_dropped_with_a_warning",
                     "-f lavfi -i testsrc=size=64x48:rate=10,format=yuva444p10le -frames:v 3 -c:v prores_ks "
                     "-profile:v 4444 in.mov",
                     {"render", "in.mov", "out.mp4", "-q"},
                     "v:0",
                     "stream=pix_fmt",
                     "yuv444p10le",
                     0,
                     "cannot hold alpha"},
        // A second audio stream that the container cannot take as it is, after one it can.
        PropertyCase{
            "each_audio_stream_reencoded_as_it_needs",
            "-f lavfi -i testsrc=size=32x24:rate=25 -f lavfi -i sine=sample_rate=48000 -f lavfi -i "
            "sine=frequency=880:sample_rate=44100 -map 0 -map 1 -map 2 -t 0.4 -c:a:0 aac -c:a:1 pcm_s16le "
            "-pix_fmt yuv420p in.mov",
            {"render", "in.mov", "out.mp4", "-q"},
            "a:1",
            "stream=codec_name,sample_rate",
            "alac,44100"},
        // H.264 of 10 bits and 4:2:2 at a broadcast size, which the mov muxer would tag as
        // AVC-Intra, a tag no decoder reads such a stream by.
        PropertyCase{"h264_422_at_1080_tagged_avc1",
                     "-f lavfi -i testsrc=size=1920x1080:rate=25 -frames:v 2 -c:v libx264 -preset ultrafast "
                     "-pix_fmt yuv422p10le in.mkv",
                     {"render", "in.mkv", "out.mov", "-q", "--cell-size", "60"},
                     "v:0",
                     "stream=codec_name,codec_tag_string,pix_fmt",
                     "h264,avc1,yuv422p10le"},
        // VP9 keeps alpha at 8 bits only; the warning names the containers that keep both.
        PropertyCase{"deep_alpha_in_webm_warns_of_its_codec",
                     "-f lavfi -i testsrc=size=64x48:rate=10,format=yuva444p10le -frames:v 3 -c:v prores_ks "
                     "-profile:v 4444 in.mov",
                     {"render", "in.mov", "out.webm", "-q"},
                     "v:0",
                     "stream=codec_name",
                     "vp9",
                     0,
                     "VP9 with alpha takes no more (.mov and .mkv keep them)"},
        PropertyCase{"second_video_stream_left_out_with_a_note",
                     "-f lavfi -i testsrc=size=64x48:rate=10 -f lavfi -i testsrc2=size=32x24:rate=10 -map 0 "
                     "-map 1 -frames:v 3 -c:v ffv1 in.mkv",
                     {"render", "in.mkv", "out.mkv", "-q"},
                     "v",
                     "stream=width",
                     "64",
                     0,
                     "in.mkv holds 2 video streams; the first is rendered, the others are left out"},
        // MPEG-2 video takes no more than 8 bits.
        PropertyCase{"depth_reduced_with_a_warning",
                     "-f lavfi -i testsrc=size=64x48:rate=25 -frames:v 5 -pix_fmt yuv420p10le in.mp4",
                     {"render", "in.mp4", "out.mpg", "-q"},
                     "v:0",
                     "stream=pix_fmt",
                     "yuv420p",
                     0,
                     "holds 8 bits per channel, fewer than in.mp4"},
        PropertyCase{
            "deep_sequence_reduced_with_a_warning",
            "-f lavfi -i testsrc=size=64x48:rate=25 -frames:v 3 -pix_fmt rgb48be in.%d.png",
            {"render", "in.#.png", "out.mpg", "-q"},
            "v:0",
            "stream=pix_fmt",
            "yuv420p",
            0,
            "out.mpg holds 8 bits per channel, fewer than the frames rendered: MPEG-2 takes no more"},
        // MPEG program streams' default audio encoder keeps two channels; AC-3 keeps 5.1.
        PropertyCase{
            "surround_reencoded_mpg",
            "-f lavfi -i testsrc=size=32x24:rate=25 -f lavfi -i sine=sample_rate=48000 -t 0.4 -ac 6 -c:a aac "
            "-pix_fmt yuv420p in.mp4",
            {"render", "in.mp4", "out.mpg", "-q"},
            "a:0",
            "stream=codec_name,channels",
            "ac3,6"},
        PropertyCase{"audio_reencoded_webm",
                     std::string(kShortClip) + "-c:a aac -pix_fmt yuv420p in.mp4",
                     {"render", "in.mp4", "out.webm", "-q"},
                     "a:0",
                     "stream=codec_name",
                     "opus"},
        PropertyCase{"audio_reencoded_mpg",
                     std::string(kShortClip) + "-c:a aac -pix_fmt yuv420p in.mp4",
                     {"render", "in.mp4", "out.mpg", "-q"},
                     "a:0",
                     "stream=codec_name",
                     "mp2"},
        PropertyCase{"audio_reencoded_mxf",
                     std::string(kShortClip) + "-c:a aac -pix_fmt yuv420p in.mp4",
                     {"render", "in.mp4", "out.mxf", "-q"},
                     "a:0",
                     "stream=codec_name",
                     "pcm_s16le"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zmtest
