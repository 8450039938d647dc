// Runs the built zmosaic in a scratch folder and makes and reads picture files with
// OpenImageIO directly, so that the tests do not share zmosaic's own file code.
#pragma once

#include <OpenImageIO/imageio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zmtest {

namespace fs = std::filesystem;

struct RunResult {
    int status = 0;
    std::string out;
    std::string err;
};

// Raw channel values as the file stores them, as floats (integers scaled to 0..1).
struct RawImage {
    int width = 0, height = 0, channels = 0;
    OIIO::TypeDesc format;
    std::vector<float> values;
    float At(int x, int y, int c) const {
        return values[(static_cast<size_t>(y) * width + x) * channels + c];
    }
};

inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string Slurp(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        dir = fs::temp_directory_path() / ("zmosaic-test-" + std::to_string(getpid()) + "-" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
    }

    std::string Path(const std::string& name) const { return (dir / name).string(); }

    // Runs a program with its arguments in the scratch folder.
    RunResult RunProgram(const std::vector<std::string>& args) const {
        std::string command = "cd " + Quote(dir.string()) + " &&";
        for (const std::string& arg : args) command += " " + Quote(arg);
        command += " >" + Quote((dir / ".stdout").string()) + " 2>" + Quote((dir / ".stderr").string());
        const int status = std::system(command.c_str());
        RunResult result{WIFEXITED(status) ? WEXITSTATUS(status) : 128, Slurp(dir / ".stdout"),
                         Slurp(dir / ".stderr")};
        fs::remove(dir / ".stdout");
        fs::remove(dir / ".stderr");
        return result;
    }

    RunResult Zmosaic(std::vector<std::string> args) const {
        args.insert(args.begin(), ZMOSAIC_PATH);
        return RunProgram(args);
    }

    // A clip made by ffmpeg from its own sources: frames of video (a source such as
    // "testsrc=size=64x48:rate=12") and, when audio names a source, seconds of it, encoded with
    // the video options given and AAC.
    struct Clip {
        std::string video;
        int frames = 0;
        std::string audio;  // empty for none
        double seconds = 0;
        std::vector<std::string> videoOptions = {"-pix_fmt", "yuv420p"};
    };
    void MakeClip(const std::string& name, const Clip& clip) const {
        std::vector<std::string> args{"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", clip.video};
        if (!clip.audio.empty()) args.insert(args.end(), {"-f", "lavfi", "-i", clip.audio});
        args.insert(args.end(), {"-frames:v", std::to_string(clip.frames)});
        if (!clip.audio.empty()) args.insert(args.end(), {"-t", std::to_string(clip.seconds), "-c:a", "aac"});
        args.insert(args.end(), clip.videoOptions.begin(), clip.videoOptions.end());
        args.push_back(name);
        const RunResult made = RunProgram(args);
        ASSERT_EQ(made.status, 0) << made.err;
    }

    // Puts a stand-in ffmpeg in the folder bin: a call of ffmpeg whose arguments hold " call "
    // runs script instead ($real names the real ffmpeg); every other call goes to the real one.
    // Returns the PATH setting, for env, that puts it first.
    std::string StandInFfmpeg(const std::string& call, const std::string& script) const {
        const RunResult which = RunProgram({"sh", "-c", "command -v ffmpeg"});
        EXPECT_EQ(which.status, 0);
        const std::string real = which.out.substr(0, which.out.find('\n'));
        fs::create_directories(dir / "bin");
        {
            std::ofstream fake(dir / "bin" / "ffmpeg");
            fake << "#!/bin/sh\nreal=" << Quote(real) << "\n"
                 << "case \" $* \" in *\" " << call << " \"*) ;; *) exec \"$real\" \"$@\";; esac\n"
                 << script << "\n";
        }
        fs::permissions(dir / "bin" / "ffmpeg", fs::perms::owner_all);
        return "PATH=" + (dir / "bin").string() + ":" + std::getenv("PATH");
    }

    // zmosaic renders in.mp4 to out with that stand-in for the call: it must fail with status 1
    // and one line, and leave no file behind. Returns the line.
    std::string FailsWithStandIn(const std::string& call, const std::string& script,
                                 const std::string& out) const {
        const std::string path = StandInFfmpeg(call, script);
        const std::set<std::string> before = Files();
        const RunResult run =
            RunProgram({"env", path, ZMOSAIC_PATH, "render", "in.mp4", out, "--cell-size", "8"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
        EXPECT_EQ(Files(), before) << "no output and no temporary file";
        return run.err;
    }

    // The names in the scratch folder, hidden ones included.
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
        return names;
    }

    // Writes values (straight colour unless the format says otherwise) as they are.
    void WriteRaw(const std::string& name, const RawImage& image) const {
        auto out = OIIO::ImageOutput::create(Path(name));
        ASSERT_TRUE(out) << name;
        OIIO::ImageSpec layout(image.width, image.height, image.channels, image.format);
        if (image.channels == 4 || image.channels == 2) {
            layout.alpha_channel = image.channels - 1;
            // As given: straight, except in OpenEXR, where the caller premultiplies.
            if (!name.ends_with(".exr")) layout.attribute("oiio:UnassociatedAlpha", 1);
        }
        ASSERT_TRUE(out->open(Path(name), layout)) << out->geterror();
        ASSERT_TRUE(out->write_image(OIIO::TypeDesc::FLOAT, image.values.data())) << out->geterror();
        ASSERT_TRUE(out->close());
    }

    RawImage ReadRaw(const std::string& name) const {
        OIIO::ImageSpec config;
        config.attribute("oiio:UnassociatedAlpha", 1);
        auto in = OIIO::ImageInput::open(Path(name), &config);
        RawImage image;
        if (!in) {
            ADD_FAILURE() << "cannot read " << name;
            return image;
        }
        const OIIO::ImageSpec& layout = in->spec();
        image = {layout.width, layout.height, layout.nchannels, layout.format, {}};
        image.values.resize(static_cast<size_t>(layout.width) * layout.height * layout.nchannels);
        EXPECT_TRUE(in->read_image(0, 0, 0, layout.nchannels, OIIO::TypeDesc::FLOAT, image.values.data()));
        return image;
    }

    fs::path dir;
};

// A picture with smooth gradients, hard steps and partial and zero alpha; the values are
// quantized to the format so that they are stored exactly.
inline RawImage TestPicture(int width, int height, int channels, OIIO::TypeDesc format) {
    RawImage image{width, height, channels, format, {}};
    const double steps = format == OIIO::TypeDesc::UINT8    ? 255.0
                         : format == OIIO::TypeDesc::UINT16 ? 65535.0
                                                            : 0.0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double fx = (x + 0.5) / width, fy = (y + 0.5) / height;
            double v[4] = {fx, fy, (x / 5 + y / 3) % 2 ? 0.9 : 0.15, 1.0};
            if (channels == 4) v[3] = x < width / 4 ? 0.0 : y < height / 3 ? 0.35 + 0.5 * fx : 1.0;
            for (int c = 0; c < channels; ++c) {
                double value = c == channels - 1 && channels == 4 ? v[3] : v[c];
                if (steps > 0) value = std::round(value * steps) / steps;
                image.values.push_back(static_cast<float>(value));
            }
        }
    }
    return image;
}

}  // namespace zmtest
