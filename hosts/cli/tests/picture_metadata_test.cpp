// What a picture file carries besides its pixels reaches the output through the image
// library; what is not rendered (more parts, more channels) is said; a picture that gains
// transparent pixels gains alpha where the format holds it, and a warning where not.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>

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

class WebpTest : public CliTest, public ::testing::WithParamInterface<const char*> {};

// A lossless WebP with a colour profile renders to a lossless WebP with that profile, and
// the render to PNG takes the profile too. OpenImageIO's WebP writer turns the colour into
// 4:2:0 YUV before it encodes, even losslessly, and its decoder smooths the colour back: so
// pixels are compared inside the tiles, where the PNG is of one colour three pixels around;
// with the alpha that a gap adds too, which the writer takes as premultiplied in its own way.
TEST_P(WebpTest, LosslessStaysLosslessWithItsProfile) {
    const std::vector<unsigned char> profile = Profile();
    {
        auto out = OIIO::ImageOutput::create(Path("plain.webp"));
        ASSERT_TRUE(out);
        OIIO::ImageSpec layout(48, 32, 3, OIIO::TypeDesc::UINT8);
        layout.attribute("compression", "lossless");
        const RawImage picture = TestPicture(48, 32, 3, OIIO::TypeDesc::UINT8);
        ASSERT_TRUE(out->open(Path("plain.webp"), layout));
        ASSERT_TRUE(out->write_image(OIIO::TypeDesc::FLOAT, picture.values.data()));
        ASSERT_TRUE(out->close());
    }
    // The extended form: flags (0x20, a profile), the canvas size less one in 24 bits, then
    // the profile and the picture.
    const std::string plain = Slurp(dir / "plain.webp");
    ASSERT_EQ(plain.compare(12, 4, "VP8L"), 0) << "the fixture is lossless";
    std::string body = "WEBPVP8X";
    body += std::string("\x0a\0\0\0\x20\0\0\0\x2f\0\0\x1f\0\0", 14);
    body += "ICCP";
    for (int i = 0; i < 4; ++i) body += static_cast<char>(profile.size() >> (8 * i));
    body.append(profile.begin(), profile.end());
    body += plain.substr(12);
    std::string file = "RIFF";
    for (int i = 0; i < 4; ++i) file += static_cast<char>(body.size() >> (8 * i));
    std::ofstream(dir / "in.webp", std::ios::binary) << file << body;

    const std::vector<std::string> options = {"-q", "--cell-size", "16", "--gap-width", GetParam()};
    for (const char* out : {"out.webp", "out.png"}) {
        std::vector<std::string> args = {"render", "in.webp", out};
        args.insert(args.end(), options.begin(), options.end());
        const RunResult run = Zmosaic(args);
        ASSERT_EQ(run.status, 0) << run.err;
    }
    const auto chunks = WebpChunks(Slurp(dir / "out.webp"));
    EXPECT_TRUE(chunks.count("VP8L")) << "lossless";
    EXPECT_FALSE(chunks.count("VP8 ")) << "not lossy";
    ASSERT_TRUE(chunks.count("ICCP"));
    EXPECT_EQ(chunks.at("ICCP"), profile);
    {
        auto png = OIIO::ImageInput::open(Path("out.png"));
        ASSERT_TRUE(png);
        const OIIO::ParamValue* stored = png->spec().find_attribute("ICCProfile");
        ASSERT_TRUE(stored) << "the PNG has no colour profile";
        const auto* bytes = static_cast<const unsigned char*>(stored->data());
        EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + stored->type().size()), profile);
    }
    // OpenImageIO reads WebP colour premultiplied, PNG straight here.
    const RawImage webp = ReadRaw("out.webp"), png = ReadRaw("out.png");
    ASSERT_EQ(webp.channels, png.channels);
    ASSERT_EQ(webp.values.size(), png.values.size());
    const bool alpha = png.channels == 4;
    EXPECT_EQ(alpha, std::string(GetParam()) != "0");
    const float tolerance = 2.5f / 255;
    int worse = 0, compared = 0;
    for (int y = 0; y < png.height; ++y) {
        for (int x = 0; x < png.width; ++x) {
            bool flat = true;
            for (int v = std::max(y - 3, 0); v <= std::min(y + 3, png.height - 1); ++v) {
                for (int u = std::max(x - 3, 0); u <= std::min(x + 3, png.width - 1); ++u) {
                    for (int c = 0; c < png.channels; ++c) flat = flat && png.At(u, v, c) == png.At(x, y, c);
                }
            }
            if (!flat) continue;
            ++compared;
            const float a = alpha ? png.At(x, y, 3) : 1;
            for (int c = 0; c < png.channels; ++c) {
                const float expected = c < 3 ? png.At(x, y, c) * a : a;
                if (std::abs(webp.At(x, y, c) - expected) > tolerance && worse++ < 5)
                    ADD_FAILURE() << "at " << x << "," << y << " channel " << c << ": " << webp.At(x, y, c)
                                  << " against " << expected;
            }
        }
    }
    EXPECT_GT(compared, png.width * png.height / 8);
}

INSTANTIATE_TEST_SUITE_P(Gaps, WebpTest, ::testing::Values("0", "2"),
                         [](const auto& info) { return std::string("gap_") + info.param; });

}  // namespace
}  // namespace zmtest
