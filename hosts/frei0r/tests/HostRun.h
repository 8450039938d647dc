// Running the real programs the adapter is tested in: FFmpeg, melt, gst-launch-1.0 and zmosaic,
// on straight RGBA frames made here and written as PNG.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "PatternFrame.h"

namespace zm::frei0r::test {

// Whether a program is on the PATH.
bool Installed(const std::string& program);

// Runs a command line of arguments (each quoted for the shell) with extra environment
// variables "NAME=value" and the adapter's own variable unset; returns the exit status, the
// output both streams gave in log.
int Run(const std::vector<std::string>& args, const std::vector<std::string>& env, std::string& log);

// Writes a frame as a PNG file through ffmpeg; throws std::runtime_error when it fails.
void WritePng(const Bytes& frame, int width, int height, const std::filesystem::path& path);

// The RGBA bytes of a PNG file, or of a numbered sequence such as "out.%04d.png" from 0, through
// ffmpeg.
Bytes ReadRgba(const std::filesystem::path& input);

Bytes ReadFile(const std::filesystem::path& path);

// A fresh folder under the test's temporary directory, removed with its contents when
// destroyed.
struct ScratchDir {
    explicit ScratchDir(const std::string& name);
    ~ScratchDir();
    std::filesystem::path path;
};

}  // namespace zm::frei0r::test
