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
    // Frame numbers of the files in the folder named as Path names them, in order.
    std::vector<int> FindFrames() const;
};

// Frames first to last, both included.
struct FrameRange {
    int first = 0;
    int last = 0;
};

// "1001-1100", "7", "1-10,20-30": ranges in increasing order that do not overlap. Nothing is
// expanded, so a range of any length costs nothing until it is checked against the frames
// there are. Throws std::invalid_argument on anything else, a number past the 32-bit range
// or a backwards range.
std::vector<FrameRange> ParseFrameList(const std::string& text);

// The frames of ranges that are not among frames (sorted), the first of them, or nothing when
// all are there; costs the length of frames, not of the ranges.
std::optional<int> FirstMissing(const std::vector<FrameRange>& ranges, const std::vector<int>& frames);

// The frames of the ranges, in order; for ranges already checked against what exists.
std::vector<int> Expand(const std::vector<FrameRange>& ranges);

}  // namespace zm::cli
