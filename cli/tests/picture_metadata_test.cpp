// What a picture file carries besides its pixels reaches the output through the image
// library; what is not rendered (more parts, more channels) is said; a picture that gains
// transparent pixels gains alpha where the format holds it, and a warning where not.
#include <algorithm>
#include <cstdint>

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
        {"names", OIIO::Strutil::join(layout.channelnames, ",")}};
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
            {{"window", "5,7 32x24 of 64x48"}, {"zirva:note", "kept"}}},
        MetadataCase{
            "orientation_and_resolution",
            "--pattern checker 16x16 3 -d uint8 --attrib Orientation 6 --attrib:type=float XResolution 300 "
            "--attrib ResolutionUnit inch -o in.tif",
            {"render", "in.tif", "out.tif", "-q"},
            {{"Orientation", "6"}, {"XResolution", "300"}, {"ResolutionUnit", "in"}}},
        MetadataCase{"orientation_not_held_warned",
                     "--pattern checker 16x16 3 -d uint8 --orientation 6 -o in.jpg",
                     {"render", "in.jpg", "out.png", "-q"},
                     {{"channels", "3"}},
                     "keeps no orientation"},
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

}  // namespace
}  // namespace zmtest
