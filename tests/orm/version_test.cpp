/*
 * Table-driven check of supportsReturning, which reads a server version string and answers whether
 * that server counts as one with RETURNING. Each case pairs a version text with the expected
 * answer. Together they fix that only versions from 10.5.8 on with the exact, case-sensitive
 * server name qualify, that version parts compare as numbers, and that odd input such as a missing
 * third part, a part with no digits, a huge number or an empty string still gives a defined
 * answer.
 */
#include "orm/version.h"

#include <gtest/gtest.h>

namespace reqlog::orm {
namespace {

// One row of the table; name becomes the test's name, so it may hold only letters, digits and
// underscores.
struct VersionCase {
    const char* name;
    const char* version;
    bool returning;
};

class ReturningChoice : public testing::TestWithParam<VersionCase> {};

TEST_P(ReturningChoice, FollowsTheVersionRule) {
    // Streaming the version labels a failure with the input text.
    EXPECT_EQ(supportsReturning(GetParam().version), GetParam().returning) << GetParam().version;
}

INSTANTIATE_TEST_SUITE_P(
    Versions, ReturningChoice,
    testing::Values(VersionCase{"first_with_returning", "10.5.8-MariaDB", true},
                    VersionCase{"before_10_5", "10.4.32-MariaDB", false},
                    VersionCase{"parts_compare_as_numbers", "10.11.6-MariaDB", true},
                    VersionCase{"later_major_with_suffix", "11.4.2-MariaDB-log", true},
                    VersionCase{"mysql_is_never_mariadb", "8.0.36", false},
                    VersionCase{"two_equal_parts_and_no_third", "10.5-MariaDB", false},
                    VersionCase{"name_is_case_sensitive", "10.6.1-mariadb", false},
                    VersionCase{"name_anywhere_in_the_text", "5.5.5-10.6.12-MariaDB", false},
                    VersionCase{"leading_zeros_are_the_same_number", "010.005.1-MariaDB", true},
                    VersionCase{"part_without_digits_counts_as_zero", "MariaDB.9", false},
                    VersionCase{"very_long_number", "100000000000000000000000.0-MariaDB", true},
                    VersionCase{"empty", "", false}),
    [](const testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reqlog::orm
