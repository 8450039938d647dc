#include "cli/pictures/LosslessWebp.h"

#include <sstream>
#include <stdexcept>
#include <string>

#include "cli/pictures/MemoryFile.h"
#include "cli/pictures/WebpContainer.h"
#include "cli/process/Subprocess.h"

namespace zm::cli {

namespace {

// Whether ffmpeg is on PATH and its list of encoders or decoders (list: "-encoders" or
// "-decoders"), one a line after its capability flags, names codec.
bool FfmpegLists(const char* list, const std::string& codec) {
    if (!OnPath("ffmpeg")) return false;
    try {
        std::istringstream lines(RunAndRead({"ffmpeg", "-hide_banner", list}));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string flags, name;
            if (words >> flags >> name && name == codec) return true;
        }
    } catch (const std::runtime_error&) {
    }
    return false;
}

}  // namespace

bool CanEncodeLosslessWebp() {
    static const bool can = FfmpegLists("-encoders", "libwebp");
    return can;
}

bool CanDecodeWebp() {
    static const bool can = FfmpegLists("-decoders", "webp");
    return can;
}

std::vector<unsigned char> EncodeLosslessWebp(std::span<const unsigned char> rgba, int width, int height) {
    // The pixels from a file, not a pipe, so that ffmpeg reads them all while we read its output.
    MemoryFile pixels;
    pixels.Fill(rgba);
    // libwebp takes BGRA for a lossless picture; the reordering is exact.
    const std::string printed = RunAndRead({"ffmpeg",    "-hide_banner",
                                            "-loglevel", "error",
                                            "-f",        "rawvideo",
                                            "-pix_fmt",  "rgba",
                                            "-s",        std::to_string(width) + "x" + std::to_string(height),
                                            "-i",        "pipe:0",
                                            "-frames:v", "1",
                                            "-c:v",      "libwebp",
                                            "-lossless", "1",
                                            "-pix_fmt",  "bgra",
                                            "-f",        "webp",
                                            "pipe:1"},
                                           pixels.descriptor());
    const std::vector<unsigned char> file(printed.begin(), printed.end());
    const std::optional<WebpFacts> facts = ReadWebpFacts(file);
    if (!facts || !facts->lossless) throw std::runtime_error("ffmpeg gave no lossless WebP picture");
    return file;
}

std::string DecodeWebp(const std::string& path, int width, int height) {
    // The WebP demuxer and decoder by name, so that neither a name ("%d.webp") nor the
    // file's first bytes choose another.
    std::string rgba =
        RunAndRead({"ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "webp_pipe", "-c:v", "webp", "-i",
                    FileUrl(path), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgba", "pipe:1"});
    if (rgba.size() != static_cast<size_t>(width) * height * 4)
        throw std::runtime_error("ffmpeg gave no picture of " + std::to_string(width) + "x" +
                                 std::to_string(height));
    return rgba;
}

}  // namespace zm::cli
