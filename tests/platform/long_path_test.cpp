/*
 * Table-driven test of extendedLengthForm, which gives a long drive-absolute path the
 * extended-length prefix and returns other paths as they are. pathOf builds inputs of exact byte
 * lengths so the boundary at 248 bytes is hit exactly. The cases show the prefix only on
 * drive-letter absolute paths with no .. element, that prefixing turns slashes into backslashes
 * and drops empty and dot elements but keeps a trailing separator, and that length counts bytes.
 */
#include "platform/long_path.h"

#include <gtest/gtest.h>

#include <ostream>

namespace reqlog::platform {
namespace {

// A path of exactly `size` bytes: `head`, then elements of "d" under it.
std::string pathOf(std::string head, std::size_t size, char separator = '\\') {
    // Each step adds two bytes and an odd byte left over is filled with x; for example
    // pathOf("C:", 7) gives C:\d\dx.
    while (head.size() + 2 <= size) {
        head += separator;
        head += 'd';
    }
    if (head.size() < size) head += 'x';
    return head;
}

std::string repeat(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

struct LongPathCase {
    const char* name;
    std::string path;
    std::string expected;
};

void PrintTo(const LongPathCase& c, std::ostream* out) { *out << c.name; }

class LongPathTest : public testing::TestWithParam<LongPathCase> {};

TEST_P(LongPathTest, ChoosesTheForm) {
    EXPECT_EQ(extendedLengthForm(GetParam().path), GetParam().expected);
}

// 247 bytes stays unchanged and 248 is the first length extended.
const std::string at247 = pathOf("C:", 247);
const std::string at248 = pathOf("C:", 248);
// 250 bytes starting with a separator, so any head in front pushes a case past 248.
const std::string tail = pathOf("", 250);  // "\d\d...": elements to put behind a head

// BytesCountNotCharacters: 3 bytes for the drive and separator, 80 letters and 55 characters of 3
// UTF-8 bytes each make 248 bytes, far fewer characters, yet the path is extended.
INSTANTIATE_TEST_SUITE_P(
    Cases, LongPathTest,
    testing::Values(
        LongPathCase{"ShortAbsolutePathUnchanged", "C:\\logs", "C:\\logs"},
        LongPathCase{"Under248BytesUnchanged", at247, at247},
        LongPathCase{"At248BytesExtended", at248, "\\\\?\\" + at248},
        LongPathCase{"LowerCaseDrive", "c:" + tail, "\\\\?\\c:" + tail},
        LongPathCase{"SlashesBecomeBackslashes", pathOf("D:", 260, '/'), "\\\\?\\" + pathOf("D:", 260)},
        LongPathCase{"EmptyAndDotElementsGo", "C:\\\\.\\" + tail.substr(1) + "\\.\\\\x",
                     "\\\\?\\C:" + tail + "\\x"},
        LongPathCase{"TrailingSeparatorStays", "C:" + tail + "\\", "\\\\?\\C:" + tail + "\\"},
        LongPathCase{"DotDotElementUnchanged", "C:" + tail + "\\..\\x", "C:" + tail + "\\..\\x"},
        LongPathCase{"DotDotInsideANameIsFine", "C:" + tail + "\\a..b", "\\\\?\\C:" + tail + "\\a..b"},
        LongPathCase{"NetworkPathUnchanged", "\\\\server\\share" + tail, "\\\\server\\share" + tail},
        LongPathCase{"ExtendedAlreadyUnchanged", "\\\\?\\C:" + tail, "\\\\?\\C:" + tail},
        LongPathCase{"RelativeUnchanged", "logs" + tail, "logs" + tail},
        LongPathCase{"RootRelativeUnchanged", tail, tail},
        LongPathCase{"DriveRelativeUnchanged", "C:d" + tail, "C:d" + tail},
        LongPathCase{"BytesCountNotCharacters", "C:\\" + std::string(80, 'x') + repeat("\u65e5", 55),
                     "\\\\?\\C:\\" + std::string(80, 'x') + repeat("\u65e5", 55)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reqlog::platform
