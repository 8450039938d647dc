// zirva:mosaic in the gegl command line renders exactly the pixels zmosaic renders for the same
// settings, at the depth of the input: 8-bit and 16-bit PNG, float TIFF. GEGL finds it in the
// build's folder (GEGL_PATH) or, installed as README says, in the user's folder.
#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "HostRun.h"

namespace zm::gegl::test {
namespace {

using frei0r::test::ScratchDir;
namespace fs = std::filesystem;

constexpr int kWidth = 97;
constexpr int kHeight = 61;

// GEGL's own operations (the loaders and savers) and the build's folder with the operation.
std::string GeglPath() { return std::string("GEGL_PATH=") + ZM_GEGL_SYSTEM_DIR + ":" + ZM_GEGL_BUILD_DIR; }

struct Depth {
    int bits;
    const char* extension;
    OIIO::TypeDesc type;     // the file's channels
    OIIO::TypeDesc compare;  // what both outputs are read as: gegl writes every PNG at 16 bits
};

const Depth kDepths[] = {
    {8, ".png", OIIO::TypeDesc::UINT8, OIIO::TypeDesc::UINT16},
    {16, ".png", OIIO::TypeDesc::UINT16, OIIO::TypeDesc::UINT16},
    {32, ".tif", OIIO::TypeDesc::FLOAT, OIIO::TypeDesc::FLOAT},
};

// The same settings as gegl properties and as zmosaic options.
struct Settings {
    const char* name;
    std::vector<std::string> properties;
    std::vector<std::string> options;
};

const Settings kSettings[] = {
    {"defaults", {}, {}},
    {"square_rotated_stretched",
     {"grid-geometry=square", "cell-size=11", "grid-rotation=30", "cell-scale-u=150", "cell-scale-v=70"},
     {"--grid-geometry", "square", "--cell-size", "11", "--grid-rotation", "30", "--cell-scale-u", "150",
      "--cell-scale-v", "70"}},
    {"diamond_center_sampling_with_gap",
     {"grid-geometry=diamond", "cell-size=9", "sample=center", "gap-width=1.5"},
     {"--grid-geometry", "diamond", "--cell-size", "9", "--sample", "center", "--gap-width", "1.5"}},
    {"triangle_face_off_centre_without_antialiasing",
     {"grid-geometry=triangle", "cell-size=10", "grid-anchor=face", "grid-center-x=0.25",
      "grid-center-y=0.75", "antialiasing=false"},
     {"--grid-geometry", "triangle", "--cell-size", "10", "--grid-anchor", "face", "--grid-center", "25%,75%",
      "--antialiasing", "off"}},
    {"hex_centred_outside_with_gap",
     {"grid-geometry=hex", "cell-size=8", "grid-rotation=-20", "gap-width=2", "grid-center-x=1.3"},
     {"--grid-geometry", "hex", "--cell-size", "8", "--grid-rotation", "-20", "--gap-width", "2",
      "--grid-center", "130%,50%"}},
};

// Straight RGBA whose colours vary from pixel to pixel, with every alpha from clear to opaque;
// in float, colours below 0 and above 1 too.
void WritePicture(const Depth& depth, const fs::path& path) {
    OIIO::ImageSpec layout(kWidth, kHeight, 4, OIIO::TypeDesc::FLOAT);
    layout.attribute("oiio:UnassociatedAlpha", 1);
    OIIO::ImageBuf picture(layout);
    const bool unbounded = depth.bits == 32;
    for (OIIO::ImageBuf::Iterator<float> p(picture); !p.done(); ++p) {
        const float x = static_cast<float>(p.x()) / kWidth, y = static_cast<float>(p.y()) / kHeight;
        p[0] = 0.5f + 0.5f * std::sin(9 * x + 4 * y) * (unbounded ? 1.4f : 1.0f);
        p[1] = std::fmod(x * y * 7 + 0.3f * x, 1.0f);
        p[2] = unbounded ? 1.5f * y - 0.2f : y;
        p[3] = std::fmod(static_cast<float>(p.x() + 3 * p.y()) / 40, 1.0f);
    }
    ASSERT_TRUE(picture.write(path.string(), depth.type)) << picture.geterror();
}

// The pixels of a picture file as stored, straight, in type.
std::vector<std::byte> Pixels(const fs::path& path, OIIO::TypeDesc type) {
    OIIO::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    OIIO::ImageBuf picture(path.string(), 0, 0, nullptr, &config);
    EXPECT_TRUE(picture.read(0, 0, true, type)) << path << ": " << picture.geterror();
    const OIIO::ImageSpec& layout = picture.spec();
    EXPECT_EQ(layout.width, kWidth) << path;
    EXPECT_EQ(layout.height, kHeight) << path;
    EXPECT_EQ(layout.nchannels, 4) << path;
    std::vector<std::byte> pixels(layout.image_pixels() * layout.nchannels * type.size());
    EXPECT_TRUE(picture.get_pixels(picture.roi(), type, pixels.data()));
    return pixels;
}

void PrintTo(const Settings& settings, std::ostream* os) { *os << settings.name; }
void PrintTo(const Depth& depth, std::ostream* os) { *os << depth.bits << " bits"; }

class GeglRenderTest : public testing::TestWithParam<std::tuple<Settings, Depth>> {};

TEST_P(GeglRenderTest, GeglRendersZmosaicsPixels) {
    const auto& [settings, depth] = GetParam();
    ScratchDir dir(std::string("gegl-") + settings.name + "-" + std::to_string(depth.bits));
    const fs::path in = dir.path / (std::string("in") + depth.extension);
    const fs::path viaGegl = dir.path / (std::string("gegl") + depth.extension);
    const fs::path viaZmosaic = dir.path / (std::string("zmosaic") + depth.extension);
    WritePicture(depth, in);

    std::vector<std::string> gegl = {"gegl", in.string(), "-o", viaGegl.string(), "--", "zirva:mosaic"};
    gegl.insert(gegl.end(), settings.properties.begin(), settings.properties.end());
    std::string log;
    ASSERT_EQ(frei0r::test::Run(gegl, {GeglPath()}, log), 0) << log;
    std::vector<std::string> zmosaic = {
        ZM_ZMOSAIC, "render", in.string(), viaZmosaic.string(), "-q", "--depth", std::to_string(depth.bits)};
    zmosaic.insert(zmosaic.end(), settings.options.begin(), settings.options.end());
    ASSERT_EQ(frei0r::test::Run(zmosaic, {}, log), 0) << log;

    const std::vector<std::byte> rendered = Pixels(viaGegl, depth.compare);
    EXPECT_TRUE(rendered == Pixels(viaZmosaic, depth.compare)) << "gegl's pixels differ from zmosaic's";
    EXPECT_FALSE(rendered == Pixels(in, depth.compare)) << "the picture came out as it went in";
}

INSTANTIATE_TEST_SUITE_P(EveryGeometryAtEveryDepth, GeglRenderTest,
                         testing::Combine(testing::ValuesIn(kSettings), testing::ValuesIn(kDepths)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param).bits) + "bit";
                         });

