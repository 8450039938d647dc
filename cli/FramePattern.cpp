#include "cli/FramePattern.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <system_error>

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
        pattern.digits = match[2].length() ? std::stoi(match[2].str()) : 1;
    } else {
        return std::nullopt;
    }
    pattern.prefix = path.substr(0, nameStart + match.position(0));
    pattern.suffix = path.substr(nameStart + match.position(0) + match.length(0));
    return pattern;
}

std::string FramePattern::Path(int frame) const {
    char number[32];
    std::snprintf(number, sizeof number, frame < 0 ? "-%0*d" : "%0*d", digits, std::abs(frame));
    return prefix + number + suffix;
}

std::vector<int> FramePattern::FindFrames() const {
    namespace fs = std::filesystem;
    const fs::path prefixPath(prefix);
    const std::string namePrefix = prefix.empty() || prefix.back() == '/' ? "" : prefixPath.filename().string();
    fs::path folder = prefix.empty() || prefix.back() == '/' ? fs::path(prefix) : prefixPath.parent_path();
    if (folder.empty()) folder = ".";
    std::vector<int> frames;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= namePrefix.size() + suffix.size()) continue;
        if (name.compare(0, namePrefix.size(), namePrefix) != 0) continue;
        if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        const std::string number = name.substr(namePrefix.size(), name.size() - namePrefix.size() - suffix.size());
        if (number.size() < static_cast<size_t>(digits) ||
            !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        frames.push_back(std::stoi(number));
    }
    std::sort(frames.begin(), frames.end());
    return frames;
}

std::vector<int> ParseFrameList(const std::string& text) {
    static const std::regex item("\\s*(-?[0-9]+)(?:\\s*-\\s*(-?[0-9]+))?\\s*");
    std::vector<int> frames;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string part = text.substr(start, comma - start);
        std::smatch match;
        if (!std::regex_match(part, match, item)) {
            throw std::invalid_argument("--frames " + text + ": expected frame numbers such as 1001-1100");
        }
        const int first = std::stoi(match[1].str());
        const int last = match[2].matched ? std::stoi(match[2].str()) : first;
        if (last < first) throw std::invalid_argument("--frames " + text + ": range " + part + " runs backwards");
        for (int f = first; f <= last; ++f) frames.push_back(f);
        start = comma + 1;
    }
    return frames;
}

}  // namespace zm::cli
