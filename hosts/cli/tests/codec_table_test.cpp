// Every kind of master into every container zmosaic writes: the result must decode with ffmpeg
// without one error, in the codec, profile, bit depth and chroma the source's codec policy gives:
// the source's own where the container holds it, else the best the container holds. ffmpeg
// makes the sources and ffprobe reads what came out.
#include "CliHarness.h"

namespace zmtest {
namespace {

// Makes one short source per row with ffmpeg, renders it into each container in this list, and
// checks that the result decodes without complaint and that ffprobe reports the format the row
// expects. The list and a row's expected values are tied by position alone: entry i of expected
// belongs to container i here. Adding, removing or moving a container therefore means the same
// change in every row of the table below. A row looks at either the video or the audio of its
// outputs, as its streams field says.
const char* const kContainers[] = {"mp4", "mov", "mkv", "webm", "avi", "mxf", "mpg", "ts", "nut"};

// The make text is pasted unquoted into a shell command, so it is split at spaces and any
// character special to the shell would need quoting inside it. The extension also tells ffmpeg
// which container to write the source in.
struct SourceKind {
    const char* name;
    std::string make;  // ffmpeg's options after the inputs, making "in.<extension>"
    const char* extension;
    const char* streams;  // what is read back: "v:0" or "a:0"
    // What comes out in each container, in the order of kContainers: codec,profile,pix_fmt for
    // video, codec,channels for audio.
    std::vector<std::string> expected;
};

class CodecTableTest : public CliTest, public ::testing::WithParamInterface<SourceKind> {};

TEST_P(CodecTableTest, DecodesCleanlyAsThePolicySays) {
    const SourceKind& c = GetParam();
    const std::string in = std::string("in.") + c.extension;
    // Goes through sh because c.make holds several options in one string, which RunProgram would
    // quote as a single argument. Both inputs are always offered and the row's -map options pick
    // from them. The picture lasts 0.12 s at 25 frames a second, which is 3 frames, and starts as
    // 10-bit 4:4:4 with alpha, so a row's -pix_fmt can only keep or reduce it. The inner quotes
    // keep the shell from reading the brackets and stars of the sound formula.
    const RunResult made = RunProgram(
        {"sh", "-c",
         "ffmpeg -v error -y -f lavfi -i testsrc2=size=256x144:rate=25:duration=0.12,format=yuva444p10le "
         "-f lavfi -i 'aevalsrc=sin(440*2*PI*t):s=48000:d=0.12:c=5.1' " +
             c.make + " " + in});
    ASSERT_EQ(made.status, 0) << made.err;
    // Stops before the loop, where a row with too few values would be read past its end.
    ASSERT_EQ(c.expected.size(), std::size(kContainers));
    // A failed render ends the whole row here, leaving the later containers untried, while a wrong
    // format or a decoding error is recorded and the loop goes on.
    for (size_t i = 0; i < std::size(kContainers); ++i) {
        const std::string out = std::string("out.") + kContainers[i];
        // Names the pair in any failure below, since one test covers all the containers.
        SCOPED_TRACE(in + " to " + out);
        const RunResult run = Zmosaic({"render", in, out, "-q", "--cell-size", "16"});
        ASSERT_EQ(run.status, 0) << run.err;
        // Decodes the output in full and throws the frames away. ffmpeg can report damaged data
        // and still exit with 0, so the error text has to be empty as well as the status 0.
        const RunResult decoded = RunProgram({"ffmpeg", "-v", "error", "-i", out, "-f", "null", "-"});
        EXPECT_EQ(decoded.status, 0);
        EXPECT_EQ(decoded.err, "") << "decoding errors";
        // The first letter of the stream selector decides which properties are asked for: "v:0"
        // gives a line such as "h264,High,yuv420p", "a:0" one such as "ac3,6".
        const char* entries =
            c.streams[0] == 'v' ? "stream=codec_name,profile,pix_fmt" : "stream=codec_name,channels";
        const RunResult probe = RunProgram({"ffprobe", "-v", "error", "-select_streams", c.streams,
                                            "-show_entries", entries, "-of", "csv=p=0", out});
        // Keeps the first line only, in case the stream is listed more than once, and then drops
        // trailing commas, so "ac3,6," compares as "ac3,6". If ffprobe prints nothing, got is
        // empty and the comparison fails.
        std::string got = probe.out.substr(0, probe.out.find('\n'));
        while (!got.empty() && got.back() == ',') got.pop_back();
        // Adds what zmosaic wrote to its error output during the render, to help explain a codec
        // that was not expected.
        EXPECT_EQ(got, c.expected[i]) << run.err;
    }
}

// Read a row's values against kContainers. For vp9, entry 0 (mp4) and entry 2 (mkv) keep VP9,
// while entry 1 (mov) becomes H.264. For h264_8_bit, entry 5 (mxf) becomes DNxHR, and its chroma
// goes from 4:2:0 to 4:2:2. For hevc_10_bit, entry 4 (avi) becomes H.264 but stays at 10 bits. The
// last row reads the sound instead: PCM stays in mov but becomes ALAC in mp4, Opus in webm and
// AC-3 in mpg and ts, with all 6 channels kept.
INSTANTIATE_TEST_SUITE_P(
    Sources, CodecTableTest,
    ::testing::Values(
        SourceKind{"prores_422_hq",
                   "-map 0:v -c:v prores_ks -profile:v hq -pix_fmt yuv422p10le",
                   "mov",
                   "v:0",
                   {"h264,High 4:2:2,yuv422p10le", "prores,HQ,yuv422p10le", "prores,HQ,yuv422p10le",
                    "vp9,Profile 3,yuv422p10le", "h264,High 4:2:2,yuv422p10le", "dnxhd,DNXHR HQX,yuv422p10le",
                    "mpeg2video,4:2:2,yuv422p", "h264,High 4:2:2,yuv422p10le", "prores,HQ,yuv422p10le"}},
        // Alpha stays where the container holds a codec of alpha (VP9 keeps it at 8 bits, in a
        // side stream that ffmpeg's own VP9 decoder leaves out).
        SourceKind{
            "prores_4444_alpha",
            "-map 0:v -c:v prores_ks -profile:v 4444 -pix_fmt yuva444p10le",
            "mov",
            "v:0",
            {"h264,High 4:4:4 Predictive,yuv444p10le", "prores,4444,yuva444p12le", "prores,4444,yuva444p12le",
             "vp9,Profile 0,yuv420p", "h264,High 4:4:4 Predictive,yuv444p10le", "dnxhd,DNXHR 444,yuv444p10le",
             "mpeg2video,4:2:2,yuv422p", "h264,High 4:4:4 Predictive,yuv444p10le",
             "prores,4444,yuva444p12le"}},
        SourceKind{
            "dnxhr_hqx",
            "-map 0:v -c:v dnxhd -profile:v dnxhr_hqx -pix_fmt yuv422p10le",
            "mxf",
            "v:0",
            {"h264,High 4:2:2,yuv422p10le", "dnxhd,DNXHR HQX,yuv422p10le", "dnxhd,DNXHR HQX,yuv422p10le",
             "vp9,Profile 3,yuv422p10le", "h264,High 4:2:2,yuv422p10le", "dnxhd,DNXHR HQX,yuv422p10le",
             "mpeg2video,4:2:2,yuv422p", "h264,High 4:2:2,yuv422p10le", "h264,High 4:2:2,yuv422p10le"}},
        SourceKind{"ffv1_10_bit",
                   "-map 0:v -c:v ffv1 -pix_fmt yuv420p10le",
                   "mkv",
                   "v:0",
                   {"h264,High 10,yuv420p10le", "ffv1,unknown,yuv420p10le", "ffv1,unknown,yuv420p10le",
                    "vp9,Profile 2,yuv420p10le", "ffv1,unknown,yuv420p10le", "dnxhd,DNXHR HQX,yuv422p10le",
                    "mpeg2video,Main,yuv420p", "h264,High 10,yuv420p10le", "ffv1,unknown,yuv420p10le"}},
        SourceKind{"h264_8_bit",
                   "-map 0:v -c:v libx264 -pix_fmt yuv420p",
                   "mp4",
                   "v:0",
                   {"h264,High,yuv420p", "h264,High,yuv420p", "h264,High,yuv420p", "vp9,Profile 0,yuv420p",
                    "h264,High,yuv420p", "dnxhd,DNXHR HQ,yuv422p", "mpeg2video,Main,yuv420p",
                    "h264,High,yuv420p", "h264,High,yuv420p"}},
        SourceKind{"h264_10_bit",
                   "-map 0:v -c:v libx264 -pix_fmt yuv420p10le",
                   "mp4",
                   "v:0",
                   {"h264,High 10,yuv420p10le", "h264,High 10,yuv420p10le", "h264,High 10,yuv420p10le",
                    "vp9,Profile 2,yuv420p10le", "h264,High 10,yuv420p10le", "dnxhd,DNXHR HQX,yuv422p10le",
                    "mpeg2video,Main,yuv420p", "h264,High 10,yuv420p10le", "h264,High 10,yuv420p10le"}},
        SourceKind{"hevc_10_bit",
                   "-map 0:v -c:v libx265 -x265-params log-level=error -tag:v hvc1 -pix_fmt yuv420p10le",
                   "mp4",
                   "v:0",
                   {"hevc,Main 10,yuv420p10le", "hevc,Main 10,yuv420p10le", "hevc,Main 10,yuv420p10le",
                    "vp9,Profile 2,yuv420p10le", "h264,High 10,yuv420p10le", "dnxhd,DNXHR HQX,yuv422p10le",
                    "mpeg2video,Main,yuv420p", "hevc,Main 10,yuv420p10le", "hevc,Main 10,yuv420p10le"}},
        SourceKind{"vp9",
                   "-map 0:v -c:v libvpx-vp9 -pix_fmt yuv420p",
                   "webm",
                   "v:0",
                   {"vp9,Profile 0,yuv420p", "h264,High,yuv420p", "vp9,Profile 0,yuv420p",
                    "vp9,Profile 0,yuv420p", "h264,High,yuv420p", "dnxhd,DNXHR HQ,yuv422p",
                    "mpeg2video,Main,yuv420p", "h264,High,yuv420p", "vp9,Profile 0,yuv420p"}},
        SourceKind{"pcm_24_bit_5_1",
                   "-map 0:v -map 1:a -c:v prores_ks -pix_fmt yuv422p10le -c:a pcm_s24le",
                   "mov",
                   "a:0",
                   {"alac,6", "pcm_s24le,6", "pcm_s24le,6", "opus,6", "pcm_s24le,6", "pcm_s24le,6", "ac3,6",
                    "ac3,6", "pcm_s24le,6"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zmtest
