// The layer a picture file gives is the picture as it is shown: upright as its orientation
// says, and, for OpenEXR, its display window, where pixels outside the data window are
// transparent and overscan beyond the display window is kept as it is.
#include <OpenImageIO/imagebuf.h>

#include "CliHarness.h"

namespace zmtest {
namespace {

// The same values, read as floats.
void ExpectSamePixels(const RawImage& got, const RawImage& expected, const std::string& what) {
    ASSERT_EQ(got.width, expected.width) << what;
    ASSERT_EQ(got.height, expected.height) << what;
    ASSERT_EQ(got.channels, expected.channels) << what;
    int differing = 0;
    for (size_t i = 0; i < got.values.size(); ++i) differing += got.values[i] != expected.values[i];
    EXPECT_EQ(differing, 0) << what << ": values that differ";
}

class LayerTest : public CliTest {
protected:
    // Renders in to out with the grid off the centre and turned, so that a render of the
    // stored frame differs from one of the frame shown.
    void Render(const std::string& in, const std::string& out) const {
        const RunResult run =
            Zmosaic({"render", in, out, "-q", "--cell-size", "7", "--grid-center", "13,9", "--grid-rotation",
                     "20", "--grid-geometry", "triangle", "--gap-width", "1"});
        ASSERT_EQ(run.status, 0) << run.err;
    }
};

struct OrientationCase {
    int orientation;
    const char* stored;  // the oiiotool operations that make the stored frame from the one shown
};

class OrientationTest : public LayerTest, public ::testing::WithParamInterface<OrientationCase> {};

// EXIF's orientations: 2 mirrored, 3 half a turn, 4 flipped, 5 transposed, 6 a quarter turn
// clockwise, 7 transposed across the other diagonal, 8 a quarter turn anticlockwise.
TEST_P(OrientationTest, RendersThePictureShownAndWritesItUpright) {
    const OrientationCase& c = GetParam();
    const std::string orientation = std::to_string(c.orientation);
    const RunResult made = RunProgram(
        {"sh", "-c",
         "oiiotool --pattern fill:topleft=1,0,0:topright=0,1,0:bottomleft=0,0,1:bottomright=1,1,1 40x24 3 -d "
         "uint8 -o shown.png && oiiotool shown.png " +
             std::string(c.stored) + " --orientation " + orientation + " -o in.tif"});
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_NO_FATAL_FAILURE(Render("in.tif", "out.tif"));
    ASSERT_NO_FATAL_FAILURE(Render("shown.png", "expected.tif"));
    auto out = OIIO::ImageInput::open(Path("out.tif"));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->spec().get_int_attribute("Orientation", 1), 1);
    ExpectSamePixels(ReadRaw("out.tif"), ReadRaw("expected.tif"), "orientation " + orientation);
}

INSTANTIATE_TEST_SUITE_P(Exif, OrientationTest,
                         ::testing::Values(OrientationCase{2, "--flop"}, OrientationCase{3, "--rotate180"},
                                           OrientationCase{4, "--flip"}, OrientationCase{5, "--transpose"},
                                           OrientationCase{6, "--rotate270"},
                                           OrientationCase{7, "--rotate90 --flip"},
                                           OrientationCase{8, "--rotate90"}),
                         [](const auto& info) { return std::to_string(info.param.orientation); });

struct WindowCase {
    const char* name;
    const char* channels;  // of the frames
};

class DataWindowTest : public LayerTest, public ::testing::WithParamInterface<WindowCase> {};

// Frames whose data windows vary within the display window render as the same frames stored
// whole, with transparent pixels outside the data window (a frame without alpha gains it).
TEST_P(DataWindowTest, SequenceRendersAsTheFramesStoredWhole) {
    const std::string channels = GetParam().channels;
    const std::vector<std::string> windows = {"32x24+5+7", "40x30+10+3", "64x48+0+0"};
    std::string script =
        "oiiotool --pattern fill:topleft=1,0,0,1:topright=0,1,0,1:bottomleft=0,0,1,1:bottomright=1,1,1,1 "
        "64x48 4 "
        "--ch " +
        channels + " -o whole.exr";
    // Stored whole, pixels outside the data window are transparent black.
    const std::string whole =
        channels.find('A') != std::string::npos ? "--croptofull" : "--ch R,G,B,A=1 --croptofull";
    for (size_t i = 0; i < windows.size(); ++i) {
        const std::string frame = std::to_string(i + 1);
        script += " && oiiotool whole.exr --crop " + windows[i] + " -o part." + frame + ".exr" +
                  " && oiiotool part." + frame + ".exr " + whole + " -o full." + frame + ".exr";
    }
    const RunResult made = RunProgram({"sh", "-c", script});
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_NO_FATAL_FAILURE(Render("part.#.exr", "out-part.#.exr"));
    ASSERT_NO_FATAL_FAILURE(Render("full.#.exr", "out-full.#.exr"));
    for (size_t i = 1; i <= windows.size(); ++i) {
        const std::string frame = std::to_string(i);
        auto out = OIIO::ImageInput::open(Path("out-part." + frame + ".exr"));
        ASSERT_TRUE(out);
        EXPECT_EQ(OIIO::get_roi(out->spec()), OIIO::ROI(0, 64, 0, 48, 0, 1, 0, 4)) << "the display window";
        ExpectSamePixels(ReadRaw("out-part." + frame + ".exr"), ReadRaw("out-full." + frame + ".exr"),
                         "frame " + frame);
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, DataWindowTest,
                         ::testing::Values(WindowCase{"with_alpha", "R,G,B,A"},
                                           WindowCase{"without_alpha", "R,G,B"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A data window past the display window: the display window renders as the frame cut to it,
// and the overscan around it is written as it was read.
TEST_F(LayerTest, OverscanIsKeptAsItIs) {
    const RunResult made = RunProgram({"sh", "-c",
                                       "oiiotool --pattern checker:color1=0.9,0.2,0.1,1:color2=0.1,0.3,0.8,1 "
                                       "80x60 4 --origin -8-6 --fullsize "
                                       "64x48+0+0 -o in.exr && oiiotool in.exr --croptofull -o shown.exr"});
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_NO_FATAL_FAILURE(Render("in.exr", "out.exr"));
    ASSERT_NO_FATAL_FAILURE(Render("shown.exr", "expected.exr"));
    auto out = OIIO::ImageInput::open(Path("out.exr"));
    ASSERT_TRUE(out);
    EXPECT_EQ(OIIO::get_roi(out->spec()), OIIO::ROI(-8, 72, -6, 54, 0, 1, 0, 4));
    EXPECT_EQ(OIIO::get_roi_full(out->spec()), OIIO::ROI(0, 64, 0, 48, 0, 1, 0, 4));
    const RawImage got = ReadRaw("out.exr"), input = ReadRaw("in.exr"), expected = ReadRaw("expected.exr");
    ASSERT_EQ(got.values.size(), input.values.size());
    int differing = 0;
    for (int y = 0; y < got.height; ++y) {
        for (int x = 0; x < got.width; ++x) {
            const bool shown = x >= 8 && x < 72 && y >= 6 && y < 54;
            for (int c = 0; c < 4; ++c)
                differing += got.At(x, y, c) != (shown ? expected.At(x - 8, y - 6, c) : input.At(x, y, c));
        }
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace zmtest
