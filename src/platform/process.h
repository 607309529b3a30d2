#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"

namespace reqlog::platform {

// The process's arguments as UTF-8, argument 0 first. POSIX takes them from main's argv;
// Windows splits its own wide command line by the rules of splitCommandLine and ignores argv;
// an empty command line gives the program's own path as argument 0.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// The working directory as the operating system reports it. Fails with "getwd: <system text>".
[[nodiscard]] Result<std::string> workingDirectory();

// The value of an environment variable, or nothing when it is not set.
std::optional<std::string> environmentVariable(const char* name);

// Ends the process at once with `status`: no destructors, no flushing, no clean-up.
[[noreturn]] void exitNow(int status);

}  // namespace reqlog::platform
