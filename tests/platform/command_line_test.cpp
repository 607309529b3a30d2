/*
 * Table-driven test of splitCommandLine, which splits one UTF-16 command line into its arguments.
 * The cases fix the rules: only blanks and tabs separate, quotation marks group text and are
 * dropped, backslashes are literal except in a run before a quote, where each pair gives one
 * backslash and an odd last one makes the quote literal. A doubled quote inside quotation gives
 * one literal quote and ends the quotation, and the program name at the start follows the same
 * rules.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <ostream>

namespace reqlog::platform {
namespace {

struct SplitCase {
    const char* name;
    std::u16string_view line;
    // Expected arguments in order; an empty vector means the line yields none at all.
    std::vector<std::u16string> arguments;
};

// Lets gtest name a failing case by its name instead of printing its UTF-16 fields.
void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name; }

class SplitCommandLineTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, Splits) {
    EXPECT_EQ(splitCommandLine(GetParam().line), GetParam().arguments);
}

// Traced examples: OddRun has three backslashes then a quote, so one pair gives one backslash and
// the odd one makes the quote literal; EvenRun has four, giving two backslashes and a quote that
// opens quotation. FourQuotes: the first quote opens, the doubled pair gives a literal quote and
// ends quotation, the fourth opens it again, so the blank and x stay in the same argument up to
// the end.
INSTANTIATE_TEST_SUITE_P(
    Rules, SplitCommandLineTest,
    testing::Values(
        SplitCase{"EmptyLine", u"", {}},
        SplitCase{"OnlyBlanksAndTabs", u" \t  ", {}},
        SplitCase{"BlanksAndTabsSeparate", u"p a\tb", {u"p", u"a", u"b"}},
        SplitCase{"LeadingTrailingAndRunsMakeNoArgument", u" \t p  \t a   b \t", {u"p", u"a", u"b"}},
        SplitCase{"NoOtherCharacterSeparates", u"p a\vb\nc\u3000d", {u"p", u"a\vb\nc\u3000d"}},
        SplitCase{"QuotationKeepsBlanks", u"p \"a b\tc\"", {u"p", u"a b\tc"}},
        SplitCase{"QuotesAreDroppedInsideAWord", u"p a\"b c\"d", {u"p", u"ab cd"}},
        SplitCase{"EmptyQuotesMakeAnEmptyArgument", u"p \"\" x", {u"p", u"", u"x"}},
        SplitCase{"EmptyQuotesAtTheEnd", u"p \"\"", {u"p", u""}},
        SplitCase{"UnclosedQuotationRunsToTheEnd", u"p \"a b", {u"p", u"a b"}},
        SplitCase{"BackslashesAreLiteralElsewhere", u"p C:\\a\\\\b\\ x\\", {u"p", u"C:\\a\\\\b\\", u"x\\"}},
        SplitCase{"TwoBackslashesBeforeTheClosingQuote", u"p \"C:\\dir\\\\\" next",
                  {u"p", u"C:\\dir\\", u"next"}},
        SplitCase{"OneBackslashBeforeTheClosingQuoteKeepsQuotation", u"p \"C:\\my dir\\\" next \"x y",
                  {u"p", u"C:\\my dir\" next x", u"y"}},
        SplitCase{"OddRunGivesHalfAndALiteralQuote", u"p a\\\\\\\"b", {u"p", u"a\\\"b"}},
        SplitCase{"EvenRunGivesHalfAndAQuotationQuote", u"p a\\\\\\\\\"b c\"", {u"p", u"a\\\\b c"}},
        SplitCase{"EscapedQuoteOutsideQuotation", u"p \\\"a b\\\"", {u"p", u"\"a", u"b\""}},
        SplitCase{"DoubledQuoteInsideQuotationEndsIt", u"p \"a\"\"b c\"", {u"p", u"a\"b", u"c"}},
        SplitCase{"ThreeQuotes", u"p \"\"\"", {u"p", u"\""}},
        SplitCase{"FourQuotes", u"p \"\"\"\" x", {u"p", u"\" x"}},
        SplitCase{"DoubledQuoteOutsideQuotationIsEmpty", u"p a\"\"b", {u"p", u"ab"}},
        SplitCase{"EscapedQuoteThenQuoteInsideQuotation", u"p \"a\\\"\"\"", {u"p", u"a\"\""}},
        SplitCase{"ProgramIsSplitByTheSameRules", u"\"C:\\Program Files\\x.exe\" a",
                  {u"C:\\Program Files\\x.exe", u"a"}},
        SplitCase{"ProgramWithAnEscapedQuote", u"C:\\a\\\"b c", {u"C:\\a\"b", u"c"}},
        SplitCase{"NonAsciiAndLoneSurrogatesPassThrough", u"p \u65e5\U0001F600 \xD800x",
                  {u"p", u"\u65e5\U0001F600", u"\xD800x"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reqlog::platform
