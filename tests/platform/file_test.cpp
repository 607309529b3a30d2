/*
 * Exercises the file layer inside a TempDir owned by the fixture: opening for reading, reading in
 * small pieces, file size, directory listing, path joining, symbolic links and paths beyond the
 * classic length limit. Failures come back as an Error whose text is the operation, the path as
 * given and the system's wording, matched per platform through osError. The fixture's helpers
 * open, read and list and turn any error into a test failure, so each test can compare plain
 * results.
 */
#include "platform/file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <system_error>

#include "platform/os_texts.h"
#include "support/temp_dir.h"

namespace reqlog::platform {
namespace {

using platform::test::osError;
using testing::IsEmpty;

class FileTest : public testing::Test {
protected:
    // Reads until a read returns zero bytes, the end of file, or fails; a failure also fails the
    // test, and what was read before it is returned.
    std::string readAll(File& file) {
        std::string out;
        char buffer[4];  // small, so that a read ends inside the file
        for (;;) {
            Result<std::size_t> got = readSome(file, buffer);
            EXPECT_FALSE(got.error) << got.error.text;
            if (got.error || got.value == 0) return out;
            out.append(buffer, got.value);
        }
    }

    // Opens path, lists it and sorts the entries by name so tests can compare them with a fixed
    // order.
    std::vector<DirEntry> list(const std::string& path) {
        Result<File> dir = openForReading(path);
        EXPECT_FALSE(dir.error) << dir.error.text;
        std::vector<DirEntry> entries;
        Error error = listDirectory(dir.value, entries);
        EXPECT_FALSE(error) << error.text;
        std::sort(entries.begin(), entries.end(),
                  [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
        return entries;
    }

    // Where every test makes its files; paths come back from it as UTF-8 strings.
    reqlog::test::TempDir temp;
};

// Matches a DirEntry on its name and its directory flag together.
MATCHER_P2(Entry, name, isDirectory, "") { return arg.name == name && arg.isDirectory == isDirectory; }

TEST_F(FileTest, ReadsAFileToItsEnd) {
    // The CR LF pair and the missing final newline check that bytes come back as stored, with no
    // line-ending change.
    std::string path = temp.write("requestTime.log", "line one\r\nline two");
    Result<File> file = openForReading(path);
    ASSERT_FALSE(file.error) << file.error.text;
    EXPECT_EQ(file.value.path(), path);
    EXPECT_EQ(readAll(file.value), "line one\r\nline two");
}

TEST_F(FileTest, TellsTheSizeOfAnOpenFile) {
    // The text is 18 bytes: 14 for the two words and blank, 2 for CR LF and 2 for the dots.
    Result<File> file = openForReading(temp.write("requestTime.log", "eighteen bytes\r\n.."));
    ASSERT_FALSE(file.error) << file.error.text;
    Result<std::uint64_t> size = sizeOf(file.value);
    ASSERT_FALSE(size.error) << size.error.text;
    EXPECT_EQ(size.value, 18u);
}

TEST_F(FileTest, OpensAFileThatAnotherHoldsOpenForWriting) {
    std::string path = temp.write("requestTime.log", "");
    // The appending writer keeps the file open while it is opened for reading, and the flushed
    // text must still be read.
    std::ofstream writer(reqlog::test::fromUtf8(path), std::ios::binary | std::ios::app);
    writer << "growing" << std::flush;
    Result<File> file = openForReading(path);
    ASSERT_FALSE(file.error) << file.error.text;
    EXPECT_EQ(readAll(file.value), "growing");
}

TEST_F(FileTest, OpenErrorsNameThePathAsGiven) {
    std::string missing = temp.pathOf("requestTime-missing");
    EXPECT_THAT(openForReading(missing).error.text, osError("open " + missing, platform::test::fileNotFound));
    // An empty path is a file that was not found, with nothing between "open " and ":".
    EXPECT_THAT(openForReading("").error.text, osError("open ", platform::test::fileNotFound));
}

// A directory opens for reading without error; only the read fails, and its error names read and
// the path.
TEST_F(FileTest, ReadingADirectoryFailsWithItsPath) {
    std::string path = temp.makeDir("requestTimeDir");
    Result<File> dir = openForReading(path);
    ASSERT_FALSE(dir.error) << dir.error.text;
    char buffer[16];
    EXPECT_THAT(readSome(dir.value, buffer).error.text, osError("read " + path, platform::test::readOfADirectory));
}

// Names starting with a dot are listed like any other; the non-ASCII name sorts last because its
// UTF-8 bytes compare above every ASCII byte.
TEST_F(FileTest, ListsFilesAndDirectoriesWithoutDotEntries) {
    temp.write("requestTime1.log", "a");
    temp.write(".hidden", "b");
    temp.makeDir("requestTimeDir");
    temp.write("\u65b0\u589e.log", "c");
    EXPECT_THAT(list(temp.pathOf("")),
                testing::ElementsAre(Entry(".hidden", false), Entry("requestTime1.log", false),
                                     Entry("requestTimeDir", true), Entry("\u65b0\u589e.log", false)));
}

// An empty directory lists as no entries, not as an error.
TEST_F(FileTest, ListsAnEmptyDirectory) { EXPECT_THAT(list(temp.makeDir("empty")), IsEmpty()); }

// A directory and a file name with blanks, non-ASCII text and a character outside the basic plane
// must come back from listing unchanged and open again through joinPath.
TEST_F(FileTest, ListedNamesOpenThroughJoinPath) {
    std::string dir = temp.makeDir("logs \u65e5\u672c");
    std::string name = "requestTime \U0001F600.log";
    temp.write("logs \u65e5\u672c/" + name, "x");
    std::vector<DirEntry> entries = list(dir);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, name);
    Result<File> file = openForReading(joinPath(dir, entries[0].name));
    ASSERT_FALSE(file.error) << file.error.text;
    EXPECT_EQ(readAll(file.value), "x");
}

// Listed links report isDirectory false even when they point to a directory, and a dangling link
// is still listed.
TEST_F(FileTest, LinksAreNeverDirectoriesAndOpenThroughToTheirTarget) {
    temp.makeDir("target");
    temp.write("target.log", "through the link");
    std::error_code failed;
    std::filesystem::create_directory_symlink(temp.path() / "target", temp.path() / "requestTimeDirLink", failed);
    if (failed) {
        // MinGW's standard library cannot make links on Windows, so the Windows build skips.
        GTEST_SKIP() << "this build cannot make symbolic links (MinGW's std::filesystem, under Wine): "
                     << failed.message();
    }
    // This overload throws on failure rather than skipping, since links could be made once the
    // first one succeeded.
    std::filesystem::create_symlink(temp.path() / "target.log", temp.path() / "requestTimeFileLink");
    // Nothing named gone exists, so this link dangles.
    std::filesystem::create_symlink(temp.path() / "gone", temp.path() / "requestTimeDangling");

    EXPECT_THAT(list(temp.pathOf("")),
                testing::ElementsAre(Entry("requestTimeDangling", false), Entry("requestTimeDirLink", false),
                                     Entry("requestTimeFileLink", false), Entry("target", true),
                                     Entry("target.log", false)));
    // Opening follows the link to the target file's content.
    Result<File> file = openForReading(temp.pathOf("requestTimeFileLink"));
    ASSERT_FALSE(file.error) << file.error.text;
    EXPECT_EQ(readAll(file.value), "through the link");
    // A link to a directory opens as the directory does; a dangling one does not open.
    EXPECT_FALSE(openForReading(temp.pathOf("requestTimeDirLink")).error);
    std::string dangling = temp.pathOf("requestTimeDangling");
    EXPECT_THAT(openForReading(dangling).error.text, osError("open " + dangling, platform::test::fileNotFound));
}

// Listing a regular file fails with readdir and its path and adds no entries to the vector.
TEST_F(FileTest, AFileGivenAsADirectoryFailsToList) {
    std::string path = temp.write("requestTime.log", "x");
    Result<File> file = openForReading(path);
    ASSERT_FALSE(file.error) << file.error.text;
    std::vector<DirEntry> entries;
    EXPECT_THAT(listDirectory(file.value, entries).text, osError("readdir " + path, platform::test::pathNotFound));
    EXPECT_THAT(entries, IsEmpty());
}

// Builds a relative path of at least 300 bytes from directory names numbered by the length so far,
// which also keeps each name distinct.
TEST_F(FileTest, OpensAndListsPathsBeyondTheClassicLimit) {
    std::string relative;
    while (relative.size() < 300) relative += "long-directory-name-" + std::to_string(relative.size()) + "/";
    // Drops the slash left after the last name.
    relative.pop_back();
    // Made here through the extended form on Windows, since the test's own library has no
    // long-path support there; the system under test gets the ordinary path.
    std::filesystem::path made = temp.path() / reqlog::test::fromUtf8(relative);
    if (platform::test::windowsBuild()) made = L"\\\\?\\" + made.make_preferred().wstring();
    std::filesystem::create_directories(made);
    std::ofstream(made / "requestTime.log", std::ios::binary) << "far down";

    // The path handed to the code under test is built again without the prefix, with native
    // separators.
    std::string dir = reqlog::test::toUtf8((temp.path() / reqlog::test::fromUtf8(relative)).make_preferred());
    // Guards that the tested path really is past the limit.
    ASSERT_GE(dir.size(), 300u);
    EXPECT_THAT(list(dir), testing::ElementsAre(Entry("requestTime.log", false)));
    Result<File> file = openForReading(joinPath(dir, "requestTime.log"));
    ASSERT_FALSE(file.error) << file.error.text;
    EXPECT_EQ(readAll(file.value), "far down");
}

struct JoinCase {
    const char* name;
    std::string_view dir;
    std::string expectedPosix;
    std::string expectedWindows;
};

void PrintTo(const JoinCase& c, std::ostream* out) { *out << c.name; }

class JoinPathTest : public testing::TestWithParam<JoinCase> {};

TEST_P(JoinPathTest, JoinsWithOneSeparatorAsBytes) {
    const JoinCase& c = GetParam();
    EXPECT_EQ(joinPath(c.dir, "requestTime.log"), platform::test::windowsBuild() ? c.expectedWindows : c.expectedPosix);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JoinPathTest,
    testing::Values(JoinCase{"Plain", "logs", "logs/requestTime.log", "logs\\requestTime.log"},
                    JoinCase{"TrailingSeparatorIsKept", "C:\\logs\\", "C:\\logs\\/requestTime.log",
                             "C:\\logs\\\\requestTime.log"},
                    JoinCase{"EmptyDirectory", "", "/requestTime.log", "\\requestTime.log"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reqlog::platform