// Asked for part of the picture (as GIMP's view or a crop after it asks), the operation still
// renders the whole: the tiles cut by the part's edges keep the colours of all they cover.
TEST(GeglPartTest, PartOfThePictureIsThatPartOfTheWhole) {
    const Depth& depth = kDepths[0];
    ScratchDir dir("gegl-part");
    const fs::path in = dir.path / "in.png", part = dir.path / "part.png", whole = dir.path / "whole.png";
    WritePicture(depth, in);
    std::string log;
    // invert-gamma twice gives back every 8-bit value, and inverts only what is asked of it:
    // the operation gets the whole picture only by asking for it.
    ASSERT_EQ(frei0r::test::Run(
                  {"gegl", in.string(), "-o", part.string(), "--", "gegl:invert-gamma", "gegl:invert-gamma",
                   "zirva:mosaic", "cell-size=20", "gegl:crop", "x=13", "y=7", "width=41", "height=29"},
                  {GeglPath()}, log),
              0)
        << log;
    ASSERT_EQ(frei0r::test::Run(
                  {ZM_ZMOSAIC, "render", in.string(), whole.string(), "-q", "--cell-size", "20"}, {}, log),
              0)
        << log;
    OIIO::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    const OIIO::ImageBuf rendered(part.string(), 0, 0, nullptr, &config);
    const OIIO::ImageBuf cut = OIIO::ImageBufAlgo::cut(OIIO::ImageBuf(whole.string(), 0, 0, nullptr, &config),
                                                       OIIO::ROI(13, 13 + 41, 7, 7 + 29));
    ASSERT_EQ(rendered.spec().width, 41);
    ASSERT_EQ(rendered.spec().height, 29);
    std::vector<std::uint16_t> a(41 * 29 * 4), b(a.size());
    ASSERT_TRUE(rendered.get_pixels(rendered.roi(), OIIO::TypeDesc::UINT16, a.data()));
    ASSERT_TRUE(cut.get_pixels(cut.roi(), OIIO::TypeDesc::UINT16, b.data()));
    EXPECT_TRUE(a == b) << "the part differs from the whole picture's pixels there";
}

// Installed in the user's folder by README's command, GEGL finds the operation without GEGL_PATH.
TEST(GeglInstallTest, UserFolderCommandMakesTheOperationKnown) {
    ScratchDir home("gegl-home");
    const std::string script = "unset GEGL_PATH XDG_DATA_HOME; export HOME='" + home.path.string() +
                               "'; "
                               "mkdir -p ~/.local/share/gegl-0.4/plug-ins && "
                               "ln -sf '" ZM_GEGL_OPERATION
                               "' ~/.local/share/gegl-0.4/plug-ins/zirva-mosaic.so && "
                               "gegl --exists zirva:mosaic";
    std::string log;
    EXPECT_EQ(frei0r::test::Run({"sh", "-c", script}, {}, log), 0) << log;
}

// Without a module it can use, the operation is not there, and stderr says why.
TEST(GeglInstallTest, MissingModuleIsToldAndTheOperationIsNotThere) {
    const std::string missing = "/nonexistent/ZirvaMosaic.so";
    std::string log;
    EXPECT_NE(frei0r::test::Run({"gegl", "--exists", "zirva:mosaic"},
                                {GeglPath(), "ZIRVA_MOSAIC_MODULE=" + missing}, log),
              0);
    EXPECT_NE(log.find("zirva:mosaic: cannot use the effect module " + missing), std::string::npos) << log;
}

// A module whose renders fail: the failure is told on stderr. (The gegl command line still
// writes the empty picture it has and exits 0; GEGL gives an operation no other way to fail.)
TEST(GeglInstallTest, FailedRenderIsToldOnStderr) {
    ScratchDir dir("gegl-failure");
    const fs::path in = dir.path / "in.png";
    WritePicture(kDepths[0], in);
    std::string log;
    frei0r::test::Run({"gegl", in.string(), "-o", (dir.path / "out.png").string(), "--", "zirva:mosaic"},
                      {GeglPath(), std::string("ZIRVA_MOSAIC_MODULE=") + ZM_FAILING_MODULE}, log);
    EXPECT_NE(log.find("zirva:mosaic: the effect failed to render"), std::string::npos) << log;
}

}  // namespace
}  // namespace zm::gegl::test
