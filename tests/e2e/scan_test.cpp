// The directory scan seen from outside: which entries are read, and the lines and exit
// status of each failure of the scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "e2e/runner.h"
#include "pool/command_log.h"
#include "support/peer.h"
#include "support/temp_dir.h"

namespace reqlog::e2e {
namespace {

using Messages = std::vector<std::string>;

// Builds `count` lines that each match the request pattern; e.g. i = 3 gives "[2024-01-02
// 03:04:03] 请求耗时：3 ms, uri=/scan/3". i % 10 keeps the seconds two digits, so a file of n lines
// yields the count line for n.
std::string requestLines(int count) {
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += "[2024-01-02 03:04:0" + std::to_string(i % 10) + "] 请求耗时：" + std::to_string(i) +
                 " ms, uri=/scan/" + std::to_string(i) + "\n";
    return lines;
}

std::string countLine(int count) { return "新增入库： " + std::to_string(count); }

// The tests do not fix the order in which files are handled, so outputs covering several files are
// compared after sorting.
Messages sorted(Messages lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The operating system's texts as the program reports them; Wine's message table words
// them differently from Windows' own ("The system cannot find the file specified.").
std::string fileNotFound() { return underWine() ? "File not found." : "No such file or directory"; }

// Runs the program on one directory, given in the form the program sees, including under Wine.
Outcome scan(const std::string& hostDir) { return runProgram({.args = {programPath(hostDir)}}); }

// Only names that begin with the 11 bytes "requestTime", compared case-sensitively, are read.
// Counts 1 to 4 appear, while the five near-misses holding 5 records do not; "requestTim" is one
// byte short.
TEST(ScanTest, SelectsEntriesByTheirFirstElevenBytes) {
    test::TempDir dir;
    dir.write("requestTime", requestLines(1));
    dir.write("requestTime.log", requestLines(2));
    dir.write("requestTime-日志.txt", requestLines(3));
    // The prefix may be followed by any bytes, including non-ASCII ones.
    dir.write("requestTime\xE2\x80\x8B", requestLines(4));
    for (const char* name : {"RequestTime.log", "requesttime.log", "xrequestTime.log", "requestTim", "日志"})
        dir.write(name, requestLines(5));
    // The directory's name matches, yet it yields neither a count nor an error, and its file with
    // 6 records is never read.
    dir.makeDir("requestTimeDir");
    dir.write("requestTimeDir/requestTime.log", requestLines(6));

    Outcome outcome = scan(dir.root());
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(sorted(messages(outcome.err)),
              sorted({countLine(1), countLine(2), countLine(3), countLine(4)}));
    EXPECT_TRUE(everyLineStamped(outcome.err)) << outcome.err;
}

TEST(ScanTest, EmptyDirectoryWritesNothing) {
    test::TempDir dir;
    Outcome outcome = scan(dir.root());
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(messages(outcome.err), Messages{});
}

TEST(ScanTest, FileThatHasNoRecordsGivesCountZero) {
    test::TempDir dir;
    // Neither line matches the request pattern, so the file still gets its count line, with 0.
    dir.write("requestTime.log", "nothing here\n[2024-01-02 03:04:05] other\n");
    Outcome outcome = scan(dir.root());
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(messages(outcome.err), Messages{countLine(0)});
}

TEST(ScanTest, MissingDirectoryIsOneFatalLine) {
    test::TempDir dir;
    std::string missing = dir.pathOf("missing");
    Outcome outcome = scan(missing);
    EXPECT_EQ(outcome.status, 1);
    // The error quotes the path as the program was given it, followed by the operating system's
    // text.
    EXPECT_EQ(messages(outcome.err), Messages{"open " + programPath(missing) + ": " + fileNotFound()});
}

TEST(ScanTest, EmptyArgumentIsAnEmptyPathNotTheWorkingDirectory) {
    test::TempDir dir;
    dir.write("requestTime.log", requestLines(1));
    // The empty argument is opened as given, so the file in the working directory is never
    // counted.
    Outcome outcome = runProgram({.args = {""}, .workingDirectory = dir.root()});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(messages(outcome.err), Messages{"open : " + fileNotFound()});
}

TEST(ScanTest, FileGivenAsTheDirectoryIsAListingError) {
    test::TempDir dir;
    std::string file = dir.write("requestTime.log", requestLines(1));
    // The file opens, but listing it fails. That failure is logged and the run still ends with
    // status 0, unlike the missing directory.
    Outcome outcome = scan(file);
    EXPECT_EQ(outcome.status, 0);
    std::string text = underWine() ? "Path not found." : "Not a directory";
    EXPECT_EQ(messages(outcome.err), Messages{"readdir " + programPath(file) + ": " + text});
}

TEST(ScanTest, WithoutArgumentsTheWorkingDirectoryIsScanned) {
    test::TempDir dir;
    dir.write("requestTime.log", requestLines(2));
    // With no argument at all, the working directory is the one listed.
    Outcome outcome = runProgram({.workingDirectory = dir.root()});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(messages(outcome.err), Messages{countLine(2)});
}

TEST(ScanTest, ArgumentsAfterTheFirstAreIgnored) {
    test::TempDir dir;
    dir.write("requestTime.log", requestLines(3));
    // The missing directory and the empty word after the first argument cause no error line.
    Outcome outcome = runProgram({.args = {programPath(dir.root()), "/no/such/dir", ""}});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(messages(outcome.err), Messages{countLine(3)});
}

TEST(ScanTest, WithoutStandardErrorTheRunEndsTheSame) {
    test::TempDir dir;
    dir.write("requestTime.log", requestLines(2));
    // The statuses match those of the same runs with standard error open: 0 for a good directory
    // and 1 for a missing one.
    EXPECT_EQ(runProgram({.args = {programPath(dir.root())}, .withoutStandardError = true}).status, 0);
    EXPECT_EQ(runProgram({.args = {programPath(dir.pathOf("missing"))}, .withoutStandardError = true}).status, 1);
}

TEST(ScanTest, WithoutStandardErrorNoLineReachesTheDatabase) {
    // The number of a stream received closed must not pass to the connection, or the lines
    // meant for standard error would reach the server inside its protocol.
    test::Peer peer;
    test::TempDir dir;
    dir.write("requestTime-1.log", requestLines(1));
    dir.write("requestTime-2.log", requestLines(1));
    Outcome outcome = runProgram({.args = {programPath(dir.root())},
                                  .environment = {{"REQLOG_DB_PORT", std::to_string(peer.port())},
                                                  {"REQLOG_DB_USER", peer.options().user},
                                                  {"REQLOG_DB_PASSWORD", peer.options().password},
                                                  {"REQLOG_DB_NAME", peer.options().database}},
                                  .withoutStandardError = true,
                                  .timeoutSeconds = 30});
    EXPECT_EQ(outcome.status, 0);
    ASSERT_TRUE(peer.waitForEnded(1));
    EXPECT_EQ(peer.accepted(), 1);
    // One group of placeholders, since each file holds a single record.
    const std::string insert = "PREPARE INSERT INTO `log_record` "
                               "(`request_time`,`duration_ms`,`uri`,`request_params`,`response_data`) "
                               "VALUES (?,?,?,?,?) RETURNING `id`";
    const Messages file = {"QUERY START TRANSACTION", insert, "EXECUTE", "CLOSE STATEMENT", "QUERY COMMIT"};
    Messages expected = {"QUERY SELECT VERSION()", "PING"};
    // Each file gets its own transaction and prepared statement on the one connection, after a
    // single version query and ping at start-up.
    for (int i = 0; i < 2; ++i) expected.insert(expected.end(), file.begin(), file.end());
    EXPECT_EQ(test::commandNames(peer), expected);
}

TEST(ScanTest, FifoWithoutAWriterReadsAsAnEmptyFileAndTheRunGoesOn) {
    if (underWine()) GTEST_SKIP() << "a FIFO is a POSIX entry; Wine shows it as something else";
    test::TempDir dir;
    // A FIFO that nobody writes to; its name starts with the prefix, so the scan opens it.
    ASSERT_EQ(::mkfifo(dir.pathOf("requestTimeFifo").c_str(), 0600), 0) << std::strerror(errno);
    dir.write("requestTimeZ", requestLines(2));
    // The shorter timeout fails the test sooner if opening or reading the FIFO blocks.
    Outcome outcome = runProgram({.args = {programPath(dir.root())}, .timeoutSeconds = 30});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The FIFO gives count 0 and the regular file count 2.
    EXPECT_EQ(sorted(messages(outcome.err)), sorted({countLine(0), countLine(2)}));
}

TEST(ScanTest, LinkToAFileIsReadThroughIt) {
    test::TempDir outside;
    std::string target = outside.write("target.log", requestLines(2));
    test::TempDir dir;
    // The link points outside the scanned directory and is followed to its target.
    std::filesystem::create_symlink(target, dir.path() / "requestTime-link");
    Outcome outcome = scan(dir.root());
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(messages(outcome.err), Messages{countLine(2)});
}

TEST(ScanTest, DanglingLinkIsLoggedAndTheNextEntryHandled) {
    if (underWine()) GTEST_SKIP() << "Wine leaves a dangling Unix link out of the listing";
    test::TempDir dir;
    std::filesystem::create_symlink(dir.path() / "gone", dir.path() / "requestTime-dangling");
    dir.write("requestTime-real", requestLines(1));
    Outcome outcome = scan(dir.root());
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The error names the link's path inside the scanned directory, not its target, and the real
    // file is still counted.
    std::string link = programPathIn(dir.root(), "requestTime-dangling");
    EXPECT_EQ(sorted(messages(outcome.err)),
              sorted({"open " + link + ": " + fileNotFound(), countLine(1)}));
}

TEST(ScanTest, RelativePathWithTrailingSeparatorIsJoinedAsGiven) {
    if (underWine()) GTEST_SKIP() << "Wine leaves a dangling Unix link out of the listing";
    test::TempDir dir;
    dir.makeDir("logs");
    std::filesystem::create_symlink(dir.path() / "gone", dir.path() / "logs" / "requestTime-x");
    Outcome outcome = runProgram({.args = {"logs/"}, .workingDirectory = dir.root()});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The argument is not normalised: its trailing slash plus the joining slash give
    // "logs//requestTime-x".
    EXPECT_EQ(messages(outcome.err), Messages{"open logs//requestTime-x: " + fileNotFound()});
}

TEST(ScanTest, LinkToADirectoryOpensAndItsReadIsFatal) {
    if (underWine()) GTEST_SKIP() << "Wine shows a Unix link to a directory as a directory";
    test::TempDir dir;
    std::string target = dir.makeDir("target");
    // Unlike the plain directory in the first test, a link to a directory is opened.
    std::filesystem::create_directory_symlink(target, dir.path() / "requestTime-dir");
    Outcome outcome = scan(dir.root());
    EXPECT_EQ(outcome.status, 1);
    std::string link = programPathIn(dir.root(), "requestTime-dir");
    // Reading it fails with the system's "Is a directory". Unlike a listing error, this ends the
    // run with status 1.
    EXPECT_EQ(messages(outcome.err), Messages{"read " + link + ": Is a directory"});
}

}  // namespace
}  // namespace reqlog::e2e
