// Numbered picture sequences: a file name with a run of '#' ("plate.####.exr", one '#' per
// digit) or a printf field ("plate.%04d.exr") where the frame number goes.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zm::cli {

struct FramePattern {
    std::string prefix;
    std::string suffix;
    int digits = 1;  // at least this many, padded with zeros

    // The pattern in path, or nothing when path names a single file.
    static std::optional<FramePattern> Parse(const std::string& path);
    std::string Path(int frame) const;
    // Frame numbers of the files in the folder that fit the pattern, in order.
    std::vector<int> FindFrames() const;
};

// "1001-1100", "7", "1-10,20-30"; throws std::invalid_argument on anything else or an empty
// or backwards range.
std::vector<int> ParseFrameList(const std::string& text);

}  // namespace zm::cli
