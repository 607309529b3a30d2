/*
 * Checks that appendTimestamp writes the date and time as zero-padded fields, with slashes in the
 * date, colons in the time, a blank between them and a closing blank.
 */
#include "log/timestamp.h"

#include <gtest/gtest.h>

#include <ostream>

namespace reqlog::log {
namespace {

struct StampCase {
    const char* name;
    platform::LocalTime time;
    const char* expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const StampCase& c, std::ostream* out) { *out << c.name; }

class TimestampTest : public testing::TestWithParam<StampCase> {};

// Starts from an empty string, so the output is the stamp alone.
TEST_P(TimestampTest, FormatsEveryFieldToItsWidth) {
    std::string out;
    appendTimestamp(out, GetParam().time);
    EXPECT_EQ(out, GetParam().expected);
}

// The year pads to at least four digits, so 999 gives 0999, and it is not cut, so 10000 keeps all
// five digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimestampTest,
    testing::Values(StampCase{"OneDigitFieldsGetLeadingZeros", {2026, 1, 2, 3, 4, 5}, "2026/01/02 03:04:05 "},
                    StampCase{"Midnight", {2026, 12, 31, 0, 0, 0}, "2026/12/31 00:00:00 "},
                    StampCase{"SmallYearPadsToFour", {999, 6, 15, 23, 59, 59}, "0999/06/15 23:59:59 "},
                    StampCase{"YearBeyond9999Grows", {10000, 1, 1, 0, 0, 0}, "10000/01/01 00:00:00 "}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reqlog::log
