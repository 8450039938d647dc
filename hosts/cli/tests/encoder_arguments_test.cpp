// The ffmpeg command zmosaic builds to encode a video, for sources of every kind into every
// container, as the user chose or not: the codec, profile, pixel format and tags that follow the
// source, the retiming a constant-rate container needs, the audio codecs, the lines that say what
// was chosen, and the refusals. No ffmpeg runs here; the render tests decode what it makes.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "cli/video/EncoderArguments.h"

namespace zm::cli {
namespace {

// What a probe of the input clip would have found, written by hand so that no clip is needed;
// Build copies it into a VideoInfo. Many cases fill it by position (codec, profile, pixel format,
// rate, average, audio, channels, matrix, transfer), so a field inserted or moved here silently
// shifts the values of those cases.
struct Source {
    std::string codec, profile, pixelFormat;
    // Two equal rates make a constant-rate clip and two different ones a variable-rate clip. Both
    // default to 25/1, so a case that says nothing of time has a constant rate.
    FrameRate rate{25, 1}, average{25, 1};
    // One codec name for each audio stream, in stream order. Entry i is the stream that the
    // options ending in ":a:i" are about, and an empty list means a clip without audio.
    std::vector<std::string> audio = {};
    // Runs parallel to audio and needs the same length: {"pcm_s24le", "aac", "pcm_s24le"} with {6,
    // 2, 6} is a 5.1 stream, a stereo one and another 5.1 one.
    std::vector<int> channels = {};
    // Names as ffprobe gives them, such as "bt470bg"; an empty string stands for a clip that
    // carries no such tag.
    std::string matrix = "", transfer = "";
    bool subtitles = false;
    // The cases fill one or the other: timecode holds a tag ffmpeg accepts, unusableTimecode the
    // raw text of one it refuses, which the warning then quotes.
    std::string timecode = "", unusableTimecode = "";
};

// One command to build and what must be true of it. The defaults describe opaque 8-bit pictures of
// 64x48 going into MP4 with nothing chosen by the user, so a case names only what differs. The
// cases use designated initializers, which must follow the order of declaration: a new field goes
// where the existing cases still name their fields in order.
struct ArgumentCase {
    const char* name;
    std::optional<Source> source = std::nullopt;  // none for pictures
    // The name the user gave. Its extension stands for the container, and the expected messages
    // quote it.
    std::string out = "out.mp4";
    // The size matters to some choices. The default 64x48 lies below the 256x120 that DNxHR needs,
    // which codec_too_small relies on, so cases that expect DNxHR set 320x180. For pictures it
    // also decides the matrix: 720x576 expects bt601 and 1280x720 expects bt709.
    int width = 64, height = 48;
    // deep speaks only of the rendered frames. Cases with a 10-bit source leave it false and still
    // expect a 10-bit pixel format, because Build works out the depth of the source from its pixel
    // format. alpha is different: it is passed on for both the target and the source, so a case
    // with a yuva source has to set it as well.
    bool deep = false, alpha = false;
    // Filled by position in the cases: video codec or encoder name, quality, audio codec, then the
    // KEY=VALUE encoder options. An empty string or nullopt leaves that part to zmosaic, as in
    // {"", 10}, which sets only the quality.
    EncoderChoice choice = {};
    std::optional<FrameRate> fps = std::nullopt;
    // Options and their values that must follow each other in the command ("-c:v", "ffv1").
    std::vector<std::pair<std::string, std::string>> expected = {};
    // Compared whole with every argument, so "-timecode" is not found in the value "timecode="
    // that follows "-metadata".
    std::vector<std::string> absent = {};  // options the command must not hold
    // This and the next two must never be null, because the test reads their first character to
    // see whether they are empty. An empty note or warning is itself a check: the command must
    // then be built without telling the user anything of that kind.
    const char* note = "";                 // part of a line told to the user; "" for none
    const char* refusal = "";              // part of the message of a refusal; "" for none
    const char* warning = "";              // part of a warning; "" for none
    // Compared in effect with the timecode of the source: when both are "01:00:00:00" the tag is
    // kept, and when this one stays empty while the source has one, the case expects the tag to be
    // cleared and a warning.
    std::string timecode = "";             // of the first frame rendered
};

// Turns a case into the structures EncoderArguments takes and returns the command. Notes and
// warnings come back through plan, so the caller must pass a fresh one for each command. A refusal
// leaves as the std::invalid_argument that EncoderArguments throws; nothing is caught here.
std::vector<std::string> Build(const ArgumentCase& c, EncoderPlan& plan) {
    VideoInfo info;
    // No such file exists or is needed; the name only has to turn up in messages such as "leaves
    // out the subtitles of in.src".
    info.path = "in.src";
    VideoTarget target;
    target.width = c.width, target.height = c.height;
    target.eightBit = !c.deep;
    target.alpha = c.alpha;
    target.choice = c.choice;
    target.fps = c.fps;
    target.timecode = c.timecode;
    // Without a source the target keeps its default source and rate, which is how a case stands
    // for rendered pictures instead of a video.
    if (c.source) {
        info.codec = c.source->codec, info.profile = c.source->profile;
        info.pixelFormat = c.source->pixelFormat;
        // Taken from the pixel format and not from c.deep, so that "yuv420p10le" counts as deep
        // without the case saying so.
        info.deep = FormatIsDeep(info.pixelFormat, 0);
        info.hasAlpha = c.alpha;
        info.rate = c.source->rate, info.averageRate = c.source->average;
        // The two fractions are compared by cross-multiplying, which needs no division and treats
        // 50/2 and 25/1 as equal. For kVfr, 48/1 against 173/6 gives 48 * 6 = 288 and 173 * 1 =
        // 173, so the rate is variable; 25/1 against 25/1 gives 25 on both sides, so it is
        // constant.
        info.variableRate =
            c.source->rate.num * c.source->average.den != c.source->average.num * c.source->rate.den;
        info.audioCodecs = c.source->audio, info.audioChannels = c.source->channels;
        // Derived from the list, so a case cannot claim audio without naming a codec, or the other
        // way round.
        info.hasAudio = !info.audioCodecs.empty();
        info.colorSpace = c.source->matrix, info.colorTransfer = c.source->transfer;
        info.hasSubtitles = c.source->subtitles;
        info.timecode = c.source->timecode, info.unusableTimecode = c.source->unusableTimecode;
        // Only a pointer to the local info is stored. That holds because the command is built
        // before this function returns; neither target nor the pointer may be kept beyond it.
        target.source = &info;
        // The nominal rate, not the average. For a variable-rate clip the two differ, and the
        // retiming cases expect the average: kVfr has 48/1 here but goes into AVI at 173/6.
        target.rate = info.rate;
    }
    // The first name is the file the command writes to, the second the one the user asked for.
    // "out.tmp" says nothing of a container, so the choice of codecs and the messages have to rest
    // on c.out.
    return EncoderArguments("out.tmp", c.out, target, plan);
}

// Holds no state of its own: each case builds its command anew, so the cases can run alone or in
// any order.
class EncoderArgumentsTest : public ::testing::TestWithParam<ArgumentCase> {};

// A case takes one of two ways: with a refusal, only the exception is checked; otherwise the
// command, the notes and the warnings all are. The checks are expectations, so one run reports
// every mismatch of a case.
TEST_P(EncoderArgumentsTest, Command) {
    const ArgumentCase& c = GetParam();
    EncoderPlan plan;
    if (*c.refusal) {
        // Only std::invalid_argument counts as a refusal. An exception of another type is not
        // caught here, and GoogleTest reports it as a failure of the case.
        try {
            Build(c, plan);
            ADD_FAILURE() << "not refused";
        } catch (const std::invalid_argument& e) {
            // A part of the message is enough, so a case can leave out the end of a long list, as
            // codec_unknown does after "prores".
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
        }
        // Nothing more can be checked, since no command was returned. Whatever a refusal case says
        // in expected, absent, note or warning would go unread.
        return;
    }
    const std::vector<std::string> args = Build(c, plan);
    // Joined only for the failure messages; the checks work on the separate arguments, where a
    // value with spaces or an empty one stays a single entry.
    std::string command;
    for (const std::string& arg : args) command += " " + arg;
    // The pairs may stand anywhere in the command and in any order; only an option and its own
    // value must be neighbours.
    for (const auto& [option, value] : c.expected) {
        bool found = false;
        // Stops one short of the end because each option is compared together with the argument
        // after it. The scan goes on past an occurrence with another value, so an option given
        // several times passes if one of them has the expected value. For "-vf", "fps=173/6" also
        // matches a chain that begins with it and goes on with further filters, but not one where
        // it comes later.
        for (size_t i = 0; i + 1 < args.size(); ++i) {
            if (args[i] != option) continue;
            // A filter chain is matched by its start.
            found = found || args[i + 1] == value || (option == "-vf" && args[i + 1].rfind(value, 0) == 0);
        }
        EXPECT_TRUE(found) << option << " " << value << " not in" << command;
    }
    for (const std::string& option : c.absent)
        EXPECT_EQ(std::find(args.begin(), args.end(), option), args.end()) << option << " in" << command;
    // The newline after each note keeps the end of one and the start of the next from forming the
    // expected text between them.
    std::string notes;
    for (const std::string& note : plan.notes) notes += note + "\n";
    // One note with the expected text is enough and further ones pass. Without an expected text
    // there must be none at all, so a case such as ten_bit_h264_into_mov_stays_h264 also proves
    // that keeping the codec of the source is not announced.
    if (*c.note) {
        EXPECT_NE(notes.find(c.note), std::string::npos) << notes;
    } else {
        EXPECT_EQ(notes, "");
    }
    std::string warnings;
    for (const std::string& warning : plan.warnings) warnings += warning + "\n";
    // Warnings are held apart from notes, so a loss such as dropped alpha must be reported as a
    // warning: alpha_dropped_where_the_container_has_none expects the codec change in the notes
    // and the lost alpha here.
    if (*c.warning) {
        EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
    } else {
        EXPECT_EQ(warnings, "");
    }
}

// A 10-bit 4:2:2 source without alpha, at the constant default rate of 25/1.
const Source kProResHq{"prores", "HQ", "yuv422p10le"};
// The plain source, 8-bit 4:2:0 at 25/1 without audio or tags, for cases where the container, the
// user's choice or --fps is what matters.
const Source kH264{"h264", "High", "yuv420p"};
// Nominal rate 48/1, average 173/6 or about 28.83 frames a second. The average is deliberately no
// broadcast rate: AVI takes 173/6 as it is, while the MXF case expects 30000/1001, about 29.97.
const Source kVfr{"h264", "High", "yuv420p", {48, 1}, {173, 6}};

// The last argument names each test after its case, so the names must be unique and made of
// letters, digits and underscores, as GoogleTest requires. Cases of one group differ in a single
// circumstance, which shows what decides: VP9 into .mov becomes H.264 when it has 8 bits and
// ProRes 422 HQ when it has 10. For audio, the number in the option is the stream:
// pcm_51_into_each expects "alac" for streams 0 and 2 and "copy" for the AAC in stream 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncoderArgumentsTest,
    ::testing::Values(
        // The source's codec, profile and layout where the container holds them.
        ArgumentCase{.name = "prores_stays_prores",
                     .source = kProResHq,
                     .out = "out.mov",
                     .expected = {{"-c:v", "prores_ks"}, {"-profile:v", "hq"}, {"-pix_fmt", "yuv422p10le"}}},
        ArgumentCase{
            .name = "prores_4444_keeps_alpha",
            .source = Source{"prores", "4444", "yuva444p10le"},
            .out = "out.mkv",
            .alpha = true,
            .expected = {{"-c:v", "prores_ks"}, {"-profile:v", "4444"}, {"-pix_fmt", "yuva444p10le"}}},
        // The mov muxer would tag 10-bit 4:2:2 H.264 as AVC-Intra unless told, and strictly.
        ArgumentCase{.name = "h264_422_tagged_avc1_in_mov",
                     .source = Source{"h264", "High 4:2:2", "yuv422p10le"},
                     .out = "out.mov",
                     .width = 1920,
                     .height = 1080,
                     .expected = {{"-c:v", "libx264"},
                                  {"-pix_fmt", "yuv422p10le"},
                                  {"-tag:v", "avc1"},
                                  {"-strict", "unofficial"}}},
        ArgumentCase{.name = "hevc_tagged_hvc1_quietly",
                     .source = Source{"hevc", "Main 10", "yuv420p10le"},
                     .expected = {{"-c:v", "libx265"},
                                  {"-tag:v", "hvc1"},
                                  {"-x265-params", "log-level=error"},
                                  {"-crf", "18"}}},
        ArgumentCase{.name = "main_profile_kept",
                     .source = Source{"h264", "Main", "yuv420p"},
                     .out = "out.mkv",
                     .expected = {{"-profile:v", "main"}},
                     .absent = {"-tag:v"}},
        ArgumentCase{.name = "ffv1_stays_ffv1",
                     .source = Source{"ffv1", "", "yuv420p10le"},
                     .out = "out.nut",
                     .expected = {{"-c:v", "ffv1"}, {"-level", "3"}, {"-pix_fmt", "yuv420p10le"}},
                     .absent = {"-crf"}},
        ArgumentCase{
            .name = "dnxhr_stays_dnxhr",
            .source = Source{"dnxhd", "DNXHR HQX", "yuv422p10le"},
            .out = "out.mxf",
            .width = 320,
            .height = 180,
            .expected = {{"-c:v", "dnxhd"}, {"-profile:v", "dnxhr_hqx"}, {"-pix_fmt", "yuv422p10le"}}},
        ArgumentCase{
            .name = "vp9_keeps_alpha",
            .source = Source{"vp9", "Profile 0", "yuva420p"},
            .out = "out.webm",
            .alpha = true,
            .expected = {{"-c:v", "libvpx-vp9"}, {"-pix_fmt", "yuva420p"}, {"-crf", "18"}, {"-b:v", "0"}}},
        // Otherwise the best the container holds, said in one line.
        ArgumentCase{
            .name = "ffv1_into_mp4",
            .source = Source{"ffv1", "", "yuv422p10le"},
            .out = "out.mp4",
            .expected =
                {{"-c:v", "libx264"}, {"-crf", "18"}, {"-pix_fmt", "yuv422p10le"}, {"-tag:v", "avc1"}},
            .note = "out.mp4: .mp4 does not hold FFV1; encoded as H.264 at CRF 18, visually lossless"},
        ArgumentCase{.name = "ten_bit_h264_into_mov_stays_h264",
                     .source = Source{"h264", "High 10", "yuv420p10le"},
                     .out = "out.mov",
                     .expected = {{"-c:v", "libx264"}, {"-pix_fmt", "yuv420p10le"}}},
        ArgumentCase{.name = "vp9_into_mov_becomes_h264",
                     .source = Source{"vp9", "Profile 0", "yuv420p"},
                     .out = "out.mov",
                     .expected = {{"-c:v", "libx264"}},
                     .note = ".mov does not hold VP9"},
        ArgumentCase{.name = "deep_vp9_into_mov_becomes_prores",
                     .source = Source{"vp9", "Profile 2", "yuv420p10le"},
                     .out = "out.mov",
                     .expected = {{"-c:v", "prores_ks"}, {"-profile:v", "hq"}, {"-pix_fmt", "yuv422p10le"}},
                     .note = "encoded as ProRes 422 HQ"},
        ArgumentCase{.name = "small_dnxhr_into_mxf_becomes_mpeg2",
                     .source = Source{"dnxhd", "DNXHR HQ", "yuv422p"},
                     .out = "out.mxf",
                     .expected = {{"-c:v", "mpeg2video"}, {"-q:v", "2"}, {"-pix_fmt", "yuv422p"}},
                     .note = "DNxHR takes frames of at least 256x120"},
        ArgumentCase{.name = "h264_into_mpg_becomes_mpeg2",
                     .source = kH264,
                     .out = "out.mpg",
                     .expected = {{"-c:v", "mpeg2video"}, {"-q:v", "2"}, {"-pix_fmt", "yuv420p"}},
                     .absent = {"-enc_time_base:v"},
                     .note = ".mpg does not hold H.264"},
        ArgumentCase{
            .name = "alpha_dropped_where_the_container_has_none",
            .source = Source{"prores", "4444", "yuva444p10le"},
            .out = "out.mp4",
            .alpha = true,
            .expected = {{"-c:v", "libx264"}, {"-pix_fmt", "yuv444p10le"}},
            .note = ".mp4 does not hold ProRes",
            .warning = "out.mp4 cannot hold alpha, which was dropped (.mov, .mkv and .webm keep it)"},
        // Pictures: 4:2:0 that every player shows, 10 bits when deeper, the matrix of the size.
        ArgumentCase{.name = "sd_pictures_bt601",
                     .out = "out.mp4",
                     .width = 720,
                     .height = 576,
                     .expected = {{"-c:v", "libx264"},
                                  {"-pix_fmt", "yuv420p"},
                                  {"-vf", "scale=out_color_matrix=bt601"},
                                  {"-colorspace", "smpte170m"}}},
        ArgumentCase{.name = "hd_pictures_bt709",
                     .out = "out.mkv",
                     .width = 1280,
                     .height = 720,
                     .expected = {{"-vf", "scale=out_color_matrix=bt709"}, {"-colorspace", "bt709"}}},
        ArgumentCase{.name = "deep_pictures_keep_ten_bits",
                     .out = "out.mov",
                     .deep = true,
                     .expected = {{"-c:v", "prores_ks"}, {"-pix_fmt", "yuv422p10le"}}},
        ArgumentCase{.name = "pictures_with_alpha_into_mkv",
                     .out = "out.mkv",
                     .alpha = true,
                     .expected = {{"-c:v", "ffv1"}, {"-pix_fmt", "yuva444p"}}},
        ArgumentCase{.name = "rgb_video_stays_rgb_in_a_codec_of_rgb",
                     .source = Source{"png", "", "rgb24", {25, 1}, {25, 1}, {}, {}, "gbr"},
                     .out = "out.mkv",
                     .expected = {{"-c:v", "png"}, {"-pix_fmt", "rgb24"}},
                     .absent = {"-colorspace"}},
        // ffprobe names the gamma curves after the systems; the encoder by the curve.
        ArgumentCase{
            .name = "gamma_28_transfer",
            .source = Source{"h264", "High", "yuv420p", {25, 1}, {25, 1}, {}, {}, "bt470bg", "bt470bg"},
            .expected = {{"-color_trc", "gamma28"},
                         {"-colorspace", "bt470bg"},
                         {"-vf", "scale=out_color_matrix=bt601"}}},
        ArgumentCase{.name = "gamma_22_transfer",
                     .source = Source{"h264", "High", "yuv420p", {25, 1}, {25, 1}, {}, {}, "", "bt470m"},
                     .out = "out.mkv",
                     .expected = {{"-color_trc", "gamma22"}},
                     .absent = {"-colorspace"}},
        // The user's choice.
        ArgumentCase{.name = "chosen_codec_and_quality",
                     .source = kProResHq,
                     .out = "out.mkv",
                     .choice = {"hevc", 23},
                     .expected = {{"-c:v", "libx265"}, {"-crf", "23"}, {"-pix_fmt", "yuv422p10le"}},
                     .absent = {"-tag:v"}},
        ArgumentCase{.name = "chosen_by_encoder_name",
                     .source = kH264,
                     .out = "out.mov",
                     .choice = {"prores_ks"},
                     .expected = {{"-c:v", "prores_ks"}, {"-profile:v", "hq"}}},
        ArgumentCase{.name = "encoder_options_for_the_video",
                     .source = kH264,
                     .out = "out.mp4",
                     .choice = {"", std::nullopt, "", {"preset=slow", "x264-params=keyint=12:bframes=0"}},
                     .expected = {{"-preset:v", "slow"}, {"-x264-params:v", "keyint=12:bframes=0"}}},
        ArgumentCase{.name = "codec_the_container_cannot_hold",
                     .source = kH264,
                     .out = "out.webm",
                     .choice = {"h264"},
                     .refusal = "--video-codec h264: .webm does not hold H.264 (it holds vp9, av1)"},
        ArgumentCase{.name = "codec_unknown",
                     .source = kH264,
                     .out = "out.mkv",
                     .choice = {"theora"},
                     .refusal = "--video-codec theora: not a codec zmosaic encodes (h264, hevc, prores"},
        ArgumentCase{.name = "codec_too_small",
                     .source = kH264,
                     .out = "out.mov",
                     .choice = {"dnxhr"},
                     .refusal = "DNxHR takes frames of at least 256x120, not 64x48"},
        ArgumentCase{.name = "quality_of_a_codec_without_one",
                     .source = kProResHq,
                     .out = "out.mov",
                     .choice = {"", 10},
                     .refusal = "--quality: ProRes has no quality scale; its profile sets it"},
        ArgumentCase{.name = "quality_out_of_range",
                     .source = kH264,
                     .out = "out.mp4",
                     .choice = {"", 52},
                     .refusal = "--quality 52: H.264 takes 0 (best) to 51"},
        // Time: frames keep their times where the container and codec keep them; elsewhere
        // they are retimed by time to the clip's average rate, or to --fps.
        ArgumentCase{.name = "variable_rate_kept_in_mp4",
                     .source = kVfr,
                     .out = "out.mp4",
                     .expected = {{"-enc_time_base:v", "-1"}, {"-fps_mode", "passthrough"}},
                     .absent = {"-vf"}},
        ArgumentCase{.name = "variable_rate_retimed_in_avi",
                     .source = kVfr,
                     .out = "out.avi",
                     .expected = {{"-vf", "fps=173/6"}},
                     .absent = {"-enc_time_base:v"},
                     .note = "out.avi: the frames are retimed by their times to 173/6 frames a second"},
        ArgumentCase{.name = "variable_rate_retimed_to_a_broadcast_rate",
                     .source = kVfr,
                     .out = "out.mxf",
                     .width = 320,
                     .height = 180,
                     .expected = {{"-vf", "fps=30000/1001"}, {"-c:v", "dnxhd"}},
                     .note = "retimed by their times to 30000/1001 frames a second"},
        ArgumentCase{.name = "fps_retimes",
                     .source = kH264,
                     .out = "out.mkv",
                     .fps = FrameRate{24000, 1001},
                     .expected = {{"-vf", "fps=24000/1001"}},
                     .absent = {"-enc_time_base:v"},
                     .note = "retimed by their times to 24000/1001 frames a second"},
        ArgumentCase{.name = "fps_an_mpeg2_codec_cannot_take",
                     .source = kH264,
                     .out = "out.mpg",
                     .fps = FrameRate{27, 1},
                     .refusal = "--fps 27/1: MPEG-2 in .mpg takes 23.976, 24, 25"},
        // Audio: copied where the container holds it, lossless kept lossless where it can be,
        // else the container's best at a rate that keeps it.
        ArgumentCase{.name = "pcm_51_into_each",
                     .source = Source{"prores",
                                      "HQ",
                                      "yuv422p10le",
                                      {25, 1},
                                      {25, 1},
                                      {"pcm_s24le", "aac", "pcm_s24le"},
                                      {6, 2, 6}},
                     .out = "out.mp4",
                     .expected = {{"-c:a:0", "alac"}, {"-c:a:1", "copy"}, {"-c:a:2", "alac"}},
                     .note = ".mp4 does not hold ProRes"},
        // ffmpeg writes FLAC into MP4 only as an experiment.
        ArgumentCase{.name = "flac_into_mp4_becomes_alac",
                     .source = Source{"h264", "High", "yuv420p", {25, 1}, {25, 1}, {"flac"}, {2}},
                     .out = "out.mp4",
                     .expected = {{"-c:a:0", "alac"}}},
        ArgumentCase{.name = "pcm_kept_in_mkv",
                     .source = Source{"h264", "High", "yuv420p", {25, 1}, {25, 1}, {"pcm_s24le"}, {6}},
                     .out = "out.mkv",
                     .expected = {{"-c:a:0", "copy"}}},
        ArgumentCase{.name = "pcm_into_webm",
                     .source = Source{"vp9", "Profile 0", "yuv420p", {25, 1}, {25, 1}, {"pcm_s24le"}, {6}},
                     .out = "out.webm",
                     .expected = {{"-c:a:0", "libopus"}, {"-b:a:0", "768k"}}},
        ArgumentCase{.name = "pcm_into_mxf_at_48k",
                     .source = Source{"dnxhd", "DNXHR HQ", "yuv422p", {25, 1}, {25, 1}, {"pcm_s24le"}, {2}},
                     .out = "out.mxf",
                     .width = 320,
                     .height = 180,
                     .expected = {{"-c:a:0", "pcm_s24le"}, {"-ar:a:0", "48000"}}},
        ArgumentCase{.name = "surround_into_mpg",
                     .source = Source{"mpeg2video", "Main", "yuv420p", {25, 1}, {25, 1}, {"aac"}, {6}},
                     .out = "out.mpg",
                     .expected = {{"-c:a:0", "ac3"}, {"-b:a:0", "448k"}}},
        ArgumentCase{.name = "chosen_audio_codec",
                     .source = Source{"h264", "High", "yuv420p", {25, 1}, {25, 1}, {"aac"}, {2}},
                     .out = "out.mkv",
                     .choice = {"", std::nullopt, "flac"},
                     .expected = {{"-c:a:0", "flac"}}},
        // The source's tags that the video cannot carry are left out, and said.
        ArgumentCase{.name = "timecode_of_the_first_frame_kept",
                     .source = Source{.codec = "h264",
                                      .profile = "High",
                                      .pixelFormat = "yuv420p",
                                      .timecode = "01:00:00:00"},
                     .out = "out.mov",
                     .expected = {{"-timecode", "01:00:00:00"}},
                     .absent = {"-metadata"},
                     .timecode = "01:00:00:00"},
        ArgumentCase{.name = "timecode_of_a_later_first_frame_left_out",
                     .source = Source{.codec = "h264",
                                      .profile = "High",
                                      .pixelFormat = "yuv420p",
                                      .timecode = "01:00:00:00"},
                     .out = "out.mov",
                     .expected = {{"-metadata", "timecode="}},
                     .absent = {"-timecode"},
                     .warning = "out.mov leaves out the timecode of in.src, which is that of frame 0"},
        ArgumentCase{
            .name = "timecode_tag_ffmpeg_refuses_left_out",
            .source = Source{.codec = "h264",
                             .profile = "High",
                             .pixelFormat = "yuv420p",
                             .unusableTimecode = "25:99:00:00"},
            .out = "out.mov",
            .expected = {{"-metadata", "timecode="}},
            .warning = "out.mov leaves out the timecode tag \"25:99:00:00\" of in.src, which is not a "
                       "timecode ffmpeg takes back"},
        ArgumentCase{
            .name = "subtitles_left_out",
            .source = Source{.codec = "h264", .profile = "High", .pixelFormat = "yuv420p", .subtitles = true},
            .warning = "out.mp4 leaves out the subtitles of in.src"},
        ArgumentCase{.name = "audio_codec_the_container_cannot_hold",
                     .source = Source{"h264", "High", "yuv420p", {25, 1}, {25, 1}, {"aac"}, {2}},
                     .out = "out.mp4",
                     .choice = {"", std::nullopt, "pcm_s24le"},
                     .refusal = "--audio-codec pcm_s24le: .mp4 does not hold pcm_s24le"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zm::cli
