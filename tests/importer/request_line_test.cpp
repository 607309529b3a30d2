/*
 * Pins down matchRequestLine with a table of lines. Each case says whether the line holds a
 * request fragment and, if so, the date, time, duration digits and URI it yields. The expected
 * parts default to those of `good`, so most matching cases need only their line. The duration
 * digits come back as written, leading zeros included.
 */
#include "importer/request_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace reqlog {
namespace {

const std::string stamp = "[2024-01-02 03:04:05]";
const std::string cost = " 请求耗时：";
// The fragment with every part in its usual form; the cases vary one part of it at a time.
const std::string good = stamp + cost + "12 ms, uri=/a?b=1";

struct MatchCase {
    const char* name;
    std::string line;
    bool matches;
    const char* date = "2024-01-02";
    const char* time = "03:04:05";
    const char* duration = "12";
    std::string uri = "/a?b=1";
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const MatchCase& c, std::ostream* out) { *out << c.name; }

class MatchRequestLineTest : public testing::TestWithParam<MatchCase> {};

// has_value() is asserted first, so the field checks run only for a line expected to match.
TEST_P(MatchRequestLineTest, FindsTheLeftmostFragment) {
    const MatchCase& c = GetParam();
    auto match = matchRequestLine(c.line);
    ASSERT_EQ(match.has_value(), c.matches);
    if (!match) return;
    EXPECT_EQ(match->date, c.date);
    EXPECT_EQ(match->time, c.time);
    EXPECT_EQ(match->duration, c.duration);
    EXPECT_EQ(match->uri, c.uri);
}

// Only the character between the date and the time changes.
std::string withStampSeparator(const std::string& separator) {
    return "[2024-01-02" + separator + "03:04:05]" + cost + "12 ms, uri=/a?b=1";
}

// The stamp must be exactly "[YYYY-MM-DD", one separator, then "HH:MM:SS]" in ASCII digits, with
// no range check. The separator may be a space, tab, FF, CR or LF, but not VT, two blanks or a
// non-ASCII space. The URI runs to the next LF and keeps blanks, CRs and invalid UTF-8. The
// leftmost complete fragment wins, and its URI may swallow a later fragment. A fragment broken at
// "x ms" is passed over for a later one. Text, a byte-order mark or extra brackets may precede the
// fragment.
const MatchCase cases[] = {
    {"Plain", good, true},
    {"TextBeforeBracket", "INFO [main] " + good, true},
    {"ByteOrderMark", "\xEF\xBB\xBF" + good, true},
    {"TabBetweenDateAndTime", withStampSeparator("\t"), true},
    {"FormFeedBetweenDateAndTime", withStampSeparator("\f"), true},
    {"CarriageReturnBetweenDateAndTime", withStampSeparator("\r"), true},
    {"LineFeedBetweenDateAndTime", withStampSeparator("\n"), true},
    {"VerticalTabRejected", withStampSeparator("\v"), false},
    {"NoBreakSpaceRejected", withStampSeparator("\xC2\xA0"), false},
    {"IdeographicSpaceRejected", withStampSeparator("\xE3\x80\x80"), false},
    {"TwoBlanksRejected", withStampSeparator("  "), false},
    {"TabsAroundTheFixedPieces", stamp + "\t请求耗时：12 ms,\turi=/a?b=1", true},
    {"NothingAfterBracket", stamp + "请求耗时：12 ms, uri=/a?b=1", false},
    {"FullWidthDigitsRejected", "[２０２４-01-02 03:04:05]" + cost + "12 ms, uri=/a?b=1", false},
    {"FullWidthDurationRejected", stamp + cost + "１２ ms, uri=/a?b=1", false},
    {"UpperCaseMsRejected", stamp + cost + "12 MS, uri=/a?b=1", false},
    {"UpperCaseUriRejected", stamp + cost + "12 ms, URI=/a?b=1", false},
    {"AsciiColonRejected", stamp + " 请求耗时:12 ms, uri=/a?b=1", false},
    {"TwoBlanksBeforeMsRejected", stamp + cost + "12  ms, uri=/a?b=1", false},
    {"NoBlankBeforeMsRejected", stamp + cost + "12ms, uri=/a?b=1", false},
    {"NoDigitsRejected", stamp + cost + " ms, uri=/a?b=1", false},
    {"OneDigitMonthRejected", "[2024-1-02 03:04:05]" + cost + "12 ms, uri=/a", false},
    {"OneDigitDayRejected", "[2024-01-2 03:04:05]" + cost + "12 ms, uri=/a", false},
    {"OneDigitHourRejected", "[2024-01-02 3:04:05]" + cost + "12 ms, uri=/a", false},
    {"FractionOfSecondRejected", "[2024-01-02 03:04:05.123]" + cost + "12 ms, uri=/a", false},
    {"MissingLeftBracketRejected", "2024-01-02 03:04:05]" + cost + "12 ms, uri=/a", false},
    {"MissingRightBracketRejected", "[2024-01-02 03:04:05" + cost + "12 ms, uri=/a", false},
    {"RangesNotChecked", "[2024-13-32 99:99:99]" + cost + "12 ms, uri=/a?b=1", true, "2024-13-32",
     "99:99:99"},
    {"LeadingZerosKeptInGroup", stamp + cost + "007 ms, uri=/a?b=1", true, "2024-01-02", "03:04:05",
     "007"},
    {"EmptyUri", stamp + cost + "12 ms, uri=", true, "2024-01-02", "03:04:05", "12", ""},
    {"UriKeepsTrailingBlanksTabsAndCr", good + " \t\r", true, "2024-01-02", "03:04:05", "12",
     "/a?b=1 \t\r"},
    {"UriStopsAtLineFeed", good + "\nnext", true},
    {"UriKeepsInvalidUtf8", stamp + cost + "12 ms, uri=\xFF\xFE/\xC3", true, "2024-01-02",
     "03:04:05", "12", "\xFF\xFE/\xC3"},
    {"InvalidUtf8InFixedPieceRejected", stamp + " 请求\xFF时：12 ms, uri=/a", false},
    {"TwoFragmentsFirstWins", good + " " + "[2025-05-06 07:08:09]" + cost + "34 ms, uri=/z", true,
     "2024-01-02", "03:04:05", "12", "/a?b=1 [2025-05-06 07:08:09] 请求耗时：34 ms, uri=/z"},
    {"OnlyLaterFragmentComplete",
     stamp + cost + "x ms, uri=/bad [2025-05-06 07:08:09]" + cost + "34 ms, uri=/z", true,
     "2025-05-06", "07:08:09", "34", "/z"},
    {"BracketBeforeBracket", "[" + good, true},
    {"CutOffInsideStamp", "[2024-01-02 03:0", false},
    {"CutOffInsideLabel", stamp + " 请求耗", false},
    {"CutOffAfterDigits", stamp + cost + "12", false},
    {"CutOffBeforeUri", stamp + cost + "12 ms, ur", false},
    {"Empty", "", false},
    {"LongUri", stamp + cost + "12 ms, uri=" + std::string(65000, 'u'), true, "2024-01-02",
     "03:04:05", "12", std::string(65000, 'u')},
    {"LongDigitRunWithoutMs", stamp + cost + std::string(65000, '9') + " ms;", false},
    {"ManyBracketsThenMatch", std::string(60000, '[') + good, true},
};

// Each test is named after its case.
INSTANTIATE_TEST_SUITE_P(Cases, MatchRequestLineTest, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reqlog
