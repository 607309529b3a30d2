#include "log/logger.h"

#include <gtest/gtest.h>

namespace reqlog::log {
namespace {

// The fatal lines end the process, so each runs in a child that the death test watches.
TEST(LoggerDeathTest, FatalWritesItsLineAndEndsWithStatusOne) {
    EXPECT_EXIT(fatal(makeError("open dir: gone")), testing::ExitedWithCode(1), "open dir: gone");
    EXPECT_EXIT(fatalText(makeError("line too long")), testing::ExitedWithCode(1), "line too long");
}

}  // namespace
}  // namespace reqlog::log
