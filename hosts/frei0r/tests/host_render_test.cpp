// The adapter in the real hosts: FFmpeg's frei0r filter, melt and gst-launch-1.0 render the
// same straight RGBA frames to exactly the bytes zmosaic renders for the same settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "HostRun.h"

namespace zm::frei0r::test {
namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 64;

// The effect's settings in the user's terms, as zmosaic takes them.
struct Settings {
    const char* name;
    int geometry = 1;                     // 1 Square, 2 Diamond, 3 Triangle, 4 Hex
    double centerX = 0.5, centerY = 0.5;  // fractions of the frame
    int anchor = 1;                       // 1 Vertex, 2 Face
    double rotation = 0;
    double cellSize = 100, scaleU = 100, scaleV = 100;
    int sample = 1;  // 1 Average, 2 Center
    double gap = 0;
    bool antialiasing = true;
};

const Settings kCases[] = {
    {"square_average", 1, 0.5, 0.5, 1, 0, 16},
    {"diamond_center_sampling", 2, 0.5, 0.5, 1, 0, 12, 100, 100, 2},
    {"triangle_rotated_with_gap", 3, 0.5, 0.5, 1, 30, 14, 100, 100, 1, 2},
    {"hex_face_off_centre_no_antialiasing", 4, 0.25, 0.75, 2, 0, 18, 100, 100, 2, 0, false},
    {"square_stretched_rotated_gap_no_antialiasing", 1, 0.5, 0.5, 1, 45, 10, 150, 60, 1, 1, false},
    {"hex_rotated_off_centre_with_gap", 4, 0.25, 0.75, 1, 10, 16, 100, 100, 1, 1.5},
};

std::string Number(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// The frei0r doubles of the settings, in the adapter's order, as the README's table maps them.
std::vector<std::pair<std::string, double>> FreiValues(const Settings& s) {
    return {{"Grid Geometry", (s.geometry - 1) / 3.0},
            {"Grid Center X", s.centerX},
            {"Grid Center Y", s.centerY},
            {"Grid Anchor", s.anchor - 1.0},
            {"Grid Rotation", s.rotation / 1000},
            {"Cell Size", s.cellSize / 1000},
            {"Cell Scale U", s.scaleU / 1000},
            {"Cell Scale V", s.scaleV / 1000},
            {"Sample", s.sample - 1.0},
            {"Gap Width", s.gap / 100},
            {"Antialiasing", s.antialiasing ? 1.0 : 0.0}};
}

// The options for a frame of width x height, whose grid centre zmosaic takes in pixels.
std::vector<std::string> ZmosaicOptions(const Settings& s, int width, int height) {
    return {"--grid-geometry", std::to_string(s.geometry),
            "--grid-center",   Number(s.centerX * width) + "," + Number(s.centerY * height),
            "--grid-anchor",   std::to_string(s.anchor),
            "--grid-rotation", Number(s.rotation),
            "--cell-size",     Number(s.cellSize),
            "--cell-scale-u",  Number(s.scaleU),
            "--cell-scale-v",  Number(s.scaleV),
            "--sample",        std::to_string(s.sample),
            "--gap-width",     Number(s.gap),
            "--antialiasing",  s.antialiasing ? "on" : "off"};
}

// "grid-center-x" for "Grid Center X", as GStreamer names properties.
std::string GstName(const std::string& name) {
    std::string out;
    for (char c : name)
        out += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

enum class HostKind { Ffmpeg, Melt, Gst };

const char* Program(HostKind h) {
    switch (h) {
        case HostKind::Ffmpeg: return "ffmpeg";
        case HostKind::Melt: return "melt";
        default: return "gst-launch-1.0";
    }
}

const char* Package(HostKind h) {
    switch (h) {
        case HostKind::Ffmpeg: return "ffmpeg";
        case HostKind::Melt: return "melt";
        default: return "gstreamer1.0-tools and gstreamer1.0-plugins-bad";
    }
}

std::string Label(HostKind h) { return h == HostKind::Gst ? "gst" : Program(h); }

class HostFixture {
public:
    // The hosts find the adapter alone in a folder of its own, with no module beside it.
    explicit HostFixture(const std::string& name) : dir(name) {
        const std::filesystem::path plugins = dir.path / "frei0r-1";
        std::filesystem::create_directories(plugins);
        std::filesystem::copy_file(ZM_ADAPTER_PATH, plugins / "zirva_mosaic.so");
        env = {"FREI0R_PATH=" + plugins.string(), "GST_REGISTRY=" + (dir.path / "registry.bin").string()};
    }

    // A melt profile of the frame's size, square pixels, progressive: nothing is scaled.
    std::filesystem::path MeltProfile() {
        const std::filesystem::path path = dir.path / "profile";
        FILE* f = std::fopen(path.c_str(), "w");
        std::fprintf(f,
                     "description=frames\nframe_rate_num=25\nframe_rate_den=1\nwidth=%d\nheight=%d\n"
                     "progressive=1\nsample_aspect_num=1\nsample_aspect_den=1\ndisplay_aspect_num=%d\n"
                     "display_aspect_den=%d\ncolorspace=709\n",
                     kWidth, kHeight, kWidth, kHeight);
        std::fclose(f);
        return path;
    }

    // Renders the still in.png through a host; frames > 1 repeats it. Values are the frei0r
    // doubles by parameter name, or for melt any property text.
    Bytes Render(HostKind host, const std::vector<std::pair<std::string, std::string>>& values,
                 int frames = 1) {
        const std::string in = (dir.path / "in.png").string();
        const std::string out = (dir.path / "out.rgba").string();
        std::vector<std::string> args;
        switch (host) {
            case HostKind::Ffmpeg: {
                std::string params;
                for (const auto& [name, v] : values) params += (params.empty() ? "" : "|") + v;
                args = {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error",
                        "-y",     "-i",           in,         "-vf",       "frei0r=zirva_mosaic:" + params,
                        "-f",     "rawvideo",     "-pix_fmt", "rgba",      out};
                break;
            }
            case HostKind::Melt:
                args = {"melt",     "-silent",
                        "-profile", MeltProfile().string(),
                        in,         "out=" + std::to_string(frames - 1),
                        "-filter",  "frei0r.zirva_mosaic"};
                for (const auto& [name, v] : values) args.push_back(name + "=" + v);
                // real_time=0: every frame rendered, none dropped when the machine is slow.
                for (const char* a : {"-consumer", "avformat:", "f=rawvideo", "vcodec=rawvideo",
                                      "pix_fmt=rgba", "real_time=0"}) {
                    args.push_back(a);
                }
                args[args.size() - 5] += out;
                break;
            case HostKind::Gst:
                args = {"gst-launch-1.0",
                        "-q",
                        "filesrc",
                        "location=" + in,
                        "!",
                        "pngdec",
                        "!",
                        "videoconvert",
                        "!",
                        "video/x-raw,format=RGBA",
                        "!",
                        "frei0r-filter-zirva-mosaic"};
                for (const auto& [name, v] : values) args.push_back(GstName(name) + "=" + v);
                for (const char* a : {"!", "filesink"}) args.push_back(a);
                args.push_back("location=" + out);
                break;
        }
        const int status = Run(args, env, log);
        EXPECT_EQ(status, 0) << Program(host) << " failed:\n" << log;
        return ReadFile(out);
    }

    // FFmpeg on in.png shown for frames frames at 25 per second through the filter graph vf;
    // the frames' RGBA bytes one after the other.
    Bytes FfmpegLoop(const std::string& vf, int frames) {
        const std::string out = (dir.path / "out.rgba").string();
        std::string log;
        EXPECT_EQ(Run({"ffmpeg",     "-hide_banner",
                       "-nostdin",   "-loglevel",
                       "error",      "-y",
                       "-loop",      "1",
                       "-framerate", "25",
                       "-i",         (dir.path / "in.png").string(),
                       "-frames:v",  std::to_string(frames),
                       "-vf",        vf,
                       "-f",         "rawvideo",
                       "-pix_fmt",   "rgba",
                       out},
                      env, log),
                  0)
            << log;
        return ReadFile(out);
    }

    // zmosaic on in.png, or with frames > 1 on that still numbered as a sequence of frames
    // 0 to frames - 1; the frames' bytes one after the other.
    Bytes Zmosaic(const std::vector<std::string>& options, int frames = 1) {
        std::string in = (dir.path / "in.png").string(), out = (dir.path / "zmosaic.png").string();
        std::vector<std::string> args = {ZM_ZMOSAIC, "render"};
        if (frames > 1) {
            for (int f = 0; f < frames; ++f) {
                char name[32];
                std::snprintf(name, sizeof name, "seq.%04d.png", f);
                std::filesystem::copy_file(in, dir.path / name,
                                           std::filesystem::copy_options::overwrite_existing);
            }
            in = (dir.path / "seq.####.png").string();
            out = (dir.path / "zmosaic.####.png").string();
            args.insert(args.end(), {"--frames", "0-" + std::to_string(frames - 1)});
        }
        args.insert(args.end(), {in, out, "-q"});
        args.insert(args.end(), options.begin(), options.end());
        std::string log;
        EXPECT_EQ(Run(args, {}, log), 0) << log;
        return ReadRgba(frames > 1 ? dir.path / "zmosaic.%04d.png" : std::filesystem::path(out));
    }

    ScratchDir dir;
    std::vector<std::string> env;
    std::string log;  // what the host said on its last Render
};

// How many bytes differ, and where the first is in frames of that width, for a readable failure.
std::string Difference(const Bytes& a, const Bytes& b, int width = kWidth) {
    if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    size_t count = 0, first = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && count++ == 0) first = i;
    }
    if (count == 0) return "";
    const size_t pixel = first / 4;
    return std::to_string(count) + " bytes differ, the first at pixel (" + std::to_string(pixel % width) +
           ", " + std::to_string(pixel / width) + ") channel " + std::to_string(first % 4);
}

std::string Text(HostKind host, double v, bool isBool) {
    if (!isBool) return Number(v);
    if (host == HostKind::Ffmpeg) return v != 0 ? "y" : "n";
    if (host == HostKind::Gst) return v != 0 ? "true" : "false";
    return v != 0 ? "1" : "0";
}

void PrintTo(const Settings& s, std::ostream* os) { *os << s.name; }
void PrintTo(HostKind h, std::ostream* os) { *os << Program(h); }

// The pattern frame of width x height rendered through a host with the settings is the frame
// zmosaic renders with them.
void ExpectZmosaicsBytes(HostKind host, const Settings& settings, int width, int height) {
    if (!Installed("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed (Debian package ffmpeg; scripts/deps installs it)";
    if (!Installed(Program(host)))
        GTEST_SKIP() << Program(host) << " is not installed (Debian " << Package(host) << ")";
    HostFixture fixture(std::string(Program(host)) + "-" + settings.name + "-" + std::to_string(width) + "x" +
                        std::to_string(height));
    WritePng(PatternFrame(width, height, 0), width, height, fixture.dir.path / "in.png");

    std::vector<std::pair<std::string, std::string>> values;
    for (const auto& [name, v] : FreiValues(settings))
        values.emplace_back(name, Text(host, v, name == "Antialiasing"));
    const Bytes expected = fixture.Zmosaic(ZmosaicOptions(settings, width, height));
    const Bytes actual = fixture.Render(host, values);
    ASSERT_EQ(expected.size(), static_cast<size_t>(width) * height * 4);
    EXPECT_EQ(Difference(actual, expected, width), "");
    EXPECT_EQ(fixture.log.find("zirva_mosaic:"), std::string::npos) << fixture.log;
}

class HostRenderTest : public ::testing::TestWithParam<std::tuple<HostKind, Settings>> {};

TEST_P(HostRenderTest, GivesTheBytesZmosaicGives) {
    const auto [host, settings] = GetParam();
    ExpectZmosaicsBytes(host, settings, kWidth, kHeight);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, HostRenderTest,
    ::testing::Combine(::testing::Values(HostKind::Ffmpeg, HostKind::Melt, HostKind::Gst),
                       ::testing::ValuesIn(kCases)),
    [](const auto& info) { return Label(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name; });

// Frames of widths that are not a multiple of 8 or 16, tiny and tall ones, as phones and
// screens make them: FFmpeg 5.1 hands the filter such frames with padded rows. (melt's own
// picture reader cannot read frames this small, so it is not among the hosts.)
struct FrameSize {
    int width, height;
};

void PrintTo(const FrameSize& s, std::ostream* os) { *os << s.width << "x" << s.height; }

const FrameSize kSizes[] = {{1, 1}, {7, 3}, {24, 5}, {33, 17}, {90, 160}};

class HostFrameSizeTest : public ::testing::TestWithParam<std::tuple<HostKind, FrameSize>> {};

TEST_P(HostFrameSizeTest, GivesTheBytesZmosaicGives) {
    const auto [host, size] = GetParam();
    const Settings hex = {"hex_rotated_with_gap", 4, 0.5, 0.5, 1, 20, 6, 100, 100, 1, 1};
    ExpectZmosaicsBytes(host, hex, size.width, size.height);
}

INSTANTIATE_TEST_SUITE_P(Sizes, HostFrameSizeTest,
                         ::testing::Combine(::testing::Values(HostKind::Ffmpeg, HostKind::Gst),
                                            ::testing::ValuesIn(kSizes)),
                         [](const auto& info) {
                             const FrameSize& size = std::get<1>(info.param);
                             return Label(std::get<0>(info.param)) + "_" + std::to_string(size.width) + "x" +
                                    std::to_string(size.height);
                         });

// A Cell Size keyframed in melt from 12 to 32 pixels over frames 0 to 4 changes the mosaic
// from frame to frame exactly as zmosaic's keyframes do.
TEST(HostAnimationTest, MeltKeyframesRenderAsZmosaicKeys) {
    if (!Installed("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed (Debian package ffmpeg; scripts/deps installs it)";
    if (!Installed("melt")) GTEST_SKIP() << "melt is not installed (Debian package melt)";
    HostFixture fixture("melt-keyframes");
    WritePng(PatternFrame(kWidth, kHeight, 0), kWidth, kHeight, fixture.dir.path / "in.png");
    const int frames = 5;
    const Bytes actual =
        fixture.Render(HostKind::Melt, {{"Grid Geometry", "1"}, {"Cell Size", "0=0.012;4=0.032"}}, frames);
    const size_t frameBytes = static_cast<size_t>(kWidth) * kHeight * 4;
    ASSERT_EQ(actual.size(), frameBytes * frames);
    const Bytes expected =
        fixture.Zmosaic({"--grid-geometry", "hex", "--key", "Cell Size=12@0,32@4"}, frames);
    EXPECT_EQ(Difference(actual, expected), "");
    for (int f = 1; f < frames; ++f) {
        EXPECT_FALSE(std::equal(actual.begin() + static_cast<std::ptrdiff_t>((f - 1) * frameBytes),
                                actual.begin() + static_cast<std::ptrdiff_t>(f * frameBytes),
                                actual.begin() + static_cast<std::ptrdiff_t>(f * frameBytes)))
            << "frame " << f << " is the frame before it";
    }
}

// The attribute of the Kdenlive description's parameter of that name, as the build wrote it.
std::string DescriptionAttribute(const std::string& parameter, const std::string& attribute) {
    const Bytes file = ReadFile(ZM_KDENLIVE_FILE);
    const std::string text(file.begin(), file.end());
    const size_t at = text.find("name=\"" + parameter + "\"");
    const size_t start = text.rfind("<parameter ", at);
    const size_t end = text.find('>', at);
    if (at == std::string::npos || start == std::string::npos) return "";
    const std::string element = text.substr(start, end - start);
    const size_t value = element.find(" " + attribute + "=\"");
    if (value == std::string::npos) return "";
    const size_t first = value + attribute.size() + 3;
    return element.substr(first, element.find('"', first) - first);
}

// A project as Kdenlive saves it, the effect applied to a clip of the still with Cell Size
// keyframed in Kdenlive's own times from 12 to 32 pixels, the values as Kdenlive stores what
// was typed (the pixels over the description's factor): melt renders it as zmosaic renders
// the same keys.
TEST(HostAnimationTest, MeltRendersAKdenliveProjectWithKeyframesAsZmosaicKeys) {
    if (!Installed("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed (Debian package ffmpeg; scripts/deps installs it)";
    if (!Installed("melt")) GTEST_SKIP() << "melt is not installed (Debian package melt)";
    HostFixture fixture("melt-kdenlive");
    WritePng(PatternFrame(kWidth, kHeight, 0), kWidth, kHeight, fixture.dir.path / "in.png");
    const double factor = std::stod(DescriptionAttribute("Cell Size", "factor"));
    const double rotationFactor = std::stod(DescriptionAttribute("Grid Rotation", "factor"));
    ASSERT_EQ(DescriptionAttribute("Cell Size", "type"), "animated");
    // Kdenlive writes a double as Qt does, to six significant digits.
    auto typed = [](double shown, double f) {
        char text[32];
        std::snprintf(text, sizeof text, "%.6g", shown / f);
        return std::string(text);
    };
    const int frames = 5;
    const std::string project = fixture.dir.path / "mosaic.kdenlive";
    FILE* f = std::fopen(project.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f,
                 "<?xml version='1.0' encoding='utf-8'?>\n"
                 "<mlt LC_NUMERIC=\"C\" producer=\"main_bin\" version=\"7.12.0\" root=\"%s\">\n"
                 " <profile description=\"frames\" width=\"%d\" height=\"%d\" progressive=\"1\" "
                 "sample_aspect_num=\"1\"\n"
                 "  sample_aspect_den=\"1\" display_aspect_num=\"%d\" display_aspect_den=\"%d\" "
                 "frame_rate_num=\"25\"\n"
                 "  frame_rate_den=\"1\" colorspace=\"709\"/>\n"
                 " <producer id=\"producer0\" in=\"00:00:00.000\" out=\"00:00:00.160\">\n"
                 "  <property name=\"length\">%d</property>\n"
                 "  <property name=\"eof\">pause</property>\n"
                 "  <property name=\"resource\">in.png</property>\n"
                 "  <property name=\"ttl\">25</property>\n"
                 "  <property name=\"kdenlive:id\">2</property>\n"
                 " </producer>\n"
                 " <playlist id=\"main_bin\">\n"
                 "  <property name=\"kdenlive:docproperties.version\">1.04</property>\n"
                 "  <entry producer=\"producer0\" in=\"00:00:00.000\" out=\"00:00:00.160\"/>\n"
                 " </playlist>\n"
                 " <playlist id=\"playlist0\">\n"
                 "  <entry producer=\"producer0\" in=\"00:00:00.000\" out=\"00:00:00.160\">\n"
                 "   <property name=\"kdenlive:id\">2</property>\n"
                 "   <filter id=\"filter0\">\n"
                 "    <property name=\"mlt_service\">frei0r.zirva_mosaic</property>\n"
                 "    <property name=\"kdenlive_id\">frei0r.zirva_mosaic</property>\n"
                 "    <property name=\"Grid Geometry\">1</property>\n"
                 "    <property name=\"Grid Rotation\">00:00:00.000=%s;00:00:00.160=%s</property>\n"
                 "    <property name=\"Cell Size\">00:00:00.000=%s;00:00:00.160=%s</property>\n"
                 "    <property name=\"kdenlive:collapsed\">0</property>\n"
                 "   </filter>\n"
                 "  </entry>\n"
                 " </playlist>\n"
                 " <tractor id=\"tractor0\" in=\"00:00:00.000\" out=\"00:00:00.160\">\n"
                 "  <property name=\"kdenlive:projectTractor\">1</property>\n"
                 "  <track producer=\"playlist0\"/>\n"
                 " </tractor>\n"
                 "</mlt>\n",
                 fixture.dir.path.c_str(), kWidth, kHeight, kWidth, kHeight, frames,
                 typed(0, rotationFactor).c_str(), typed(30, rotationFactor).c_str(),
                 typed(12, factor).c_str(), typed(32, factor).c_str());
    std::fclose(f);
    const std::string out = (fixture.dir.path / "out.rgba").string();
    std::string log;
    ASSERT_EQ(test::Run({"melt", "-silent", project, "-consumer", "avformat:" + out, "f=rawvideo",
                         "vcodec=rawvideo", "pix_fmt=rgba", "real_time=0"},
                        fixture.env, log),
              0)
        << log;
    const Bytes actual = ReadFile(out);
    ASSERT_EQ(actual.size(), static_cast<size_t>(kWidth) * kHeight * 4 * frames) << log;
    const Bytes expected = fixture.Zmosaic(
        {"--grid-geometry", "hex", "--key", "Cell Size=12@0,32@4", "--key", "Grid Rotation=0@0,30@4"},
        frames);
    EXPECT_EQ(Difference(actual, expected), "");
    EXPECT_EQ(log.find("zirva_mosaic:"), std::string::npos) << log;
}

// FFmpeg's sendcmd resets the parameters at frame 1, from Cell Size 12 to 20: the frames are
// zmosaic's with keys that step there.
TEST(HostAnimationTest, FfmpegSendcmdRendersAsZmosaicKeys) {
    if (!Installed("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed (Debian package ffmpeg; scripts/deps installs it)";
    HostFixture fixture("ffmpeg-sendcmd");
    WritePng(PatternFrame(kWidth, kHeight, 0), kWidth, kHeight, fixture.dir.path / "in.png");
    const int frames = 3;
    const std::string vf =
        "sendcmd=c='0.04 frei0r filter_params 1|0.5|0.5|0|0|0.02',frei0r=zirva_mosaic:1|0.5|0.5|0|0|0.012";
    const Bytes actual = fixture.FfmpegLoop(vf, frames);
    const Bytes expected =
        fixture.Zmosaic({"--grid-geometry", "hex", "--key", "Cell Size=12@0,20@1"}, frames);
    EXPECT_EQ(Difference(actual, expected), "");
    const size_t frameBytes = static_cast<size_t>(kWidth) * kHeight * 4;
    ASSERT_EQ(actual.size(), frameBytes * frames);
    EXPECT_FALSE(std::equal(actual.begin(), actual.begin() + static_cast<std::ptrdiff_t>(frameBytes),
                            actual.begin() + static_cast<std::ptrdiff_t>(frameBytes)));
}

// MLT's threads property cuts every frame into strips that it renders at once through one
// instance, each strip a frame of its own with a grid of its own: melt says so on stderr.
TEST(HostStripTest, MeltsThreadsPropertyIsTold) {
    if (!Installed("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed (Debian package ffmpeg; scripts/deps installs it)";
    if (!Installed("melt")) GTEST_SKIP() << "melt is not installed (Debian package melt)";
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "MLT cuts no strips on one core";
    HostFixture fixture("melt-threads");
    WritePng(PatternFrame(kWidth, kHeight, 0), kWidth, kHeight, fixture.dir.path / "in.png");
    // Several frames, so that strips overlap however busy the machine is.
    fixture.Render(HostKind::Melt, {{"Grid Geometry", "1"}, {"threads", "0"}}, 10);
    EXPECT_NE(fixture.log.find("zirva_mosaic: the host renders parts of a frame at once"), std::string::npos)
        << fixture.log;
}

// Frames big enough that the adapter and the host share their rows among the host's threads,
// one after another through one instance, so that later frames reuse what the first left.
TEST(HostLargeFrameTest, FfmpegFramesSharedAmongThreadsAreZmosaics) {
    if (!Installed("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed (Debian package ffmpeg; scripts/deps installs it)";
    constexpr int kLargeWidth = 640, kLargeHeight = 480, kFrames = 3;
    HostFixture fixture("ffmpeg-large");
    WritePng(PatternFrame(kLargeWidth, kLargeHeight, 0), kLargeWidth, kLargeHeight,
             fixture.dir.path / "in.png");
    const Bytes actual = fixture.FfmpegLoop("frei0r=zirva_mosaic:1|0.5|0.5|0|0|0.012", kFrames);
    ASSERT_EQ(actual.size(), static_cast<size_t>(kLargeWidth) * kLargeHeight * 4 * kFrames);
    const Bytes expected = fixture.Zmosaic({"--grid-geometry", "hex", "--cell-size", "12"}, kFrames);
    EXPECT_EQ(Difference(actual, expected, kLargeWidth), "");
}

}  // namespace
}  // namespace zm::frei0r::test
