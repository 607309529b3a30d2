/*
 * Runs parseDuration over a table of digit strings. A value that fits must come back unchanged;
 * one that does not must give the out-of-range error, quoting the digits exactly as written.
 */
#include "importer/duration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace reqlog {
namespace {

struct DurationCase {
    const char* name;
    std::string digits;
    // Ignored when `fits` is false; those cases pass 0.
    std::int64_t value;  // when it fits
    bool fits = true;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DurationCase& c, std::ostream* out) { *out << c.name; }

class ParseDurationTest : public testing::TestWithParam<DurationCase> {};

TEST_P(ParseDurationTest, ReadsOrQuotesTheDigits) {
    const DurationCase& c = GetParam();
    auto result = parseDuration(c.digits);
    if (c.fits) {
        ASSERT_FALSE(result.error) << result.error.text;
        EXPECT_EQ(result.value, c.value);
    } else {
        EXPECT_EQ(result.error.text, "parsing \"" + c.digits + "\": value out of range");
    }
}

// Leading zeros never count toward overflow: 200 zeros give 0, and 100 zeros before 2^63 − 1 still
// fit. 2^63 overflows with or without zeros, and the error quotes it with its zeros.
const DurationCase cases[] = {
    {"Zero", "0", 0},
    {"ManyZeros", std::string(200, '0'), 0},
    {"LeadingZeros", "000123", 123},
    {"Max", "9223372036854775807", INT64_MAX},
    {"MaxAfterLeadingZeros", std::string(100, '0') + "9223372036854775807", INT64_MAX},
    {"MaxPlusOne", "9223372036854775808", 0, false},
    {"MaxPlusOneKeepsLeadingZeros", "00009223372036854775808", 0, false},
    {"TwentyNines", "99999999999999999999", 0, false},
    {"TwoToThe64", "18446744073709551616", 0, false},
    {"LongRun", std::string(300, '7'), 0, false},
};

// Each test is named after its case.
INSTANTIATE_TEST_SUITE_P(Cases, ParseDurationTest, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reqlog
