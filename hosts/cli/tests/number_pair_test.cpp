// The one reading of a pair of whole numbers, "1/12288", "256x128", "4:3", which the time base
// and the sample aspect ffprobe gives, the frame rate, tile size and downsampling factors a user
// gives all go through: what is read, and what is refused.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "cli/video/NumberPair.h"

namespace zm::cli {
namespace {

struct PairCase {
    const char* name;
    std::string text;
    char separator;
    long long min, max;
    std::optional<NumberPair> read;  // nothing when refused
};

class PairTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(PairTest, ReadsOrRefuses) {
    const PairCase& c = GetParam();
    const std::optional<NumberPair> read = ParsePair(c.text, c.separator, c.min, c.max);
    ASSERT_EQ(read.has_value(), c.read.has_value()) << "\"" << c.text << "\"";
    if (!read) return;
    EXPECT_EQ(read->first, c.read->first);
    EXPECT_EQ(read->second, c.read->second);
}

constexpr long long kInt = INT_MAX;

INSTANTIATE_TEST_SUITE_P(
    Cases, PairTest,
    ::testing::Values(
        PairCase{"time_base", "1/12288", '/', 1, kInt, NumberPair{1, 12288}},
        PairCase{"tile_size", "256x128", 'x', 1, kInt, NumberPair{256, 128}},
        PairCase{"aspect", "4:3", ':', 1, kInt, NumberPair{4, 3}},
        PairCase{"largest_of_the_range", "2147483647/2147483647", '/', 1, kInt, NumberPair{kInt, kInt}},
        PairCase{"smallest_of_the_range", "1/64", '/', 1, 64, NumberPair{1, 64}},
        // Each half is read as every whole number zmosaic takes is read.
        PairCase{"blanks_and_plus_around_a_number", " 3 / +4 ", '/', 1, kInt, NumberPair{3, 4}},
        PairCase{"leading_zeros", "01/02", '/', 1, kInt, NumberPair{1, 2}},
        PairCase{"empty", "", '/', 1, kInt, std::nullopt},
        PairCase{"separator_alone", "/", '/', 1, kInt, std::nullopt},
        PairCase{"empty_first_half", "/2", '/', 1, kInt, std::nullopt},
        PairCase{"empty_second_half", "256x", 'x', 1, kInt, std::nullopt},
        PairCase{"blank_half", "1/ ", '/', 1, kInt, std::nullopt},
        PairCase{"no_separator", "12288", '/', 1, kInt, std::nullopt},
        PairCase{"another_separator", "4/3", ':', 1, kInt, std::nullopt},
        PairCase{"second_separator", "1/2/3", '/', 1, kInt, std::nullopt},
        PairCase{"trailing_junk", "256x128px", 'x', 1, kInt, std::nullopt},
        PairCase{"leading_junk", "a1/2", '/', 1, kInt, std::nullopt},
        PairCase{"not_whole", "1.5/2", '/', 1, kInt, std::nullopt},
        PairCase{"zero_first", "0/1", '/', 1, kInt, std::nullopt},
        PairCase{"zero_second", "25/0", '/', 1, kInt, std::nullopt},
        PairCase{"negative", "-1:2", ':', 1, kInt, std::nullopt},
        PairCase{"negative_second", "1x-2", 'x', 1, kInt, std::nullopt},
        PairCase{"past_the_range", "2147483648/1", '/', 1, kInt, std::nullopt},
        PairCase{"past_a_small_range", "1/65", '/', 1, 64, std::nullopt},
        PairCase{"past_any_integer", "99999999999999999999x2", 'x', 1, kInt, std::nullopt},
        PairCase{"past_any_integer_below", "1/-99999999999999999999", '/', LLONG_MIN, 0, std::nullopt}),
    [](const ::testing::TestParamInfo<PairCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zm::cli
