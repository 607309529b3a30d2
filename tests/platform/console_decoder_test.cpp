/*
 * Tests ConsoleDecoder, which turns UTF-8 bytes written to one stream into UTF-16, and
 * consolePieceLength, which chooses how many UTF-16 units to pass on at once. The decoder keeps
 * state between decode calls: a sequence cut at the end of one write is held and finished by the
 * next, while in these cases each byte that cannot belong to a valid sequence becomes one
 * replacement character. A piece stays within its limit and does not end between the two halves of
 * a surrogate pair.
 */
#include "platform/console_decoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace reqlog::platform {
namespace {

struct DecodeCase {
    const char* name;
    std::vector<std::string_view> writes;  // successive writes to one stream
    std::u16string_view expected;          // all that they decode to together
    // Bytes the decoder still holds after the last write; only an incomplete tail that could still
    // become valid is held.
    std::size_t heldAtEnd = 0;
};

void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

class ConsoleDecoderTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(ConsoleDecoderTest, Decodes) {
    ConsoleDecoder decoder;
    std::u16string out;
    // All writes go to one decoder, so a sequence begun in one write can be finished by the next.
    for (std::string_view write : GetParam().writes) decoder.decode(write, out);
    EXPECT_EQ(out, GetParam().expected);
    // held() tells how many bytes wait for the next write.
    EXPECT_EQ(decoder.held(), GetParam().heldAtEnd);
}

// InvalidAtTheEndIsNotHeld and CutAtTheEndIsHeld draw the line: a byte that can start no valid
// sequence is replaced at once, while the three leading bytes of a valid four-byte sequence are
// held, nothing is output for them, and held() reports 3.
INSTANTIATE_TEST_SUITE_P(
    OneWrite, ConsoleDecoderTest,
    testing::Values(
        DecodeCase{"Ascii", {"2026/01/02 03:04:05 ok\n"}, u"2026/01/02 03:04:05 ok\n"},
        DecodeCase{"ChineseAndFullWidthColon", {"\xE6\x96\xB0\xE5\xA2\x9E\xEF\xBC\x9A"}, u"\u65b0\u589e\uff1a"},
        DecodeCase{"FourBytesBecomeAPair", {"\xF0\x9F\x98\x80"}, u"\U0001F600"},
        DecodeCase{"StrayContinuations", {"a\x80\xBF" "b"}, u"a\uFFFD\uFFFDb"},
        DecodeCase{"EncodedSurrogateGivesThree", {"\xED\xA0\x80"}, u"\uFFFD\uFFFD\uFFFD"},
        DecodeCase{"LastBeforeSurrogatesIsValid", {"\xED\x9F\xBF"}, u"\uD7FF"},
        DecodeCase{"OverlongTwoBytes", {"\xC0\x80\xC1\xBF"}, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        DecodeCase{"OverlongThreeBytes", {"\xE0\x80\x80"}, u"\uFFFD\uFFFD\uFFFD"},
        DecodeCase{"BeyondU10FFFF", {"\xF4\x90\x80\x80"}, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        DecodeCase{"NeverLeadBytes", {"\xF5\xFE\xFF"}, u"\uFFFD\uFFFD\uFFFD"},
        DecodeCase{"CutByAnotherCharacter", {"\xE6\x96" "a\n"}, u"\uFFFD\uFFFDa\n"},
        DecodeCase{"InvalidAtTheEndIsNotHeld", {"a\xC0"}, u"a\uFFFD"},
        DecodeCase{"CutAtTheEndIsHeld", {"a\xF0\x9F\x98"}, u"a", 3}),
    [](const auto& info) { return std::string(info.param.name); });

// A held prefix is completed only by continuation bytes that fit it; when the next write begins
// with anything else, each held byte is replaced and decoding starts afresh there. An empty write,
// whether an empty literal or a default view with no data pointer, leaves what is held untouched.
INSTANTIATE_TEST_SUITE_P(
    AcrossWrites, ConsoleDecoderTest,
    testing::Values(
        DecodeCase{"OneThenTwo", {"x\xE6", "\x96\xB0y"}, u"x\u65b0y"},
        DecodeCase{"TwoThenOne", {"\xE6\x96", "\xB0"}, u"\u65b0"},
        DecodeCase{"FourBytesOneAtATime", {"\xF0", "\x9F", "\x98", "\x80\n"}, u"\U0001F600\n"},
        DecodeCase{"EmptyWriteKeepsWhatIsHeld", {"\xE6", "", "\x96\xB0"}, u"\u65b0"},
        DecodeCase{"EmptyViewWithoutBytesKeepsWhatIsHeld", {"\xE6", std::string_view(), "\x96\xB0"}, u"\u65b0"},
        DecodeCase{"NextWriteDoesNotContinue", {"\xE6\x96", "a"}, u"\uFFFD\uFFFDa"},
        DecodeCase{"NextWriteBeginsANewSequence", {"\xE6", "\xE6\x96\xB0"}, u"\uFFFD\u65b0"},
        DecodeCase{"SurrogateFoundOnlyInTheNextWrite", {"\xED", "\xA0\x80z"}, u"\uFFFD\uFFFD\uFFFDz"},
        DecodeCase{"HeldPartThenARestThatIsCutAgain", {"\xF0\x9F", "\x98\x80\xE6", "\x96\xB0"},
                   u"\U0001F600\u65b0"}),
    [](const auto& info) { return std::string(info.param.name); });

struct PieceCase {
    const char* name;
    std::u16string units;
    // Most units one piece may hold.
    std::size_t limit;
    std::size_t expected;
};

void PrintTo(const PieceCase& c, std::ostream* out) { *out << c.name; }

class ConsolePieceTest : public testing::TestWithParam<PieceCase> {};

TEST_P(ConsolePieceTest, CutsAtTheLimitButNotInsideAPair) {
    EXPECT_EQ(consolePieceLength(GetParam().units, GetParam().limit), GetParam().expected);
}

// PairAcrossTheCut with limit 3: the units are a, b, a high and a low surrogate, then c; cutting
// at 3 would split the pair, so the piece stops at 2. LoneHighAtTheCut shows a high surrogate not
// followed by a low one is no pair and may end a piece.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsolePieceTest,
    testing::Values(PieceCase{"ShortTextWhole", u"abc", 16000, 3},
                    PieceCase{"ExactlyTheLimit", std::u16string(16000, u'a'), 16000, 16000},
                    PieceCase{"LongTextAtTheLimit", std::u16string(16001, u'a'), 16000, 16000},
                    PieceCase{"PairAcrossTheCut", u"ab\U0001F600c", 3, 2},
                    PieceCase{"PairBeforeTheCut", u"a\U0001F600c", 3, 3},
                    PieceCase{"LoneHighAtTheCut", u"ab\xD83Dxy", 3, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// Many pieces over one long line: each must be non-empty, within consolePieceLimit and not end on
// a high surrogate, and joined they must give the input back.
TEST(ConsolePieces, ALongLineOfPairsGoesInWholePairs) {
    std::u16string units;
    for (int i = 0; i < 12000; ++i) units += u"\U0001F600a";  // 36000 units, pairs at odd places
    std::u16string_view rest = units;
    std::u16string joined;
    while (!rest.empty()) {
        // With no limit argument the length is checked against consolePieceLimit below.
        std::size_t n = consolePieceLength(rest);
        ASSERT_LE(n, consolePieceLimit);
        // A zero length would never shrink rest, so the loop would not end; this assertion stops
        // it.
        ASSERT_GT(n, 0u);
        char16_t last = rest[n - 1];
        // A high surrogate as the last unit means the cut fell between a pair's halves.
        EXPECT_FALSE(last >= 0xD800 && last <= 0xDBFF) << "a piece ends inside a pair";
        joined += rest.substr(0, n);
        rest.remove_prefix(n);
    }
    EXPECT_EQ(joined, units);
}

}  // namespace
}  // namespace reqlog::platform
