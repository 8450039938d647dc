// The ffmpeg command zmosaic builds to encode a video, for sources of every kind into every
// container, as the user chose or not: the codec, profile, pixel format and tags that follow the
// source, the retiming a constant-rate container needs, the audio codecs, the lines that say what
// was chosen, and the refusals. No ffmpeg runs here; the render tests decode what it makes.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "cli/VideoFile.h"

namespace zm::cli {
namespace {

struct Source {
    std::string codec, profile, pixelFormat;
    FrameRate rate{25, 1}, average{25, 1};
    std::vector<std::string> audio = {};
    std::vector<int> channels = {};
    std::string matrix = "", transfer = "";
};

struct ArgumentCase {
    const char* name;
    std::optional<Source> source;  // none for pictures
    std::string out;
    int width = 64, height = 48;
    bool deep = false, alpha = false;
    EncoderChoice choice = {};
    std::optional<FrameRate> fps = std::nullopt;
    // Options and their values that must follow each other in the command ("-c:v", "ffv1").
    std::vector<std::pair<std::string, std::string>> expected = {};
    std::vector<std::string> absent = {};  // options the command must not hold
    const char* note = "";                 // part of a line told to the user; "" for none
    const char* refusal = "";              // part of the message of a refusal; "" for none
};

std::vector<std::string> Build(const ArgumentCase& c, EncoderPlan& plan) {
    VideoInfo info;
    info.path = "in.src";
    VideoTarget target;
    target.width = c.width, target.height = c.height;
    target.eightBit = !c.deep;
    target.alpha = c.alpha;
    target.choice = c.choice;
    target.fps = c.fps;
    if (c.source) {
        info.codec = c.source->codec, info.profile = c.source->profile;
        info.pixelFormat = c.source->pixelFormat;
        info.deep = FormatIsDeep(info.pixelFormat, 0);
        info.hasAlpha = c.alpha;
        info.rate = c.source->rate, info.averageRate = c.source->average;
        info.variableRate =
            c.source->rate.num * c.source->average.den != c.source->average.num * c.source->rate.den;
        info.audioCodecs = c.source->audio, info.audioChannels = c.source->channels;
        info.hasAudio = !info.audioCodecs.empty();
        info.colorSpace = c.source->matrix, info.colorTransfer = c.source->transfer;
        target.source = &info;
        target.rate = info.rate;
    }
    return EncoderArguments("out.tmp", c.out, target, plan);
}

class EncoderArgumentsTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(EncoderArgumentsTest, Command) {
    const ArgumentCase& c = GetParam();
    EncoderPlan plan;
    if (*c.refusal) {
        try {
            Build(c, plan);
            ADD_FAILURE() << "not refused";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
        }
        return;
    }
    const std::vector<std::string> args = Build(c, plan);
    std::string command;
    for (const std::string& arg : args) command += " " + arg;
    for (const auto& [option, value] : c.expected) {
        bool found = false;
        for (size_t i = 0; i + 1 < args.size(); ++i) {
            if (args[i] != option) continue;
            // A filter chain is matched by its start.
            found = found || args[i + 1] == value || (option == "-vf" && args[i + 1].rfind(value, 0) == 0);
        }
        EXPECT_TRUE(found) << option << " " << value << " not in" << command;
    }
    for (const std::string& option : c.absent)
        EXPECT_EQ(std::find(args.begin(), args.end(), option), args.end()) << option << " in" << command;
    std::string notes;
    for (const std::string& note : plan.notes) notes += note + "\n";
    if (*c.note) {
        EXPECT_NE(notes.find(c.note), std::string::npos) << notes;
    } else {
        EXPECT_EQ(notes, "");
    }
}

const Source kProResHq{"prores", "HQ", "yuv422p10le"};
const Source kH264{"h264", "High", "yuv420p"};
const Source kVfr{"h264", "High", "yuv420p", {48, 1}, {173, 6}};

INSTANTIATE_TEST_SUITE_P(
    Cases, EncoderArgumentsTest,
    ::testing::Values(
        // The source's codec, profile and layout where the container holds them.
        ArgumentCase{"prores_stays_prores",
                     kProResHq,
                     "out.mov",
                     64,
                     48,
                     false,
                     false,
                     {},
                     {},
                     {{"-c:v", "prores_ks"}, {"-profile:v", "hq"}, {"-pix_fmt", "yuv422p10le"}}},
        ArgumentCase{"prores_4444_keeps_alpha",
                     Source{"prores", "4444", "yuva444p10le"},
                     "out.mkv",
                     64,
                     48,
                     false,
                     true,
                     {},
                     {},
                     {{"-c:v", "prores_ks"}, {"-profile:v", "4444"}, {"-pix_fmt", "yuva444p10le"}}},
        // The mov muxer would tag 10-bit 4:2:2 H.264 as AVC-Intra unless told, and strictly.
        ArgumentCase{"h264_422_tagged_avc1_in_mov",
                     Source{"h264", "High 4:2:2", "yuv422p10le"},
                     "out.mov",
                     1920,
                     1080,
                     false,
                     false,
                     {},
                     {},
                     {{"-c:v", "libx264"},
                      {"-pix_fmt", "yuv422p10le"},
                      {"-tag:v", "avc1"},
                      {"-strict", "unofficial"}}},
        ArgumentCase{
            "hevc_tagged_hvc1_quietly",
            Source{"hevc", "Main 10", "yuv420p10le"},
            "out.mp4",
            64,
            48,
            false,
            false,
            {},
            {},
            {{"-c:v", "libx265"}, {"-tag:v", "hvc1"}, {"-x265-params", "log-level=error"}, {"-crf", "18"}}},
        ArgumentCase{"main_profile_kept",
                     Source{"h264", "Main", "yuv420p"},
                     "out.mkv",
                     64,
                     48,
                     false,
                     false,
                     {},
                     {},
                     {{"-profile:v", "main"}},
                     {"-tag:v"}},
        ArgumentCase{"ffv1_stays_ffv1",
                     Source{"ffv1", "", "yuv420p10le"},
                     "out.nut",
                     64,
                     48,
                     false,
                     false,
                     {},
                     {},
                     {{"-c:v", "ffv1"}, {"-level", "3"}, {"-pix_fmt", "yuv420p10le"}},
                     {"-crf"}},
        ArgumentCase{"dnxhr_stays_dnxhr",
                     Source{"dnxhd", "DNXHR HQX", "yuv422p10le"},
                     "out.mxf",
                     320,
                     180,
                     false,
                     false,
                     {},
                     {},
                     {{"-c:v", "dnxhd"}, {"-profile:v", "dnxhr_hqx"}, {"-pix_fmt", "yuv422p10le"}}},
        ArgumentCase{"vp9_keeps_alpha",
                     Source{"vp9", "Profile 0", "yuva420p"},
                     "out.webm",
                     64,
                     48,
                     false,
                     true,
                     {},
                     {},
                     {{"-c:v", "libvpx-vp9"}, {"-pix_fmt", "yuva420p"}, {"-crf", "18"}, {"-b:v", "0"}}},
        // Otherwise the best the container holds, said in one line.
        ArgumentCase{"ffv1_into_mp4",
                     Source{"ffv1", "", "yuv422p10le"},
                     "out.mp4",
                     64,
                     48,
                     false,
                     false,
                     {},
                     {},
                     {{"-c:v", "libx264"}, {"-crf", "18"}, {"-pix_fmt", "yuv422p10le"}, {"-tag:v", "avc1"}},
                     {},
                     "out.mp4: .mp4 does not hold FFV1; encoded as H.264 at CRF 18, visually lossless"},
        ArgumentCase{"ten_bit_h264_into_mov_stays_h264",
                     Source{"h264", "High 10", "yuv420p10le"},
                     "out.mov",
                     64,
                     48,
                     false,
                     false,
                     {},
                     {},
                     {{"-c:v", "libx264"}, {"-pix_fmt", "yuv420p10le"}}},
        ArgumentCase{"vp9_into_mov_becomes_h264",
                     Source{"vp9", "Profile 0", "yuv420p"},
                     "out.mov",
                     64,
                     48,
                     false,
                     false,
                     {},
                     {},
                     {{"-c:v", "libx264"}},
                     {},
                     ".mov does not hold VP9"},
        ArgumentCase{"deep_vp9_into_mov_becomes_prores",
                     Source{"vp9", "Profile 2", "yuv420p10le"},
                     "out.mov",
                     64,
                     48,
                     false,
                     false,
                     {},
                     {},
                     {{"-c:v", "prores_ks"}, {"-profile:v", "hq"}, {"-pix_fmt", "yuv422p10le"}},
                     {},
                     "encoded as ProRes 422 HQ"},
        ArgumentCase{"small_dnxhr_into_mxf_becomes_mpeg2",
                     Source{"dnxhd", "DNXHR HQ", "yuv422p"},
                     "out.mxf",
                     64,
                     48,
                     false,
                     false,
                     {},
                     {},
                     {{"-c:v", "mpeg2video"}, {"-q:v", "2"}, {"-pix_fmt", "yuv422p"}},
                     {},
                     "DNxHR takes frames of at least 256x120"},
        ArgumentCase{"h264_into_mpg_becomes_mpeg2",
                     kH264,
                     "out.mpg",
                     64,
                     48,
                     false,
                     false,
                     {},
                     {},
                     {{"-c:v", "mpeg2video"}, {"-q:v", "2"}, {"-pix_fmt", "yuv420p"}},
                     {"-enc_time_base:v"},
                     ".mpg does not hold H.264"},
        ArgumentCase{"alpha_dropped_where_the_container_has_none",
                     Source{"prores", "4444", "yuva444p10le"},
                     "out.mp4",
                     64,
                     48,
                     false,
                     true,
                     {},
                     {},
                     {{"-c:v", "libx264"}, {"-pix_fmt", "yuv444p10le"}},
                     {},
                     ".mp4 does not hold ProRes"},
        // Pictures: 4:2:0 that every player shows, 10 bits when deeper, the matrix of the size.
        ArgumentCase{"sd_pictures_bt601",
                     std::nullopt,
                     "out.mp4",
                     720,
                     576,
                     false,
                     false,
                     {},
                     {},
                     {{"-c:v", "libx264"},
                      {"-pix_fmt", "yuv420p"},
                      {"-vf", "scale=out_color_matrix=bt601"},
                      {"-colorspace", "smpte170m"}}},
        ArgumentCase{"hd_pictures_bt709",
                     std::nullopt,
                     "out.mkv",
                     1280,
                     720,
                     false,
                     false,
                     {},
                     {},
                     {{"-vf", "scale=out_color_matrix=bt709"}, {"-colorspace", "bt709"}}},
        ArgumentCase{"deep_pictures_keep_ten_bits",
                     std::nullopt,
                     "out.mov",
                     64,
                     48,
                     true,
                     false,
                     {},
                     {},
                     {{"-c:v", "prores_ks"}, {"-pix_fmt", "yuv422p10le"}}},
        ArgumentCase{"pictures_with_alpha_into_mkv",
                     std::nullopt,
                     "out.mkv",
                     64,
                     48,
                     false,
                     true,
                     {},
                     {},
                     {{"-c:v", "ffv1"}, {"-pix_fmt", "yuva444p"}}},
        ArgumentCase{"rgb_video_stays_rgb_in_a_codec_of_rgb",
                     Source{"png", "", "rgb24", {25, 1}, {25, 1}, {}, {}, "gbr"},
                     "out.mkv",
                     64,
                     48,
                     false,
                     false,
                     {},
                     {},
                     {{"-c:v", "png"}, {"-pix_fmt", "rgb24"}},
                     {"-colorspace"}},
        // ffprobe names the gamma curves after the systems; the encoder by the curve.
        ArgumentCase{
            "gamma_28_transfer",
            Source{"h264", "High", "yuv420p", {25, 1}, {25, 1}, {}, {}, "bt470bg", "bt470bg"},
            "out.mp4",
            64,
            48,
            false,
            false,
            {},
            {},
            {{"-color_trc", "gamma28"}, {"-colorspace", "bt470bg"}, {"-vf", "scale=out_color_matrix=bt601"}}},
        ArgumentCase{"gamma_22_transfer",
                     Source{"h264", "High", "yuv420p", {25, 1}, {25, 1}, {}, {}, "", "bt470m"},
                     "out.mkv",
                     64,
                     48,
                     false,
                     false,
                     {},
                     {},
                     {{"-color_trc", "gamma22"}},
                     {"-colorspace"}},
        // The user's choice.
        ArgumentCase{"chosen_codec_and_quality",
                     kProResHq,
                     "out.mkv",
                     64,
                     48,
                     false,
                     false,
                     {"hevc", 23},
                     {},
                     {{"-c:v", "libx265"}, {"-crf", "23"}, {"-pix_fmt", "yuv422p10le"}},
                     {"-tag:v"}},
        ArgumentCase{"chosen_by_encoder_name",
                     kH264,
                     "out.mov",
                     64,
                     48,
                     false,
                     false,
                     {"prores_ks"},
                     {},
                     {{"-c:v", "prores_ks"}, {"-profile:v", "hq"}}},
        ArgumentCase{"encoder_options_for_the_video",
                     kH264,
                     "out.mp4",
                     64,
                     48,
                     false,
                     false,
                     {"", std::nullopt, "", {"preset=slow", "x264-params=keyint=12:bframes=0"}},
                     {},
                     {{"-preset:v", "slow"}, {"-x264-params:v", "keyint=12:bframes=0"}}},
        ArgumentCase{"codec_the_container_cannot_hold",
                     kH264,
                     "out.webm",
                     64,
                     48,
                     false,
                     false,
                     {"h264"},
                     {},
                     {},
                     {},
                     "",
                     "--video-codec h264: .webm does not hold H.264 (it holds vp9, av1)"},
        ArgumentCase{"codec_unknown",
                     kH264,
                     "out.mkv",
                     64,
                     48,
                     false,
                     false,
                     {"theora"},
                     {},
                     {},
                     {},
                     "",
                     "--video-codec theora: not a codec zmosaic encodes (h264, hevc, prores"},
        ArgumentCase{"codec_too_small",
                     kH264,
                     "out.mov",
                     64,
                     48,
                     false,
                     false,
                     {"dnxhr"},
                     {},
                     {},
                     {},
                     "",
                     "DNxHR takes frames of at least 256x120, not 64x48"},
        ArgumentCase{"quality_of_a_codec_without_one",
                     kProResHq,
                     "out.mov",
                     64,
                     48,
                     false,
                     false,
                     {"", 10},
                     {},
                     {},
                     {},
                     "",
                     "--quality: ProRes has no quality scale; its profile sets it"},
        ArgumentCase{"quality_out_of_range",
                     kH264,
                     "out.mp4",
                     64,
                     48,
                     false,
                     false,
                     {"", 52},
                     {},
                     {},
                     {},
                     "",
                     "--quality 52: H.264 takes 0 (best) to 51"},
        // Time: frames keep their times where the container and codec keep them; elsewhere
        // they are retimed by time to the clip's average rate, or to --fps.
        ArgumentCase{"variable_rate_kept_in_mp4",
                     kVfr,
                     "out.mp4",
                     64,
                     48,
                     false,
                     false,
                     {},
                     {},
                     {{"-enc_time_base:v", "-1"}, {"-fps_mode", "passthrough"}},
                     {"-vf"}},
        ArgumentCase{"variable_rate_retimed_in_avi",
                     kVfr,
                     "out.avi",
                     64,
                     48,
                     false,
                     false,
                     {},
                     {},
                     {{"-vf", "fps=173/6"}},
                     {"-enc_time_base:v"},
                     "out.avi: the frames are retimed by their times to 173/6 frames a second"},
        ArgumentCase{"variable_rate_retimed_to_a_broadcast_rate",
                     kVfr,
                     "out.mxf",
                     320,
                     180,
                     false,
                     false,
                     {},
                     {},
                     {{"-vf", "fps=30000/1001"}, {"-c:v", "dnxhd"}},
                     {},
                     "retimed by their times to 30000/1001 frames a second"},
        ArgumentCase{"fps_retimes",
                     kH264,
                     "out.mkv",
                     64,
                     48,
                     false,
                     false,
                     {},
                     FrameRate{24000, 1001},
                     {{"-vf", "fps=24000/1001"}},
                     {"-enc_time_base:v"},
                     "retimed by their times to 24000/1001 frames a second"},
        ArgumentCase{"fps_an_mpeg2_codec_cannot_take",
                     kH264,
                     "out.mpg",
                     64,
                     48,
                     false,
                     false,
                     {},
                     FrameRate{27, 1},
                     {},
                     {},
                     "",
                     "--fps 27/1: MPEG-2 in .mpg takes 23.976, 24, 25"},
        // Audio: copied where the container holds it, lossless kept lossless where it can be,
        // else the container's best at a rate that keeps it.
        ArgumentCase{"pcm_51_into_each",
                     Source{"prores",
                            "HQ",
                            "yuv422p10le",
                            {25, 1},
                            {25, 1},
                            {"pcm_s24le", "aac", "pcm_s24le"},
                            {6, 2, 6}},
                     "out.mp4",
                     64,
                     48,
                     false,
                     false,
                     {},
                     {},
                     {{"-c:a:0", "alac"}, {"-c:a:1", "copy"}, {"-c:a:2", "alac"}},
                     {},
                     ".mp4 does not hold ProRes"},
        // ffmpeg writes FLAC into MP4 only as an experiment.
        ArgumentCase{"flac_into_mp4_becomes_alac",
                     Source{"h264", "High", "yuv420p", {25, 1}, {25, 1}, {"flac"}, {2}},
                     "out.mp4",
                     64,
                     48,
                     false,
                     false,
                     {},
                     {},
                     {{"-c:a:0", "alac"}}},
        ArgumentCase{"pcm_kept_in_mkv",
                     Source{"h264", "High", "yuv420p", {25, 1}, {25, 1}, {"pcm_s24le"}, {6}},
                     "out.mkv",
                     64,
                     48,
                     false,
                     false,
                     {},
                     {},
                     {{"-c:a:0", "copy"}}},
        ArgumentCase{"pcm_into_webm",
                     Source{"vp9", "Profile 0", "yuv420p", {25, 1}, {25, 1}, {"pcm_s24le"}, {6}},
                     "out.webm",
                     64,
                     48,
                     false,
                     false,
                     {},
                     {},
                     {{"-c:a:0", "libopus"}, {"-b:a:0", "768k"}}},
        ArgumentCase{"pcm_into_mxf_at_48k",
                     Source{"dnxhd", "DNXHR HQ", "yuv422p", {25, 1}, {25, 1}, {"pcm_s24le"}, {2}},
                     "out.mxf",
                     320,
                     180,
                     false,
                     false,
                     {},
                     {},
                     {{"-c:a:0", "pcm_s24le"}, {"-ar:a:0", "48000"}}},
        ArgumentCase{"surround_into_mpg",
                     Source{"mpeg2video", "Main", "yuv420p", {25, 1}, {25, 1}, {"aac"}, {6}},
                     "out.mpg",
                     64,
                     48,
                     false,
                     false,
                     {},
                     {},
                     {{"-c:a:0", "ac3"}, {"-b:a:0", "448k"}}},
        ArgumentCase{"chosen_audio_codec",
                     Source{"h264", "High", "yuv420p", {25, 1}, {25, 1}, {"aac"}, {2}},
                     "out.mkv",
                     64,
                     48,
                     false,
                     false,
                     {"", std::nullopt, "flac"},
                     {},
                     {{"-c:a:0", "flac"}}},
        ArgumentCase{"audio_codec_the_container_cannot_hold",
                     Source{"h264", "High", "yuv420p", {25, 1}, {25, 1}, {"aac"}, {2}},
                     "out.mp4",
                     64,
                     48,
                     false,
                     false,
                     {"", std::nullopt, "pcm_s24le"},
                     {},
                     {},
                     {},
                     "",
                     "--audio-codec pcm_s24le: .mp4 does not hold pcm_s24le"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zm::cli
