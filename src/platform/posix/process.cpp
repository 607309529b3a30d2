/*
 * POSIX versions of the process queries. Arguments are copied from argv, the working directory is
 * read through a buffer that grows, and there are environment lookups and an immediate exit.
 */
#include "platform/process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/posix/os_error.h"

namespace reqlog::platform {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

Result<std::string> workingDirectory() {
    std::string path(4096, '\0');
    // Each ERANGE doubles the buffer (4096, then 8192, and so on) until the path fits.
    while (::getcwd(path.data(), path.size()) == nullptr) {
        if (errno != ERANGE) return {{}, posix::osError("getwd", errno)};
        path.resize(path.size() * 2);
    }
    // getcwd wrote a terminated string into the larger buffer, so it is cut at the terminator.
    path.resize(std::strlen(path.c_str()));
    return {std::move(path), {}};
}

std::optional<std::string> environmentVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

void exitNow(int status) { ::_exit(status); }

}  // namespace reqlog::platform
