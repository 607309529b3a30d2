/*
 * Checks how LineReader splits a file into lines. Each case's bytes are written to a temporary
 * file. readAll opens it through platform::openForReading and calls next() until it reports an
 * error or no line, and the lines read and the error text are compared with the case. A separate
 * test makes the first read fail by opening a directory.
 */
#include "importer/line_reader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace reqlog {
namespace {

// Taken from the reader itself, so the length cases follow its capacity.
constexpr std::size_t limit = LineReader::capacity;

struct Reading {
    std::vector<std::string> lines;
    std::string error;  // empty when the reader stopped at the end of the file
};

Reading readAll(const std::string& path) {
    auto file = platform::openForReading(path);
    EXPECT_FALSE(file.error) << file.error.text;
    LineReader reader(file.value);
    Reading reading;
    for (;;) {
        auto line = reader.next();
        // An error ends the reading but keeps the lines already read, as TooLongCountingCr
        // expects.
        if (line.error) {
            reading.error = line.error.text;
            return reading;
        }
        // A result with neither an error nor a line is the end of the file.
        if (!line.value) return reading;
        reading.lines.emplace_back(*line.value);
    }
}

struct LineCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
    std::string error = {};
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class LineReaderTest : public testing::TestWithParam<LineCase> {};

TEST_P(LineReaderTest, SplitsAtLineFeeds) {
    test::TempDir dir;
    Reading reading = readAll(dir.write("log", GetParam().bytes));
    EXPECT_EQ(reading.lines, GetParam().lines);
    EXPECT_EQ(reading.error, GetParam().error);
}

std::string run(std::size_t size, char c = 'x') { return std::string(size, c); }

std::vector<std::string> manyLines() {
    std::vector<std::string> lines;
    // 5000 lines of 1 to about 100 bytes, roughly 270 KB in all once joined with CRLF.
    for (int i = 0; i < 5000; ++i) lines.push_back(std::to_string(i) + run(i % 97, 'y'));
    return lines;
}

std::string joined(const std::vector<std::string>& lines, const char* separator) {
    std::string bytes;
    for (const auto& line : lines) bytes += line + separator;
    return bytes;
}

// The cases set these rules. A single CR is dropped only right before the LF or at the end of the
// file; any other CR stays in the line, and CR alone never splits. A line together with its
// dropped CR must be shorter than `limit`: limit − 1 bytes fit and limit − 2 plus CR fit, but
// limit − 1 plus CR fails. 700 runs of 99 bytes joined by CR make one 70,000-byte line.
const LineCase cases[] = {
    {"EmptyFile", "", {}},
    {"FinalLineFeedGivesNoEmptyLine", "a\nb\n", {"a", "b"}},
    {"LastLineWithoutLineFeed", "a\nb", {"a", "b"}},
    {"CrLf", "a\r\nb\r\n", {"a", "b"}},
    {"OnlyTheLastCrDropped", "a\r\r\n", {"a\r"}},
    {"InnerCrKept", "a\rb\n", {"a\rb"}},
    {"FinalCrOfLastLineDropped", "a\nb\r", {"a", "b"}},
    {"EmptyLines", "\n\n\r\n", {"", "", ""}},
    {"LoneCr", "\r", {""}},
    {"CrOnlySeparators", "x\ry\rz\r", {"x\ry\rz"}},
    {"LinesAcrossManyReads", joined(manyLines(), "\r\n"), manyLines()},
    {"LongestLine", run(limit - 1) + "\nnext\n", {run(limit - 1), "next"}},
    {"LongestLineWithCr", run(limit - 2) + "\r\n", {run(limit - 2)}},
    {"TooLongCountingCr", "first\n" + run(limit - 1) + "\r\n", {"first"}, "line too long"},
    {"TooLong", run(limit) + "\n", {}, "line too long"},
    {"LongestLastLine", "a\n" + run(limit - 1), {"a", run(limit - 1)}},
    {"TooLongLastLine", run(limit), {}, "line too long"},
    {"TooLongLastLineCountingCr", run(limit - 1) + "\r", {}, "line too long"},
    {"LongCrOnlyFile", joined(std::vector<std::string>(700, run(99)), "\r"), {}, "line too long"},
};

INSTANTIATE_TEST_SUITE_P(Cases, LineReaderTest, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LineReaderReadFailure, GivesTheReadErrorWithThePath) {
    // A directory opens like a file, and its first read fails.
    test::TempDir dir;
    std::string path = dir.makeDir("sub");
    Reading reading = readAll(path);
    EXPECT_TRUE(reading.lines.empty());
    // rfind at position 0 checks that the error begins with "read", the path and a colon.
    EXPECT_EQ(reading.error.rfind("read " + path + ": ", 0), 0u) << reading.error;
}

}  // namespace
}  // namespace reqlog
