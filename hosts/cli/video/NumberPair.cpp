/*
 * Splits a text at the first separator and reads both halves within the same limits, giving a pair
 * only when both of them can be read.
 */
#include "cli/video/NumberPair.h"

#include "emulator/ValueText.h"

namespace zm::cli {

std::optional<NumberPair> ParsePair(const std::string& text, char separator, long long min, long long max) {
    const size_t at = text.find(separator);
    NumberPair pair;
    if (at == std::string::npos || !ParseInteger(text.substr(0, at), min, max, pair.first) ||
        !ParseInteger(text.substr(at + 1), min, max, pair.second)) {
        return std::nullopt;
    }
    return pair;
}

}  // namespace zm::cli
