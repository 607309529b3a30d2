// What the program makes of a file's contents: the lines it writes and its exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/runner.h"
#include "support/temp_dir.h"

namespace reqlog::e2e {
namespace {

using Messages = std::vector<std::string>;

// One well-formed record line of 51 bytes, since each of the four Chinese characters and the
// full-width colon take three. Every file below starts with it.
const std::string good = "[2024-01-02 03:04:05] 请求耗时：12 ms, uri=/a\n";

// Writes the bytes as the only requestTime.log of a fresh directory and runs the program on that
// directory.
Outcome scanFile(const std::string& bytes) {
    test::TempDir dir;
    dir.write("requestTime.log", bytes);
    return runProgram({.args = {programPath(dir.root())}});
}

TEST(ParseTest, DurationOutOfRangeIsLoggedAndTheLineLeftOut) {
    // The first duration is 2^63 with a leading zero and does not fit, so its line is logged with
    // the digits as written and then skipped. 2^63 − 1 fits, so the good line and /c make the
    // count 2.
    Outcome outcome = scanFile(good + "[2024-01-02 03:04:06] 请求耗时：09223372036854775808 ms, uri=/b\n" +
                               "[2024-01-02 03:04:07] 请求耗时：9223372036854775807 ms, uri=/c\n");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(messages(outcome.err),
              (Messages{"Error converting duration to int: parsing \"09223372036854775808\": value out of range",
                        "新增入库： 2"}));
}

TEST(ParseTest, OverlongLineIsFatalWithoutCountLine) {
    // 65535 bytes plus the CR before the LF make a line the reader refuses. That ends the run with
    // status 1 before any count is written.
    Outcome outcome = scanFile(good + std::string(65535, 'x') + "\r\n" + good);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(messages(outcome.err), Messages{"line too long"});
}

TEST(ParseTest, LongestLineIsRead) {
    std::string uri(65535 - good.size(), 'u');
    // Dropping good's LF and adding 65535 − good.size() bytes gives a first line of exactly 65534
    // bytes, which is still read.
    Outcome outcome = scanFile(good.substr(0, good.size() - 1) + uri + "\n" + good);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(messages(outcome.err), Messages{"新增入库： 2"});
}

TEST(ParseTest, ExhaustedMemoryEndsWithStatusTwo) {
    if (underWine()) GTEST_SKIP() << "Wine itself needs more address space than the limit leaves";
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than the limit leaves";
#endif
    // 1.2 million records need well over 64 MiB; the program itself needs far less.
    std::string lines;
    // 1.2 million copies of the 51-byte line come to about 61 MB in the test's own process.
    // Reserving once avoids regrowing a string that large.
    lines.reserve(good.size() * 1'200'000);
    for (int i = 0; i < 1'200'000; ++i) lines += good;
    test::TempDir dir;
    dir.write("requestTime.log", lines);
    // std::size_t{64} << 20 is 67,108,864 bytes, applied to the child alone.
    Outcome outcome = runProgram({.args = {programPath(dir.root())}, .addressSpaceLimit = std::size_t{64} << 20});
    EXPECT_EQ(outcome.status, 2) << outcome.err;
    // Running out of memory must end the run before any file's count is written.
    for (const std::string& line : messages(outcome.err)) EXPECT_FALSE(line.starts_with("新增入库：")) << line;
}

TEST(ParseTest, EveryLineIsStampedAndEndsWithOneLineFeed) {
    // Twenty nines overflow the duration, so the run writes an error line as well as a count line,
    // and both must carry a stamp.
    Outcome outcome = scanFile(good + "[2024-01-02 03:04:06] 请求耗时：99999999999999999999 ms, uri=/b\n");
    EXPECT_TRUE(everyLineStamped(outcome.err)) << outcome.err;
    EXPECT_EQ(outcome.err.find("\r"), std::string::npos);
    EXPECT_EQ(outcome.err.find("\n\n"), std::string::npos);
}

TEST(ParseTest, SampleDirectory) {
    Outcome outcome = runProgram({.args = {programPath(std::string(REQLOG_SOURCE_DIR) + "/samples")}});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    Messages counts;
    for (const std::string& line : messages(outcome.err)) {
        if (line.starts_with("新增入库：")) counts.push_back(line);
    }
    std::sort(counts.begin(), counts.end());
    // The counts are compared as sorted strings, where "1200" sorts before "3".
    EXPECT_EQ(counts, (Messages{"新增入库： 1200", "新增入库： 3", "新增入库： 4"}));
}

}  // namespace
}  // namespace reqlog::e2e
