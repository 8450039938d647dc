// A render whose tile colour table the effect refuses (cells of 2 x 10 % pixels) shows the
// layer unchanged, so what comes out must be what went in: this holds the conversions at the
// file boundary to account for every supported file type and depth.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "CliHarness.h"

namespace zmtest {
namespace {

struct PassCase {
    const char* name;
    const char* file;
    OIIO::TypeDesc format;
    int channels;
    const char* depth;   // "" for the input's own
    double tolerance;    // in the file's 0..1 scale
    bool lossy = false;  // encoded again on writing: compare with the input encoded again
};

class PassThroughTest : public CliTest, public ::testing::WithParamInterface<PassCase> {};
using PassThroughTest16 = CliTest;

TEST_P(PassThroughTest, OutputEqualsInput) {
    const PassCase& c = GetParam();
    const bool exr = std::string(c.file).ends_with(".exr");
    RawImage input = TestPicture(37, 23, c.channels, c.format);
    if (exr && c.channels == 4) {  // OpenEXR stores premultiplied colour
        for (size_t p = 0; p < input.values.size(); p += 4) {
            for (int k = 0; k < 3; ++k) input.values[p + k] *= input.values[p + 3];
        }
    }
    WriteRaw(c.file, input);
    const std::string out = std::string("out.") + fs::path(c.file).extension().string().substr(1);
    std::vector<std::string> args{"render", c.file,           out, "--cell-size", "2", "--cell-scale-u",
                                  "10",     "--cell-scale-v", "10"};
    if (*c.depth) args.insert(args.end(), {"--depth", c.depth});
    const RunResult run = Zmosaic(args);
    ASSERT_EQ(run.status, 0) << run.err;

    RawImage original = ReadRaw(c.file);  // as stored, after any lossy encoding
    if (c.lossy) {
        WriteRaw(std::string("again") + c.file, original);
        original = ReadRaw(std::string("again") + c.file);
    }
    const RawImage output = ReadRaw(out);
    ASSERT_EQ(output.width, original.width);
    ASSERT_EQ(output.height, original.height);
    ASSERT_EQ(output.channels, original.channels) << "a file without alpha is written back without it";
    ASSERT_EQ(output.format, original.format);
    for (int y = 0; y < original.height; ++y) {
        for (int x = 0; x < original.width; ++x) {
            const bool clear = c.channels == 4 && original.At(x, y, 3) == 0.0f;
            for (int k = 0; k < original.channels; ++k) {
                const float expected = clear ? 0.0f : original.At(x, y, k);
                const double diff = std::fabs(output.At(x, y, k) - expected);
                const double allowed = c.tolerance * (exr ? std::max(1.0f, std::fabs(expected)) : 1.0);
                ASSERT_LE(diff, allowed) << "pixel " << x << "," << y << " channel " << k;
            }
        }
    }
}

using OIIO::TypeDesc;
INSTANTIATE_TEST_SUITE_P(
    Files, PassThroughTest,
    ::testing::Values(PassCase{"png8", "in.png", TypeDesc::UINT8, 4, "", 0.0},
                      PassCase{"png8_rgb", "in.png", TypeDesc::UINT8, 3, "", 0.0},
                      PassCase{"png8_gray", "in.png", TypeDesc::UINT8, 1, "", 0.0},
                      PassCase{"png8_at16", "in.png", TypeDesc::UINT8, 4, "16", 0.0},
                      PassCase{"png8_at32", "in.png", TypeDesc::UINT8, 4, "32", 0.0},
                      // The host's 16-bit range 0..32768 holds half the steps of 0..65535.
                      PassCase{"png16", "in.png", TypeDesc::UINT16, 4, "", 1.0 / 65535},
                      PassCase{"tiff8", "in.tif", TypeDesc::UINT8, 4, "", 0.0},
                      PassCase{"tiff16", "in.tif", TypeDesc::UINT16, 4, "", 1.0 / 65535},
                      PassCase{"tiff16_at32", "in.tif", TypeDesc::UINT16, 4, "32", 0.0},
                      PassCase{"tiff_float", "in.tif", TypeDesc::FLOAT, 4, "", 0.0},
                      PassCase{"exr_half", "in.exr", TypeDesc::HALF, 4, "", 1.0 / 1024},
                      PassCase{"exr_float", "in.exr", TypeDesc::FLOAT, 4, "", 1e-6},
                      PassCase{"exr_float_rgb", "in.exr", TypeDesc::FLOAT, 3, "", 0.0},
                      PassCase{"jpeg", "in.jpg", TypeDesc::UINT8, 3, "", 0.0, true},
                      // Read as premultiplied colour, which is written back so; at 32 bits,
                      // where colour above its alpha is not clamped.
                      PassCase{"dpx16_at32", "in.dpx", TypeDesc::UINT16, 4, "32", 1.0 / 65535},
                      PassCase{"sgi16_at32", "in.sgi", TypeDesc::UINT16, 4, "32", 1.0 / 65535},
                      PassCase{"bmp8_at32", "in.bmp", TypeDesc::UINT8, 4, "32", 1.0 / 255}),
    [](const auto& info) { return std::string(info.param.name); });

// Every 16-bit value comes back as the host's 16-bit level nearest to it (0..32768) turned to
// the file value nearest to that level: found here by walking both sorted scales side by side.
TEST_F(PassThroughTest16, EveryValueComesBackThroughTheNearestHostLevel) {
    RawImage ramp{256, 256, 1, OIIO::TypeDesc::UINT16, {}};
    for (int v = 0; v < 65536; ++v) ramp.values.push_back(static_cast<float>(v / 65535.0));
    WriteRaw("ramp.tif", ramp);
    const RunResult run = Zmosaic({"render", "ramp.tif", "out.tif", "--cell-size", "2", "--cell-scale-u",
                                   "10", "--cell-scale-v", "10"});
    ASSERT_EQ(run.status, 0) << run.err;
    auto in = OIIO::ImageInput::open(Path("out.tif"));
    ASSERT_TRUE(in);
    ASSERT_EQ(in->spec().format, OIIO::TypeDesc::UINT16);
    std::vector<uint16_t> out(65536);
    ASSERT_TRUE(in->read_image(0, 0, 0, 1, OIIO::TypeDesc::UINT16, out.data()));

    // Distances in units of 1 / (65535 x 32768), exact in integers.
    auto apart = [](long file, long host) { return std::labs(file * 32768 - host * 65535); };
    std::vector<long> hostOf(65536), fileOf(32769);
    for (long v = 0, h = 0; v < 65536; ++v) {
        while (h < 32768 && apart(v, h + 1) < apart(v, h)) ++h;
        hostOf[v] = h;
    }
    for (long h = 0, v = 0; h <= 32768; ++h) {
        while (v < 65535 && apart(v + 1, h) <= apart(v, h)) ++v;  // a tie goes up
        fileOf[h] = v;
    }
    for (int v = 0; v < 65536; ++v) ASSERT_EQ(out[v], fileOf[hostOf[v]]) << "file value " << v;
}

}  // namespace
}  // namespace zmtest
