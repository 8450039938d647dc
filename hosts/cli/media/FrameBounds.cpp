/*
 * Sets a memory budget and refuses pictures and frames that would go beyond it. CheckPictureFile
 * sorts out what is not a regular file and passes the rest to CheckPictureHeaders, while
 * CheckFrameBounds judges known dimensions by side length and estimated bytes. Both checks report
 * by throwing std::runtime_error. Sizes are computed as double, so huge products lose a little
 * precision instead of overflowing.
 */
#include "cli/media/FrameBounds.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "cli/media/PictureHeaders.h"
#include "emulator/ValueText.h"
#include "emulator/World.h"

namespace zm::cli {

size_t DefaultMemoryBudget() {
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    // When the system does not tell its memory, 8 GiB is assumed, which makes the budget 4 GiB
    // unless a lower control group limit applies.
    double memory = pages > 0 && pageSize > 0 ? static_cast<double>(pages) * static_cast<double>(pageSize)
                                              : 8.0 * (1 << 30);
    // cgroup v2 says "max" for no limit, which reads as no number.
    std::ifstream limitFile("/sys/fs/cgroup/memory.max");
    double limit = 0;
    if (std::string text; limitFile >> text && ParseNumber(text, limit) && limit > 0 && limit < memory)
        memory = limit;
    return static_cast<size_t>(memory / 2);
}

std::optional<size_t> ParseMemorySize(const std::string& text) {
    size_t end = text.size();
    // The text is read from its end: "1.5GB" loses the B, then G sets the unit and goes too, and
    // 1.5 times 1073741824 gives 1610612736 bytes.
    if (end > 0 && (text[end - 1] == 'B' || text[end - 1] == 'b')) --end;
    double unit = 1;
    if (end > 0) {
        switch (text[end - 1]) {
            case 'K':
            case 'k': unit = 1024.0; break;
            case 'M':
            case 'm': unit = 1024.0 * 1024; break;
            case 'G':
            case 'g': unit = 1024.0 * 1024 * 1024; break;
            case 'T':
            case 't': unit = 1024.0 * 1024 * 1024 * 1024; break;
            default: break;
        }
        if (unit > 1) --end;
    }
    double number = 0;
    if (end == 0 || end > 32 || !ParseNumber(text.substr(0, end), number)) return std::nullopt;
    const double bytes = std::floor(number * unit);
    // Written as a negated >= so that NaN is refused as well. The upper bound stays below the
    // largest signed 64-bit number, about 9.22e18, so the cast that follows is in range.
    if (!(bytes >= 1) || bytes > 9.0e18) return std::nullopt;
    return static_cast<size_t>(bytes);
}

std::string MemoryText(size_t bytes) {
    const double b = static_cast<double>(bytes);
    char text[32];
    if (b >= (1 << 30)) {
        std::snprintf(text, sizeof text, "%.1f GiB", b / (1 << 30));
    } else {
        // Rounding up keeps a small size from reading as "0 MiB": one byte shows as "1 MiB".
        std::snprintf(text, sizeof text, "%.0f MiB", std::ceil(b / (1 << 20)));
    }
    return text;
}

void CheckFrameBounds(const std::string& path, long width, long height, int channels, int depth,
                      size_t budget) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (width > kLargestWorldSide || height > kLargestWorldSide) {
        throw std::runtime_error(path + ": " + size + " pixels is larger than the host's largest frame, " +
                                 std::to_string(kLargestWorldSide) + "x" + std::to_string(kLargestWorldSide));
    }
    // The file's channels decoded as floats at most, and the layer and the output at the depth.
    const double pixels =
        static_cast<double>(std::max(width, 0L)) * static_cast<double>(std::max(height, 0L));
    // Four bytes for each channel, counted as at least four channels, plus two four-channel frames
    // at the depth. For 1920x1080 with 4 channels at depth 8 that is 16 + 8 = 24 bytes a pixel,
    // 49766400 in all, shown as "48 MiB"; at depth 32 it is 16 + 32 = 48 bytes a pixel.
    const double perPixel = 4.0 * std::max(channels, 4) + 2.0 * 4 * (depth == 32 ? 4 : depth == 16 ? 2 : 1);
    const double need = pixels * perPixel;
    if (need > static_cast<double>(budget)) {
        throw std::runtime_error(
            path + ": " + size + " pixels needs about " + MemoryText(static_cast<size_t>(need)) +
            " to read and render, more than the " + MemoryText(budget) + " that --max-memory allows");
    }
}

void CheckPictureFile(const std::string& path, size_t budget) {
    // stat follows links, so a link is judged by what it points to.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return;
    if (S_ISREG(info.st_mode)) {
        CheckPictureHeaders(path, static_cast<long long>(info.st_size), budget);
        return;
    }
    const char* what = S_ISFIFO(info.st_mode)                           ? "a FIFO"
                       : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "a device"
                       : S_ISSOCK(info.st_mode)                         ? "a socket"
                                                                        : "not a file";
    throw std::runtime_error(path + ": is " + std::string(what) +
                             ", not a file; pictures are read from files");
}

}  // namespace zm::cli
