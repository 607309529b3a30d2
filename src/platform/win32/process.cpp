#include "platform/process.h"

#include <windows.h>

#include "platform/command_line.h"
#include "platform/win32/os_error.h"
#include "platform/win32/wide.h"

namespace reqlog::platform {
namespace {

std::string modulePath() {
    std::u16string path(MAX_PATH, u'\0');
    for (;;) {
        DWORD size = GetModuleFileNameW(nullptr, win32::wide(path), static_cast<DWORD>(path.size()));
        // A path that fills the buffer may have been cut: try again with more room.
        if (size < path.size()) {
            path.resize(size);
            return win32::fromSystem(path);
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace

std::vector<std::string> commandLineArguments(int, char**) {
    // Our own splitting, not the C runtime's argv: the rules for quotes and backslashes differ.
    std::vector<std::u16string> parts = splitCommandLine(win32::units(GetCommandLineW()));
    std::vector<std::string> arguments;
    if (parts.empty()) {
        arguments.push_back(modulePath());
        return arguments;
    }
    arguments.reserve(parts.size());
    for (const std::u16string& part : parts) arguments.push_back(win32::fromSystem(part));
    return arguments;
}

Result<std::string> workingDirectory() {
    for (;;) {
        DWORD needed = GetCurrentDirectoryW(0, nullptr);
        if (needed == 0) return {{}, win32::osError("getwd", GetLastError())};
        std::u16string path(needed, u'\0');
        DWORD size = GetCurrentDirectoryW(needed, win32::wide(path));
        if (size == 0) return {{}, win32::osError("getwd", GetLastError())};
        // A larger size means the directory changed between the two calls: ask again.
        if (size < needed) {
            path.resize(size);
            return {win32::fromSystem(path), {}};
        }
    }
}

std::optional<std::string> environmentVariable(const char* name) {
    std::u16string wideName = win32::toSystem(name);
    std::u16string value(64, u'\0');
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        DWORD size = GetEnvironmentVariableW(win32::wide(wideName), win32::wide(value),
                                             static_cast<DWORD>(value.size()));
        if (size == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        // Too small a buffer gives the size needed, terminating zero included.
        if (size < value.size()) {
            value.resize(size);
            return win32::fromSystem(value);
        }
        value.resize(size);
    }
}

void exitNow(int status) {
    // Nothing may run after this: no destructors, no DLL notifications, no waiting for threads.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    ExitProcess(static_cast<UINT>(status));
}

}  // namespace reqlog::platform
