// Two whole numbers with a sign between them, as zmosaic's options and ffprobe write them:
// "1/12288", "256x128", "4:3".
#pragma once

#include <optional>
#include <string>

namespace zm::cli {

struct NumberPair {
    long long first = 0, second = 0;
};

// The whole numbers on either side of the first separator in text, each from min to max as
// ParseInteger reads one (blanks around it and a '+' allowed); nothing for anything else: no
// separator, an empty half, a second separator or other text beside a number, a number out of
// range or too large to hold.
std::optional<NumberPair> ParsePair(const std::string& text, char separator, long long min, long long max);

}  // namespace zm::cli
