#include "cli/pictures/LosslessWebp.h"

#include <sstream>
#include <stdexcept>
#include <string>

#include "cli/pictures/MemoryFile.h"
#include "cli/pictures/WebpContainer.h"
#include "cli/process/Subprocess.h"

namespace zm::cli {

namespace {

// Whether ffmpeg's list of encoders, one a line after its capability flags, names libwebp.
bool ListsLibwebp(const std::string& encoders) {
    std::istringstream lines(encoders);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string flags, name;
        if (words >> flags >> name && name == "libwebp") return true;
    }
    return false;
}

}  // namespace

bool CanEncodeLosslessWebp() {
    static const bool can = [] {
        if (!OnPath("ffmpeg")) return false;
        try {
            return ListsLibwebp(RunAndRead({"ffmpeg", "-hide_banner", "-encoders"}));
        } catch (const std::runtime_error&) {
            return false;
        }
    }();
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

}  // namespace zm::cli
