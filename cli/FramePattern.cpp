#include "cli/FramePattern.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <system_error>

#include "emulator/ValueText.h"

namespace zm::cli {

std::optional<FramePattern> FramePattern::Parse(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    const size_t nameStart = path.size() - name.size();
    std::smatch match;
    static const std::regex hashes("#+");
    static const std::regex printf("%(0?)([0-9]*)d");
    FramePattern pattern;
    if (std::regex_search(name, match, hashes)) {
        pattern.digits = static_cast<int>(match.length(0));
    } else if (std::regex_search(name, match, printf)) {
        long long digits = 1;
        if (match[2].length() && !ParseInteger(match[2].str(), 1, 18, digits)) return std::nullopt;
        pattern.digits = static_cast<int>(digits);
    } else {
        return std::nullopt;
    }
    pattern.prefix = path.substr(0, nameStart + match.position(0));
    pattern.suffix = path.substr(nameStart + match.position(0) + match.length(0));
    return pattern;
}

namespace {

// The frame number as it stands in a name: at least digits digits, after the sign.
std::string Padded(int frame, int digits) {
    char number[32];
    std::snprintf(number, sizeof number, frame < 0 ? "-%0*lld" : "%0*lld", digits,
                  std::llabs(static_cast<long long>(frame)));
    return number;
}

}  // namespace

std::string FramePattern::Path(int frame) const { return prefix + Padded(frame, digits) + suffix; }

std::vector<int> FramePattern::FindFrames() const {
    namespace fs = std::filesystem;
    const fs::path prefixPath(prefix);
    const std::string namePrefix =
        prefix.empty() || prefix.back() == '/' ? "" : prefixPath.filename().string();
    fs::path folder = prefix.empty() || prefix.back() == '/' ? fs::path(prefix) : prefixPath.parent_path();
    if (folder.empty()) folder = ".";
    std::vector<int> frames;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= namePrefix.size() + suffix.size()) continue;
        if (name.compare(0, namePrefix.size(), namePrefix) != 0) continue;
        if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        const std::string number =
            name.substr(namePrefix.size(), name.size() - namePrefix.size() - suffix.size());
        long long frame = 0;
        // Only the name the frame number makes: not one padded otherwise ("0007" for "%d").
        if (!ParseInteger(number, INT_MIN, INT_MAX, frame) ||
            Padded(static_cast<int>(frame), digits) != number)
            continue;
        frames.push_back(static_cast<int>(frame));
    }
    std::sort(frames.begin(), frames.end());
    return frames;
}

std::vector<FrameRange> ParseFrameList(const std::string& text) {
    static const std::regex item("\\s*(-?[0-9]+)(?:\\s*-\\s*(-?[0-9]+))?\\s*");
    const auto refuse = [&text](const std::string& why) {
        return std::invalid_argument("--frames " + text + ": " + why);
    };
    std::vector<FrameRange> ranges;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string part = text.substr(start, comma - start);
        std::smatch match;
        long long first = 0, last = 0;
        if (!std::regex_match(part, match, item)) throw refuse("expected frame numbers such as 1001-1100");
        if (!ParseInteger(match[1].str(), INT_MIN, INT_MAX, first) ||
            !ParseInteger(match[2].matched ? match[2].str() : match[1].str(), INT_MIN, INT_MAX, last)) {
            throw refuse("frame numbers run from " + std::to_string(INT_MIN) + " to " +
                         std::to_string(INT_MAX));
        }
        if (last < first) throw refuse("range " + Trim(part) + " runs backwards");
        if (!ranges.empty() && first <= ranges.back().last)
            throw refuse("frames must be given in increasing order, each once");
        ranges.push_back({static_cast<int>(first), static_cast<int>(last)});
        start = comma + 1;
    }
    return ranges;
}

std::optional<int> FirstMissing(const std::vector<FrameRange>& ranges, const std::vector<int>& frames) {
    for (const FrameRange& range : ranges) {
        long long expected = range.first;
        for (auto at = std::lower_bound(frames.begin(), frames.end(), range.first);
             at != frames.end() && *at <= range.last && *at == expected; ++at) {
            ++expected;
        }
        if (expected <= range.last) return static_cast<int>(expected);
    }
    return std::nullopt;
}

std::vector<int> Expand(const std::vector<FrameRange>& ranges) {
    std::vector<int> frames;
    for (const FrameRange& range : ranges) {
        for (long long f = range.first; f <= range.last; ++f) frames.push_back(static_cast<int>(f));
    }
    return frames;
}

}  // namespace zm::cli
