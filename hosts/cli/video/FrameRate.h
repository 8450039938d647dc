// Frame rates as containers store them: a fraction of whole numbers.
#pragma once

#include <optional>
#include <string>

namespace zm::cli {

struct FrameRate {
    long long num = 0;
    long long den = 1;

    double PerSecond() const { return static_cast<double>(num) / static_cast<double>(den); }
    std::string Text() const;  // "24000/1001", as ffmpeg takes it
};

// "25", "29.97", "24000/1001": a rate from 1/1000 to 1000 frames per second; nothing for
// anything else (0, negative, NaN, infinite, out of that range or malformed). The NTSC rates
// written as decimals (23.976, 29.97, ...) mean their exact fractions.
std::optional<FrameRate> ParseFrameRate(const std::string& text);

}  // namespace zm::cli
