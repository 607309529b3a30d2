#pragma once

#include <gmock/gmock.h>

#include <string>
#include <string_view>

#include "platform/file.h"

namespace reqlog::platform::test {

// A system text the tests expect: the POSIX wording, and on Windows the system's own and
// Wine's, which words its messages differently.
struct OsText {
    std::string_view posix;
    std::string_view windows;
    std::string_view wine;
};

inline constexpr OsText fileNotFound{"No such file or directory", "The system cannot find the file specified.",
                                     "File not found."};
inline constexpr OsText pathNotFound{"Not a directory", "The system cannot find the path specified.",
                                     "Path not found."};
inline constexpr OsText readOfADirectory{"Is a directory", "Incorrect function.", "Invalid function."};
inline constexpr OsText connectionRefused{
    "Connection refused", "No connection could be made because the target machine actively refused it.",
    "Connection refused."};

// The test program runs the Windows build when paths join with a backslash.
inline bool windowsBuild() { return joinPath("a", "b") == "a\\b"; }

// Matches `context`, ": " and the platform's wording of `text`.
inline testing::Matcher<const std::string&> osError(const std::string& context, const OsText& text) {
    if (!windowsBuild()) return testing::Eq(context + ": " + std::string(text.posix));
    return testing::AnyOf(testing::Eq(context + ": " + std::string(text.windows)),
                          testing::Eq(context + ": " + std::string(text.wine)));
}

}  // namespace reqlog::platform::test
