#include "platform/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/os_texts.h"
#include "platform/process.h"

namespace reqlog::platform {
namespace {

constexpr const char* childVariable = "REQLOG_PLATFORM_CONSOLE_CHILD";

// Run as the child of the test below: writes far more than a pipe holds to standard error,
// whose reader is gone, and must live to the end.
void writeIntoTheBrokenPipe() {
    std::string line(1023, 'x');
    line += '\n';
    for (int i = 0; i < 4096; ++i) writeStream(Stream::err, line);
}

TEST(ConsoleTest, ALineToAReaderThatHasGoneIsLostAndTheRunGoesOn) {
    if (environmentVariable(childVariable)) {
        writeIntoTheBrokenPipe();
        return;
    }
    if (platform::test::windowsBuild()) GTEST_SKIP() << "Windows raises no signal on a broken pipe";
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string command = std::string(childVariable) + "=1 '" + self +
                          "' --gtest_filter=ConsoleTest.ALineToAReaderThatHasGoneIsLostAndTheRunGoesOn"
                          " 2>&1 >/dev/null";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    // Closing our end at once breaks the pipe; the child's writes fill it or fail from then on.
    EXPECT_EQ(pclose(child), 0) << "the child did not end normally; death by SIGPIPE reads 141 << 8";
}

}  // namespace
}  // namespace reqlog::platform
