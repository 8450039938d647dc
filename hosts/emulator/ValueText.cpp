/*
 * Converts parameter values and names to and from text. The parsers trim blanks first and then
 * require the whole remainder to be consumed, so "12px" is refused and not read as 12.
 */
#include "emulator/ValueText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zm {

std::string NumberText(double value) {
    char text[64];
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
        std::snprintf(text, sizeof text, "%.0f", value);  // whole numbers in full: 1000000000
        // Negative zero compares equal to 0 and would otherwise print as "-0".
        return value == 0 ? "0" : text;
    }
    const auto single = static_cast<float>(value);
    // A float 0.1 widened to double prints as 0.10000000149011612; formatting it as a float gives
    // "0.1" again. Infinity and NaN take the double branch.
    const bool isSingle = std::isfinite(value) && static_cast<double>(single) == value;
    const std::to_chars_result end = isSingle ? std::to_chars(text, text + sizeof text, single)
                                              : std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminating zero, so the end pointer sets the length.
    return std::string(text, end.ptr);
}

bool ParseNumber(const std::string& text, double& value) {
    const std::string t = Trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    // value is written even when the parse then fails, unlike in ParseInteger.
    value = std::strtod(t.c_str(), &end);
    return end == t.c_str() + t.size();
}

bool ParseInteger(const std::string& text, long long min, long long max, long long& value) {
    const std::string t = Trim(text);
    // from_chars does not accept a leading plus, so it is skipped; a lone "+" is left in place and
    // fails.
    const char* first = t.c_str() + (t.size() > 1 && t[0] == '+' ? 1 : 0);
    long long parsed = 0;
    const std::from_chars_result end = std::from_chars(first, t.c_str() + t.size(), parsed);
    if (t.empty() || end.ec != std::errc() || end.ptr != t.c_str() + t.size() || parsed < min ||
        parsed > max) {
        return false;
    }
    value = parsed;
    return true;
}

std::vector<std::string> SplitChoices(const std::string& choices) {
    std::vector<std::string> names;
    if (choices.empty()) return names;
    size_t start = 0;
    for (size_t bar; (bar = choices.find('|', start)) != std::string::npos; start = bar + 1) {
        names.push_back(choices.substr(start, bar - start));
    }
    // The piece after the last bar, possibly empty: "A|" gives "A" and "".
    names.push_back(choices.substr(start));
    return names;
}

std::string FlagName(const std::string& hostName) {
    std::string flag;
    for (unsigned char c : hostName) {
        if (std::isalnum(c)) {
            // The unsigned char matters, as isalnum and tolower are undefined for negative values.
            flag += static_cast<char>(std::tolower(c));
        } else if (!flag.empty() && flag.back() != '-') {
            // A run of other characters becomes one dash, and none is put at the start: "Size
            // (px)" gives "size-px".
            flag += '-';
        }
    }
    while (!flag.empty() && flag.back() == '-') flag.pop_back();
    return flag;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    // For " ab " the first kept index is 1 and the last 2, so the length is 2.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace zm
