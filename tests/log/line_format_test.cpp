/*
 * Checks the two line formatters against one fixed local time. Each case's callable builds a whole
 * line, and the single parameterized test compares it with the shared stamp followed by the case's
 * expected message. formatLine joins its operands with one blank, even when an operand is empty,
 * and always appends a line feed. formatTextLine appends one only when the text lacks it.
 */
#include "log/line_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace reqlog::log {
namespace {

// Every case uses this time, so each expected line starts with the stamp below.
const platform::LocalTime when{2026, 3, 4, 5, 6, 7};
const std::string stamp = "2026/03/04 05:06:07 ";
const Error openError = makeError("open /x: No such file or directory");
const Error innerFeed = makeError("first\nsecond");
const Error endsWithFeed = makeError("text\n");

struct FormatCase {
    const char* name;
    // Runs only inside the test, so a failing case shows up under its own name.
    std::function<std::string()> format;
    std::string message;  // what follows the time stamp
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

class LineFormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(LineFormatTest, FormsTheWholeLine) {
    EXPECT_EQ(GetParam().format(), stamp + GetParam().message);
}

// Names must be unique and hold only letters, digits and underscores, since each becomes part of a
// test name.
const FormatCase cases[] = {
    {"ErrorAlone", [] { return formatLine(when, {openError}); },
     "open /x: No such file or directory\n"},
    {"TextAndErrorJoinedByOneBlank",
     [] { return formatLine(when, {"Error converting duration to int:", makeError("parsing \"9\": x")}); },
     "Error converting duration to int: parsing \"9\": x\n"},
    {"TextAndZero", [] { return formatLine(when, {"新增入库：", std::int64_t{0}}); }, "新增入库： 0\n"},
    {"NegativeAndLowest", [] { return formatLine(when, {"n", std::int64_t{-5}, INT64_MIN}); },
     "n -5 -9223372036854775808\n"},
    {"InnerLineFeedUnchanged", [] { return formatLine(when, {innerFeed}); }, "first\nsecond\n"},
    {"JoinedFormAlwaysAddsLineFeed", [] { return formatLine(when, {endsWithFeed}); }, "text\n\n"},
    {"EmptyTextOperandKeepsItsBlank", [] { return formatLine(when, {"", openError}); },
     " open /x: No such file or directory\n"},
    {"SingleTextAddsLineFeed", [] { return formatTextLine(when, "line too long"); }, "line too long\n"},
    {"SingleTextKeepsItsLineFeed", [] { return formatTextLine(when, endsWithFeed.text); }, "text\n"},
    {"SingleTextEmpty", [] { return formatTextLine(when, ""); }, "\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, LineFormatTest, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reqlog::log
