// What a picture file carries besides its pixels reaches the output through the image
// library; what is not rendered (more parts, more channels) is said; a picture that gains
// transparent pixels gains alpha where the format holds it, and a warning where not.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>

#include "CliHarness.h"

namespace zmtest {
namespace {

struct MetadataCase {
    const char* name;
    std::string fixture;  // oiiotool arguments making in.*
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> attributes;  // of the output, as text
    std::string message;                                          // in the error output
};

class PictureMetadataTest : public CliTest, public ::testing::WithParamInterface<MetadataCase> {};

TEST_P(PictureMetadataTest, IsCarriedOrSaid) {
    const MetadataCase& c = GetParam();
    const RunResult made = RunProgram({"sh", "-c", "oiiotool " + c.fixture});
    ASSERT_EQ(made.status, 0) << made.err;
    const RunResult run = Zmosaic(c.args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    auto in = OIIO::ImageInput::open(Path(c.args[2]));
    ASSERT_TRUE(in);
    const OIIO::ImageSpec& layout = in->spec();
    const std::map<std::string, std::string> geometry = {
        {"window", std::to_string(layout.x) + "," + std::to_string(layout.y) + " " +
                       std::to_string(layout.width) + "x" + std::to_string(layout.height) + " of " +
                       std::to_string(layout.full_width) + "x" + std::to_string(layout.full_height)},
        {"channels", std::to_string(layout.nchannels)},
        {"names", OIIO::Strutil::join(layout.channelnames, ",")},
        {"orientation", std::to_string(layout.get_int_attribute("Orientation", 1))}};
    for (const auto& [name, expected] : c.attributes) {
        const auto known = geometry.find(name);
        const OIIO::ParamValue* attribute = layout.find_attribute(name);
        const std::string value = known != geometry.end() ? known->second
                                  : attribute             ? attribute->get_string()
                                                          : "";
        EXPECT_EQ(value, expected) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureMetadataTest,
    ::testing::Values(
        MetadataCase{
            "exr_windows_and_attributes",
            "--pattern checker 32x24 4 --origin +5+7 --fullsize 64x48+0+0 --attrib zirva:note kept -o in.exr",
            {"render", "in.exr", "out.exr", "-q"},
            {{"window", "0,0 64x48 of 64x48"}, {"zirva:note", "kept"}}},
        // Written upright: the orientation is applied before rendering.
        MetadataCase{
            "orientation_applied_resolution_kept",
            "--pattern checker 16x24 3 -d uint8 --attrib Orientation 6 --attrib:type=float XResolution 300 "
            "--attrib ResolutionUnit inch -o in.tif",
            {"render", "in.tif", "out.tif", "-q"},
            {{"window", "0,0 24x16 of 24x16"},
             {"orientation", "1"},
             {"XResolution", "300"},
             {"ResolutionUnit", "in"}}},
        MetadataCase{"jpeg_orientation_applied",
                     "--pattern checker 16x24 3 -d uint8 --orientation 8 -o in.jpg",
                     {"render", "in.jpg", "out.jpg", "-q"},
                     {{"window", "0,0 24x16 of 24x16"}, {"orientation", "1"}}},
        // Pixels twice as tall as wide, each three times wider than tall: 2/3.
        MetadataCase{"pixel_aspect_of_uneven_downsampling",
                     "--pattern checker 64x48 3 -o in.exr",
                     {"render", "in.exr", "out.exr", "-q", "--downsample", "1/2x1/3"},
                     {{"window", "0,0 32x16 of 32x16"}, {"PixelAspectRatio", "0.666667"}}},
        MetadataCase{"pixel_aspect_of_the_input_kept_and_downsampled",
                     "--pattern checker 64x48 3 --attrib:type=float PixelAspectRatio 2 -o in.exr",
                     {"render", "in.exr", "out.exr", "-q", "--downsample", "1/2x1/3"},
                     {{"PixelAspectRatio", "1.33333"}}},
        MetadataCase{"values_past_one_clipped_at_depth_8_warned",
                     "--pattern constant:color=2.5,0.5,-0.25 16x16 3 -o in.exr",
                     {"render", "in.exr", "out.exr", "-q", "--depth", "8"},
                     {{"channels", "3"}},
                     "in.exr holds values beyond 0 to 1, which the render at 8 bits per channel clipped"},
        MetadataCase{"values_past_one_clipped_by_the_format_warned",
                     "--pattern constant:color=2.5,0.5,0.25 16x16 3 -o in.exr",
                     {"render", "in.exr", "out.png", "-q"},
                     {{"channels", "3"}},
                     "out.png: the format holds values from 0 to 1 only"},
        MetadataCase{"second_part_said",
                     "--pattern checker 16x16 4 --dup --siappend -o in.exr",
                     {"render", "in.exr", "out.exr", "-q"},
                     {},
                     "only the first of its 2 parts"},
        MetadataCase{"extra_channels_said",
                     "--pattern constant:color=0.5,0.5,0.5,1,0.3 16x16 5 --chnames R,G,B,A,Z -o in.exr",
                     {"render", "in.exr", "out.exr", "-q"},
                     {{"channels", "4"}},
                     "the channels Z are not rendered"},
        MetadataCase{
            "channel_names_kept",
            "--pattern constant:color=0.1,0.2,0.3 16x16 3 --chnames beauty.R,beauty.G,beauty.B -o in.exr",
            {"render", "in.exr", "out.exr", "-q"},
            {{"names", "beauty.R,beauty.G,beauty.B"}}},
        MetadataCase{
            "alpha_name_kept",
            "--pattern constant:color=0.1,0.2,0.3,1 16x16 4 --chnames beauty.R,beauty.G,beauty.B,beauty.A "
            "-o in.exr",
            {"render", "in.exr", "out.exr", "-q"},
            {{"names", "beauty.R,beauty.G,beauty.B,beauty.A"}}},
        MetadataCase{
            "alpha_gained_in_the_colour_layer",
            "--pattern constant:color=0.1,0.2,0.3 16x16 3 --chnames beauty.R,beauty.G,beauty.B -o in.exr",
            {"render", "in.exr", "out.exr", "-q", "--gap-width", "2", "--cell-size", "8"},
            {{"names", "beauty.R,beauty.G,beauty.B,beauty.A"}}},
        MetadataCase{"depth_channel_keeps_its_name",
                     "--pattern constant:color=7.5 16x16 1 --chnames Z -o in.exr",
                     {"render", "in.exr", "out.exr", "-q", "--gap-width", "2", "--cell-size", "8"},
                     {{"names", "A,Z"}}},  // as OpenEXR orders them
        MetadataCase{"second_of_two_channels_said",
                     "--pattern constant:color=0.5,0.25 16x16 2 --chnames U,V -o in.exr",
                     {"render", "in.exr", "out.exr", "-q"},
                     {{"channels", "1"}},
                     "the channels V are not rendered"},
        MetadataCase{"alpha_gained_for_the_gap",
                     "--pattern checker 32x32 3 -d uint8 -o in.png",
                     {"render", "in.png", "out.png", "-q", "--gap-width", "3", "--cell-size", "8"},
                     {{"channels", "4"}}},
        MetadataCase{"alpha_kept_out_when_opaque",
                     "--pattern checker 32x32 3 -d uint8 -o in.png",
                     {"render", "in.png", "out.png", "-q", "--cell-size", "8"},
                     {{"channels", "3"}}},
        MetadataCase{"input_alpha_dropped_warned",
                     "--pattern checker 32x32 4 -d uint8 -o in.png",
                     {"render", "in.png", "out.jpg", "-q", "--cell-size", "8"},
                     {{"channels", "3"}},
                     "holds no alpha"},
        // Its writer goes by the name's extension, and writes nothing for a temporary name.
        MetadataCase{"jpeg2000_written",
                     "--pattern checker 64x48 3 -d uint8 -o in.png",
                     {"render", "in.png", "out.jp2", "-q", "--cell-size", "8"},
                     {{"channels", "3"}}},
        MetadataCase{"no_alpha_in_the_format_warned",
                     "--pattern checker 32x32 3 -d uint8 -o in.png",
                     {"render", "in.png", "out.jpg", "-q", "--gap-width", "3", "--cell-size", "8"},
                     {{"channels", "3"}},
                     "holds no alpha"}),
    [](const auto& info) { return std::string(info.param.name); });

// A colour profile that image libraries accept: the header, big-endian, with the profile's
// length and the D50 illuminant, an empty tag table and bytes that do not compress (libpng
// reads back no profile whose compressed form is only a few dozen bytes).
std::vector<unsigned char> Profile() {
    std::vector<unsigned char> profile(256, 0);
    for (size_t i = 132; i < profile.size(); ++i)
        profile[i] = static_cast<unsigned char>(i * 73 + i * i * 31);
    auto put = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) profile[at + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
    };
    auto tag = [&](size_t at, const char* text) { std::copy(text, text + 4, profile.begin() + at); };
    put(0, static_cast<uint32_t>(profile.size()));
    put(8, 0x02100000);  // version 2.1
    tag(12, "mntr");
    tag(16, "RGB ");
    tag(20, "XYZ ");
    tag(36, "acsp");
    put(68, 0x0000F6D6);  // D50: 0.9642, 1, 0.8249
    put(72, 0x00010000);
    put(76, 0x0000D32D);
    tag(80, "zirv");  // the creator, which makes the profile ours
    return profile;
}

struct ProfileCase {
    const char* name;
    const char* input;
    OIIO::TypeDesc format;
    const char* output;
};

class ColourProfileTest : public CliTest, public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(ColourProfileTest, ReachesTheOutput) {
    const ProfileCase& c = GetParam();
    const std::vector<unsigned char> profile = Profile();
    {
        auto out = OIIO::ImageOutput::create(Path(c.input));
        ASSERT_TRUE(out);
        OIIO::ImageSpec layout(24, 16, 3, c.format);
        layout.attribute("ICCProfile",
                         OIIO::TypeDesc(OIIO::TypeDesc::UINT8, static_cast<int>(profile.size())),
                         profile.data());
        const std::vector<float> grey(24 * 16 * 3, 0.5f);
        ASSERT_TRUE(out->open(Path(c.input), layout)) << out->geterror();
        ASSERT_TRUE(out->write_image(OIIO::TypeDesc::FLOAT, grey.data())) << out->geterror();
        ASSERT_TRUE(out->close());
    }
    const RunResult run = Zmosaic({"render", c.input, c.output, "-q", "--cell-size", "8"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* name : {c.input, c.output}) {
        auto in = OIIO::ImageInput::open(Path(name));
        ASSERT_TRUE(in) << name;
        const OIIO::ParamValue* stored = in->spec().find_attribute("ICCProfile");
        ASSERT_TRUE(stored) << name << " has no colour profile";
        const auto* bytes = static_cast<const unsigned char*>(stored->data());
        EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + stored->type().size()), profile) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ColourProfileTest,
                         ::testing::Values(ProfileCase{"png", "in.png", OIIO::TypeDesc::UINT8, "out.png"},
                                           ProfileCase{"tiff16", "in.tif", OIIO::TypeDesc::UINT16, "out.tif"},
                                           ProfileCase{"png_to_tiff", "in.png", OIIO::TypeDesc::UINT8,
                                                       "out.tif"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The chunks of a WebP file's RIFF container, by name, read by their byte offsets.
std::map<std::string, std::vector<unsigned char>> WebpChunks(const std::string& bytes) {
    std::map<std::string, std::vector<unsigned char>> chunks;
    auto size = [&](size_t at) {
        uint32_t value = 0;
        for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return size_t{value};
    };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WEBP") != 0)
        return chunks;
    for (size_t at = 12; at + 8 <= bytes.size(); at += 8 + size(at + 4) + (size(at + 4) & 1))
        chunks[bytes.substr(at, 4)].assign(bytes.begin() + at + 8, bytes.begin() + at + 8 + size(at + 4));
    return chunks;
}

struct WebpCase {
    const char* name;
    int channels;  // of the lossless WebP rendered: 3, or 4 with partial and zero alpha
    std::vector<std::string> args;
    bool alpha;  // whether the render has it
};
void PrintTo(const WebpCase& c, std::ostream* os) { *os << c.name; }

class WebpFiles : public CliTest {
protected:
    // in.webp: a lossless picture of 48x32 with the colour profile, in the extended form of
    // the container (flags 0x20, a profile, and 0x10, alpha; the canvas size less one in 24
    // bits), then the profile and the picture.
    void MakeInput(int channels, const std::vector<unsigned char>& profile) const {
        RawImage picture = TestPicture(48, 32, channels, OIIO::TypeDesc::UINT8);
        {
            auto out = OIIO::ImageOutput::create(Path("plain.webp"));
            ASSERT_TRUE(out);
            OIIO::ImageSpec layout(48, 32, channels, OIIO::TypeDesc::UINT8);
            layout.attribute("compression", "lossless");
            ASSERT_TRUE(out->open(Path("plain.webp"), layout));
            ASSERT_TRUE(out->write_image(OIIO::TypeDesc::FLOAT, picture.values.data()));
            ASSERT_TRUE(out->close());
        }
        const std::string plain = Slurp(dir / "plain.webp");
        ASSERT_EQ(plain.compare(12, 4, "VP8L"), 0) << "the fixture is lossless";
        std::string body = "WEBPVP8X";
        body += std::string("\x0a\0\0\0", 4) + static_cast<char>(channels == 4 ? 0x30 : 0x20);
        body += std::string("\0\0\0\x2f\0\0\x1f\0\0", 9);
        body += "ICCP";
        for (int i = 0; i < 4; ++i) body += static_cast<char>(profile.size() >> (8 * i));
        body.append(profile.begin(), profile.end());
        body += plain.substr(12);
        std::string file = "RIFF";
        for (int i = 0; i < 4; ++i) file += static_cast<char>(body.size() >> (8 * i));
        std::ofstream(dir / "in.webp", std::ios::binary) << file << body;
    }

    // in.webp and in.png: the same 32x32 pixels of 2x2 blocks, each of its own colour and of
    // alpha from 15 to 255, stored losslessly by ffmpeg's libwebp encoder and by its PNG one.
    // No pixel is transparent, so libwebp keeps every colour, which the fixture checks.
    void MakeSameInputs() const {
        std::string rgba;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const int bx = x / 2, by = y / 2, block = by * 16 + bx;
                rgba += static_cast<char>((bx * 37 + by * 11) % 256);
                rgba += static_cast<char>((bx * 5 + by * 71 + 90) % 256);
                rgba += static_cast<char>((bx * bx + by * 3) % 256);
                rgba += static_cast<char>(15 + block * 240 / 255);
            }
        }
        std::ofstream(dir / "in.rgba", std::ios::binary) << rgba;
        for (const std::vector<std::string>& encoder :
             {std::vector<std::string>{"-c:v", "libwebp", "-lossless", "1", "-pix_fmt", "bgra", "in.webp"},
              std::vector<std::string>{"-pix_fmt", "rgba", "in.png"}}) {
            std::vector<std::string> args = {"ffmpeg",   "-v",   "error", "-y",    "-f", "rawvideo",
                                             "-pix_fmt", "rgba", "-s",    "32x32", "-i", "in.rgba"};
            args.insert(args.end(), encoder.begin(), encoder.end());
            const RunResult made = RunProgram(args);
            ASSERT_EQ(made.status, 0) << made.err;
        }
        ASSERT_TRUE(WebpChunks(Slurp(dir / "in.webp")).count("VP8L")) << "lossless";
        ASSERT_EQ(DecodedByFfmpeg("in.webp"), rgba) << "the WebP holds the pixels";
        ASSERT_EQ(DecodedByFfmpeg("in.png"), rgba) << "the PNG holds the pixels";
    }

    // The picture as ffmpeg decodes it: straight RGBA, 8 bits a channel.
    std::string DecodedByFfmpeg(const std::string& name) const {
        const RunResult decoded =
            RunProgram({"ffmpeg", "-v", "error", "-i", name, "-f", "rawvideo", "-pix_fmt", "rgba", "pipe:1"});
        EXPECT_EQ(decoded.status, 0) << decoded.err;
        return decoded.out;
    }
};

class WebpTest : public WebpFiles, public ::testing::WithParamInterface<WebpCase> {};

// A lossless WebP renders to a lossless WebP with its colour profile, every pixel as the
// render to PNG has it: alpha everywhere, colour wherever alpha is not 0 (libwebp may change
// the colour under transparent pixels). ffmpeg reads both files; OpenImageIO reads the WebP
// too, with its colour premultiplied, so that only opaque colour is compared there.
TEST_P(WebpTest, LosslessStaysExactWithItsProfile) {
    const WebpCase& c = GetParam();
    const std::vector<unsigned char> profile = Profile();
    MakeInput(c.channels, profile);
    for (const char* out : {"out.webp", "out.png"}) {
        std::vector<std::string> args = {"render", "in.webp", out, "-q", "--cell-size", "16"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult run = Zmosaic(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
    }
    const auto chunks = WebpChunks(Slurp(dir / "out.webp"));
    EXPECT_TRUE(chunks.count("VP8L")) << "lossless";
    EXPECT_FALSE(chunks.count("VP8 ")) << "not lossy";
    ASSERT_TRUE(chunks.count("ICCP"));
    EXPECT_EQ(chunks.at("ICCP"), profile);
    const RawImage png = ReadRaw("out.png");
    const bool alpha = png.channels == 4;
    EXPECT_EQ(alpha, c.alpha);
    ASSERT_TRUE(chunks.count("VP8X"));
    EXPECT_EQ((chunks.at("VP8X").at(0) & 0x10) != 0, alpha) << "marked as having alpha";

    const std::string webp = DecodedByFfmpeg("out.webp"), truth = DecodedByFfmpeg("out.png");
    ASSERT_EQ(webp.size(), truth.size());
    ASSERT_EQ(truth.size(), size_t{48} * 32 * 4);
    int differing = 0, partial = 0, clear = 0;
    for (size_t p = 0; p < truth.size(); p += 4) {
        const auto a = static_cast<unsigned char>(truth[p + 3]);
        partial += a > 0 && a < 255;
        clear += a == 0;
        const bool same = a == 0 ? webp[p + 3] == truth[p + 3] : webp.compare(p, 4, truth, p, 4) == 0;
        if (!same && differing++ < 5) {
            ADD_FAILURE() << "pixel " << p / 4 % 48 << "," << p / 4 / 48 << ": "
                          << ::testing::PrintToString(webp.substr(p, 4)) << " against "
                          << ::testing::PrintToString(truth.substr(p, 4));
        }
    }
    EXPECT_EQ(differing, 0);
    if (c.channels == 4) {
        EXPECT_GT(partial, 0) << "the fixture shows partial alpha";
    }
    if (alpha) {
        EXPECT_GT(clear, 0) << "and transparent pixels";
    }

    const RawImage read = ReadRaw("out.webp");
    ASSERT_EQ(read.width, png.width);
    ASSERT_EQ(read.height, png.height);
    ASSERT_EQ(read.channels, png.channels);
    for (int y = 0; y < png.height; ++y) {
        for (int x = 0; x < png.width; ++x) {
            const float a = alpha ? png.At(x, y, 3) : 1;
            EXPECT_EQ(alpha ? read.At(x, y, 3) : 1, a) << x << "," << y;
            for (int ch = 0; ch < 3 && a == 1; ++ch)
                EXPECT_EQ(read.At(x, y, ch), png.At(x, y, ch)) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, WebpTest,
    ::testing::Values(WebpCase{"opaque", 3, {"--gap-width", "0"}, false},
                      WebpCase{"gap_gains_alpha", 3, {"--gap-width", "2"}, true},
                      WebpCase{"checker_with_alpha", 4, {"--gap-width", "2"}, true},
                      // WebP holds 8 bits: deeper renders are rounded as for PNG.
                      WebpCase{"rendered_at_16_bits", 4, {"--gap-width", "2", "--depth", "16"}, true},
                      WebpCase{"rendered_in_float", 4, {"--gap-width", "2", "--depth", "32"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct WebpEncoderCase {
    const char* name;
    const char* call;    // the stand-in's ffmpeg call, empty for no ffmpeg on PATH
    const char* script;  // in its place
    int status;
    std::vector<const char*> messages;  // a line each
};
void PrintTo(const WebpEncoderCase& c, std::ostream* os) { *os << c.name; }

class WebpEncoderTest : public WebpFiles, public ::testing::WithParamInterface<WebpEncoderCase> {};

// Without ffmpeg or its libwebp encoder, OpenImageIO writes the lossless WebP, with one line
// saying what that costs; an encoder that fails, or gives no lossless WebP, fails the run
// with one line and leaves no file.
TEST_P(WebpEncoderTest, IsMissingOrFails) {
    const WebpEncoderCase& c = GetParam();
    const std::vector<unsigned char> profile = Profile();
    MakeInput(4, profile);
    fs::create_directories(dir / "empty");
    const std::string path =
        std::string(c.call).empty() ? "PATH=" + (dir / "empty").string() : StandInFfmpeg(c.call, c.script);
    const std::set<std::string> before = Files();
    const RunResult run = RunProgram({"env", path, ZMOSAIC_PATH, "render", "in.webp", "out.webp", "-q"});
    EXPECT_EQ(run.status, c.status) << run.err;
    for (const char* message : c.messages) EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), c.messages.size()) << run.err;
    if (c.status != 0) {
        EXPECT_EQ(Files(), before) << "no output and no temporary file";
        return;
    }
    const auto chunks = WebpChunks(Slurp(dir / "out.webp"));
    EXPECT_TRUE(chunks.count("VP8L"));
    ASSERT_TRUE(chunks.count("ICCP"));
    EXPECT_EQ(chunks.at("ICCP"), profile);
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, WebpEncoderTest,
    ::testing::Values(
        // Without ffmpeg the picture is read by OpenImageIO too, which is said.
        WebpEncoderCase{"no_ffmpeg",
                        "",
                        "",
                        0,
                        {"out.webp: ffmpeg with its libwebp encoder was not found, so the lossless WebP is "
                         "written by OpenImageIO",
                         "in.webp: ffmpeg with its WebP decoder was not found"}},
        WebpEncoderCase{"ffmpeg_without_libwebp",
                        "-encoders",
                        "\"$real\" \"$@\" | grep -v ' libwebp '",
                        0,
                        {"ffmpeg with its libwebp encoder was not found"}},
        WebpEncoderCase{"encoder_fails",
                        "libwebp",
                        "echo 'libwebp: out of memory' >&2; exit 1",
                        1,
                        {"out.webp: cannot be written (ffmpeg failed: libwebp: out of memory)"}},
        WebpEncoderCase{"encoder_gives_no_webp",
                        "libwebp",
                        "echo nonsense",
                        1,
                        {"out.webp: cannot be written (ffmpeg gave no lossless WebP picture)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A lossless WebP is read exactly, semi-transparent colour too: its render equals bit for bit
// the render of the same pixels from a PNG, at every depth, and a lossless WebP rendered from
// it holds the same pixels.
TEST_F(WebpFiles, LosslessReadsAsThePngOfItsPixels) {
    MakeSameInputs();
    for (const std::vector<std::string>& options : {std::vector<std::string>{"--cell-size", "2"},
                                                    {"--cell-size", "2", "--depth", "16"},
                                                    {"--cell-size", "2", "--depth", "32"},
                                                    {"--cell-size", "6"}}) {
        SCOPED_TRACE(::testing::PrintToString(options));
        for (const char* out : {"from_webp.png", "from_webp.webp", "from_png.png"}) {
            std::vector<std::string> args = {
                "render",      std::string(out).starts_with("from_png") ? "in.png" : "in.webp",
                out,           "-q",
                "--gap-width", "0"};
            args.insert(args.end(), options.begin(), options.end());
            const RunResult run = Zmosaic(args);
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");
        }
        const RawImage png = ReadRaw("from_webp.png"), truth = ReadRaw("from_png.png");
        ASSERT_EQ(png.channels, 4);
        EXPECT_EQ(png.values, truth.values) << "bit for bit";
        ASSERT_TRUE(WebpChunks(Slurp(dir / "from_webp.webp")).count("VP8L"));
        EXPECT_EQ(DecodedByFfmpeg("from_webp.webp"), DecodedByFfmpeg("from_png.png"));
    }
}

struct WebpDecoderCase {
    const char* name;
    bool opaque;         // the fixture: the 48x32 lossless picture without alpha, else in.webp of
                         // semi-transparent pixels and in.png
    const char* call;    // the stand-in's ffmpeg call, empty for no ffmpeg on PATH
    const char* script;  // in its place
    int status;
    const char* message;  // its one line, empty for none
};
void PrintTo(const WebpDecoderCase& c, std::ostream* os) { *os << c.name; }

class WebpDecoderTest : public WebpFiles, public ::testing::WithParamInterface<WebpDecoderCase> {};

// Without ffmpeg or its WebP decoder, OpenImageIO reads a lossless WebP, with one line saying
// so where that rounds semi-transparent colour, the render off by a few levels but alpha
// kept; a decoder that fails fails the run with one line and leaves no file.
TEST_P(WebpDecoderTest, IsMissingOrFails) {
    const WebpDecoderCase& c = GetParam();
    if (c.opaque) {
        MakeInput(3, Profile());
    } else {
        MakeSameInputs();
        const RunResult truth = Zmosaic({"render", "in.png", "truth.png", "-q", "--cell-size", "2"});
        ASSERT_EQ(truth.status, 0) << truth.err;
    }
    fs::create_directories(dir / "empty");
    const std::string path =
        std::string(c.call).empty() ? "PATH=" + (dir / "empty").string() : StandInFfmpeg(c.call, c.script);
    const std::set<std::string> before = Files();
    const RunResult run =
        RunProgram({"env", path, ZMOSAIC_PATH, "render", "in.webp", "out.png", "-q", "--cell-size", "2"});
    EXPECT_EQ(run.status, c.status) << run.err;
    if (std::string(c.message).empty()) {
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    }
    if (c.status != 0) {
        EXPECT_EQ(Files(), before) << "no output and no temporary file";
        return;
    }
    if (c.opaque) return;
    const RawImage out = ReadRaw("out.png"), truth = ReadRaw("truth.png");
    ASSERT_EQ(out.values.size(), truth.values.size());
    int rounded = 0;
    for (size_t i = 0; i < out.values.size(); ++i) {
        const float off = std::abs(out.values[i] - truth.values[i]) * 255;
        if (i % 4 == 3) EXPECT_EQ(off, 0) << "alpha kept, value " << i;
        EXPECT_LE(off, 24.0f) << "value " << i;
        rounded += off > 0;
    }
    EXPECT_GT(rounded, 0) << "OpenImageIO rounds";
}

INSTANTIATE_TEST_SUITE_P(
    Decoders, WebpDecoderTest,
    ::testing::Values(
        WebpDecoderCase{
            "no_ffmpeg", false, "", "", 0,
            "in.webp: ffmpeg with its WebP decoder was not found, so the lossless WebP is read by "
            "OpenImageIO, which rounds the colour of its semi-transparent pixels"},
        WebpDecoderCase{"ffmpeg_without_its_decoder", false, "-decoders",
                        "\"$real\" \"$@\" | grep -v ' webp '", 0,
                        "in.webp: ffmpeg with its WebP decoder was not found"},
        // Opaque colour is read exactly either way.
        WebpDecoderCase{"no_ffmpeg_opaque", true, "", "", 0, ""},
        WebpDecoderCase{"decoder_fails", false, "webp_pipe", "echo 'webp: out of memory' >&2; exit 1", 1,
                        "in.webp: is damaged or cannot be decoded (ffmpeg failed: webp: out of memory)"},
        WebpDecoderCase{"decoder_gives_another_size", false, "webp_pipe", "head -c 100 /dev/zero", 1,
                        "in.webp: is damaged or cannot be decoded (ffmpeg gave no picture of 32x32)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A damaged lossless WebP, its picture's bits flipped or cut short, is refused with one line
// naming it, and nothing is written.
TEST_F(WebpFiles, DamagedIsRefused) {
    MakeSameInputs();
    const std::string whole = Slurp(dir / "in.webp");
    std::string flipped = whole;
    for (size_t i = 40; i < flipped.size() && i < 140; ++i) flipped[i] = static_cast<char>(~flipped[i]);
    for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"flipped.webp", flipped},
                                      {"cut_short.webp", whole.substr(0, whole.size() / 2)}}) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        const std::set<std::string> before = Files();
        const RunResult run = Zmosaic({"render", name, "out.png", "-q"});
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_EQ(run.err.rfind("zmosaic: " + name + ": ", 0), 0) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
        EXPECT_EQ(Files(), before) << name;
    }
}

}  // namespace
}  // namespace zmtest
