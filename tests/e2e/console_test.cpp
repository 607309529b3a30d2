// Lines on a real console: the Windows build writes them as characters, not bytes.
#include <gtest/gtest.h>

#include <string>

#include "e2e/runner.h"
#include "support/temp_dir.h"

namespace reqlog::e2e {
namespace {

TEST(ConsoleTest, ChineseTextArrivesIntactOnAConsole) {
    if (!underWine()) GTEST_SKIP() << "only the Windows build has a console path of its own";
    test::TempDir dir;
    dir.write("requestTime.log", "[2024-01-02 03:04:05] 请求耗时：99999999999999999999 ms, uri=/a\n");
    // Under Wine a program whose streams are a terminal gets a console, which Wine renders
    // back to the terminal in the locale's encoding.
    Outcome outcome = runProgram({.args = {programPath(dir.root())},
                                  .environment = {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}},
                                  .throughTerminal = true});
    EXPECT_EQ(outcome.status, 0) << outcome.out;
    EXPECT_NE(outcome.out.find("新增入库： 0"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("Error converting duration to int: parsing \"99999999999999999999\""),
              std::string::npos)
        << outcome.out;
}

}  // namespace
}  // namespace reqlog::e2e
