/*
 * Handles numbered frame files and lists of frame numbers. Parse splits a path around its frame
 * marker into prefix, digits and suffix; Path puts a number back between them, and FindFrames
 * scans the folder for names that Path could have made. ParseFrameList reads text such as
 * "1001-1100" into increasing ranges that do not overlap, which Expand turns into single frames
 * and FirstMissing compares with a sorted list of frames.
 */
#include "cli/media/FramePattern.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "emulator/ValueText.h"

namespace zm::cli {

std::optional<FramePattern> FramePattern::Parse(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    // Only the file name is searched, so a '#' or '%' in a folder's name stays plain text; this
    // offset turns positions in the name into positions in path.
    const size_t nameStart = path.size() - name.size();
    FramePattern pattern;
    // The first run of '#', else the first "%d", "%4d" or "%04d".
    size_t start = name.find('#'), length = 0;
    if (start != std::string::npos) {
        // For "shot.####.png" the run starts at 5 and ends at 9, so digits is 4, the prefix
        // "shot." and the suffix ".png". A later run of '#' stays in the suffix.
        length = name.find_first_not_of('#', start);
        length = (length == std::string::npos ? name.size() : length) - start;
        pattern.digits = static_cast<int>(std::min<size_t>(length, INT_MAX));
    } else {
        for (start = name.find('%'); start != std::string::npos; start = name.find('%', start + 1)) {
            size_t p = start + 1;
            if (p < name.size() && name[p] == '0') ++p;
            const size_t digits = p;
            while (p < name.size() && std::isdigit(static_cast<unsigned char>(name[p]))) ++p;
            // A '%' that does not lead to a 'd' is ordinary text, and the search goes on to the
            // next one.
            if (p == name.size() || name[p] != 'd') continue;
            long long width = 1;
            if (p > digits && !ParseInteger(name.substr(digits, p - digits), 1, 18, width))
                return std::nullopt;
            pattern.digits = static_cast<int>(width);
            // Covers everything from the '%' to the 'd', which is 4 characters for "%04d", so that
            // the suffix starts right after the marker.
            length = p + 1 - start;
            break;
        }
        if (start == std::string::npos) return std::nullopt;
    }
    pattern.prefix = path.substr(0, nameStart + start);
    pattern.suffix = path.substr(nameStart + start + length);
    return pattern;
}

namespace {

// The frame number as it stands in a name: at least digits digits, after the sign.
std::string Padded(int frame, int digits) {
    char number[32];
    // The minus stands in the format, outside the padded width: frame -7 with 4 digits gives
    // "-0007". Widening to long long first lets INT_MIN lose its sign without overflow.
    std::snprintf(number, sizeof number, frame < 0 ? "-%0*lld" : "%0*lld", digits,
                  std::llabs(static_cast<long long>(frame)));
    return number;
}

}  // namespace

std::string FramePattern::Path(int frame) const { return prefix + Padded(frame, digits) + suffix; }

std::vector<int> FramePattern::FindFrames() const {
    namespace fs = std::filesystem;
    const fs::path prefixPath(prefix);
    // A prefix that is empty or ends in '/' has no name part, so the number opens the file name.
    // Otherwise "shots/a." is split into the folder "shots" and the name prefix "a.".
    const std::string namePrefix =
        prefix.empty() || prefix.back() == '/' ? "" : prefixPath.filename().string();
    fs::path folder = prefix.empty() || prefix.back() == '/' ? fs::path(prefix) : prefixPath.parent_path();
    if (folder.empty()) folder = ".";
    std::vector<int> frames;
    std::error_code error;
    // A folder that cannot be opened sets error and gives an iterator already at its end, so the
    // result is empty and nothing is thrown for it.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // At least one character must be left for the number; this also keeps prefix and suffix
        // from matching the same characters and the length below from wrapping.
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
    // Folders are listed in no set order, and FirstMissing needs its frames sorted for its binary
    // search. A number appears once at most, because only one name in the folder can be made from
    // it.
    std::sort(frames.begin(), frames.end());
    return frames;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// An optional minus and at least one digit from text[at], which moves past them; empty for none.
std::string TakeInteger(const std::string& text, size_t& at) {
    const size_t start = at;
    if (at < text.size() && text[at] == '-') ++at;
    const size_t digits = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    if (at == digits) {
        // A lone '-' is given back, so the caller finds at where it was.
        at = start;
        return "";
    }
    return text.substr(start, at - start);
}

void SkipBlanks(const std::string& text, size_t& at) {
    while (at < text.size() && IsBlank(text[at])) ++at;
}

}  // namespace

std::vector<FrameRange> ParseFrameList(const std::string& text) {
    const auto refuse = [&text](const std::string& why) {
        return std::invalid_argument("--frames " + text + ": " + why);
    };
    std::vector<FrameRange> ranges;
    size_t start = 0;
    // With <= an empty text or a trailing comma still yields one empty part, which is refused
    // below: "1001," has size 5, and its second part starts at 5. After the last part start is
    // size + 1, which ends the loop.
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string part = text.substr(start, comma - start);
        // "first" or "first-last", blanks around each allowed.
        size_t at = 0;
        SkipBlanks(part, at);
        const std::string firstText = TakeInteger(part, at);
        // A single number is a range of one frame, so last starts out the same as first.
        std::string lastText = firstText;
        SkipBlanks(part, at);
        // The first '-' after a number is the separator, and a further one is a sign: "-5--3" runs
        // from -5 to -3.
        if (!firstText.empty() && at < part.size() && part[at] == '-') {
            ++at;
            SkipBlanks(part, at);
            lastText = TakeInteger(part, at);
            SkipBlanks(part, at);
        }
        if (firstText.empty() || lastText.empty() || at != part.size())
            throw refuse("expected frame numbers such as 1001-1100");
        long long first = 0, last = 0;
        if (!ParseInteger(firstText, INT_MIN, INT_MAX, first) ||
            !ParseInteger(lastText, INT_MIN, INT_MAX, last)) {
            throw refuse("frame numbers run from " + std::to_string(INT_MIN) + " to " +
                         std::to_string(INT_MAX));
        }
        if (last < first) throw refuse("range " + Trim(part) + " runs backwards");
        // Comparing with the last range is enough, since each was checked against the one before:
        // "1-5,5-9" is refused because 5 would come twice.
        if (!ranges.empty() && first <= ranges.back().last)
            throw refuse("frames must be given in increasing order, each once");
        ranges.push_back({static_cast<int>(first), static_cast<int>(last)});
        start = comma + 1;
    }
    return ranges;
}

std::optional<int> FirstMissing(const std::vector<FrameRange>& ranges, const std::vector<int>& frames) {
    for (const FrameRange& range : ranges) {
        // Counts up as long as the frames follow without a gap: for range 1-4 and frames 1, 2, 4
        // it stops at 3, which is missing. It is a long long because it ends at last + 1, which
        // for INT_MAX does not fit an int.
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
        // The counter is wider than int so that a range ending at INT_MAX can pass its end and
        // stop the loop.
        for (long long f = range.first; f <= range.last; ++f) frames.push_back(static_cast<int>(f));
    }
    return frames;
}

}  // namespace zm::cli
