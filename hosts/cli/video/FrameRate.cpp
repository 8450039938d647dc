/*
 * Turns the text of a frame rate into a fraction. The trimmed text is tried in turn as one of the
 * listed NTSC decimals, as a fraction if it holds a slash, as a decimal if it holds a point, and
 * otherwise as a whole number. The result must then lie in the allowed range; it is not reduced,
 * so "50/2" stays 50/2.
 */
#include "cli/video/FrameRate.h"

#include <climits>

#include "cli/video/NumberPair.h"
#include "emulator/ValueText.h"

namespace zm::cli {

std::optional<FrameRate> ParseFrameRate(const std::string& text) {
    // NTSC rates written as decimals mean the exact fractions.
    static constexpr struct {
        const char* decimal;
        FrameRate rate;
    } kNtsc[] = {{"23.976", {24000, 1001}},
                 {"23.98", {24000, 1001}},
                 {"29.97", {30000, 1001}},
                 {"59.94", {60000, 1001}},
                 {"119.88", {120000, 1001}}};
    const std::string t = Trim(text);
    for (const auto& [decimal, rate] : kNtsc) {
        if (t == decimal) return rate;
    }
    long long num = 0, den = 1;
    const size_t slash = t.find('/'), point = t.find('.');
    if (slash != std::string::npos) {
        const std::optional<NumberPair> fraction = ParsePair(t, '/', 1, INT_MAX);
        if (!fraction) return std::nullopt;
        num = fraction->first;
        den = fraction->second;
    } else if (point != std::string::npos) {
        const std::string whole = t.substr(0, point), fraction = t.substr(point + 1);
        // At most six digits after the point keep num near 10^12 at the largest and den at 10^6.
        if (fraction.empty() || fraction.size() > 6 ||
            fraction.find_first_not_of("0123456789") != std::string::npos ||
            !ParseInteger(whole.empty() ? "0" : whole, 0, 1000000, num)) {
            return std::nullopt;
        }
        // Each digit moves the point one place: "12.5" goes from 12/1 to 125/10.
        for (char digit : fraction) {
            num = num * 10 + (digit - '0');
            den *= 10;
        }
    } else if (!ParseInteger(t, 1, INT_MAX, num)) {
        return std::nullopt;
    }
    const double fps = static_cast<double>(num) / static_cast<double>(den);
    if (!(fps >= 0.001 && fps <= 1000.0)) return std::nullopt;
    return FrameRate{num, den};
}

std::string FrameRate::Text() const { return std::to_string(num) + "/" + std::to_string(den); }

}  // namespace zm::cli
