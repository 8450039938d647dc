// What a picture file carries besides its pixels reaches the output through the image
// library; what is not rendered (more parts, more channels) is said; a picture that gains
// transparent pixels gains alpha where the format holds it, and a warning where not.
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
        {"channels", std::to_string(layout.nchannels)}};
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
        MetadataCase{"alpha_gained_for_the_gap",
                     "--pattern checker 32x32 3 -d uint8 -o in.png",
                     {"render", "in.png", "out.png", "-q", "--gap-width", "3", "--cell-size", "8"},
                     {{"channels", "4"}}},
        MetadataCase{"alpha_kept_out_when_opaque",
                     "--pattern checker 32x32 3 -d uint8 -o in.png",
                     {"render", "in.png", "out.png", "-q", "--cell-size", "8"},
                     {{"channels", "3"}}},
        MetadataCase{"no_alpha_in_the_format_warned",
                     "--pattern checker 32x32 3 -d uint8 -o in.png",
                     {"render", "in.png", "out.jpg", "-q", "--gap-width", "3", "--cell-size", "8"},
                     {{"channels", "3"}},
                     "holds no alpha"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zmtest
