#include "platform/process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace reqlog::platform {
namespace {

TEST(ProcessTest, ReadsEnvironmentVariables) {
    // Every test program runs with the loopback server host set.
    EXPECT_EQ(environmentVariable("REQLOG_DB_HOST"), std::optional<std::string>("127.0.0.1"));
    EXPECT_EQ(environmentVariable("REQLOG_SURELY_NOT_SET_ANYWHERE"), std::nullopt);
}

TEST(ProcessTest, ReportsTheWorkingDirectory) {
    Result<std::string> cwd = workingDirectory();
    ASSERT_FALSE(cwd.error) << cwd.error.text;
    EXPECT_EQ(cwd.value, reqlog::test::toUtf8(std::filesystem::current_path()));
}

TEST(ProcessTest, ArgumentZeroIsTheProgram) {
    char program[] = "test_platform";
    char* argv[] = {program, nullptr};
    std::vector<std::string> arguments = commandLineArguments(1, argv);
    ASSERT_FALSE(arguments.empty());
    // POSIX hands argv on; Windows splits its own command line, which names the program too.
    EXPECT_THAT(arguments[0], testing::HasSubstr("test_platform"));
}

}  // namespace
}  // namespace reqlog::platform
