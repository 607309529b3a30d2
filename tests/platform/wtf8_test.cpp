/*
 * Checks the WTF-8 conversion both ways: toWtf8 turns UTF-16 units into bytes and fromWtf8 turns
 * them back. Valid surrogate pairs become four-byte sequences, and lone surrogates are kept as
 * three-byte sequences of their own, so any unit sequence survives the round trip. Byte sequences
 * that toWtf8 never writes decode to replacement characters instead.
 */
#include "platform/wtf8.h"

#include <gtest/gtest.h>

#include <ostream>

namespace reqlog::platform {
namespace {

// One table row: the name that PrintTo and the name generator show, with the same text as UTF-16
// units and as bytes.
struct Wtf8Case {
    const char* name;
    std::u16string_view units;
    std::string_view bytes;
};

void PrintTo(const Wtf8Case& c, std::ostream* out) { *out << c.name; }

class Wtf8Test : public testing::TestWithParam<Wtf8Case> {};

// Both directions use the same row, so each case also checks that fromWtf8 exactly undoes toWtf8
// for that input.
TEST_P(Wtf8Test, ConvertsBothWays) {
    EXPECT_EQ(toWtf8(GetParam().units), GetParam().bytes);
    EXPECT_EQ(fromWtf8(GetParam().bytes), GetParam().units);
}

// A low surrogate before a high one forms no pair, so each is encoded on its own; only a high unit
// directly followed by a low one becomes a four-byte sequence.
INSTANTIATE_TEST_SUITE_P(
    Cases, Wtf8Test,
    testing::Values(
        Wtf8Case{"Empty", u"", ""},
        Wtf8Case{"Ascii", u"requestTime.log", "requestTime.log"},
        Wtf8Case{"TwoAndThreeBytes", u"\u00e9\u65b0\u589e", "\xC3\xA9\xE6\x96\xB0\xE5\xA2\x9E"},
        Wtf8Case{"PairBecomesFourBytes", u"\U0001F600", "\xF0\x9F\x98\x80"},
        Wtf8Case{"LoneHighSurrogate", u"a\xD83D" "b", "a\xED\xA0\xBD" "b"},
        Wtf8Case{"LoneLowSurrogate", u"\xDE00", "\xED\xB8\x80"},
        Wtf8Case{"HighAtTheEnd", u"x\xDBFF", "x\xED\xAF\xBF"},
        Wtf8Case{"LowThenHighIsNoPair", u"\xDC00\xD800", "\xED\xB0\x80\xED\xA0\x80"},
        Wtf8Case{"LastCodePoint", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Wtf8, EveryUnitAloneAndBesideAPairRoundTrips) {
    for (char32_t u = 0; u <= 0xFFFF; ++u) {
        // Each unit stands on both sides of a pair, so a lone high unit right before the pair, or
        // a lone low unit right after it, must not join it: for u = 0xD83D the units are high,
        // high, low, high, and only the middle two form a pair.
        std::u16string units = {static_cast<char16_t>(u), u'\xD83D', u'\xDE00', static_cast<char16_t>(u)};
        ASSERT_EQ(fromWtf8(toWtf8(units)), units) << "unit " << static_cast<unsigned>(u);
    }
}

struct BadBytesCase {
    const char* name;
    std::string_view bytes;
    std::u16string_view units;
};

void PrintTo(const BadBytesCase& c, std::ostream* out) { *out << c.name; }

class Wtf8BadBytesTest : public testing::TestWithParam<BadBytesCase> {};

// Such bytes never come from toWtf8; each one that begins no sequence stands for itself.
TEST_P(Wtf8BadBytesTest, BecomeOneReplacementEach) {
    // Validity is decided per sequence, so a three-byte sequence cut to two bytes gives two
    // replacements, not one for the whole.
    EXPECT_EQ(fromWtf8(GetParam().bytes), GetParam().units);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Wtf8BadBytesTest,
    testing::Values(BadBytesCase{"StrayContinuation", "a\x80" "b", u"a\uFFFDb"},
                    BadBytesCase{"CutSequence", "\xE6\x96", u"\uFFFD\uFFFD"},
                    BadBytesCase{"Overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
                    BadBytesCase{"BeyondTheLastCodePoint", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                    BadBytesCase{"NeverALeadByte", "\xFF", u"\uFFFD"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reqlog::platform
