#include "platform/win32/system_path.h"

#include <windows.h>

#include "platform/long_path.h"
#include "platform/win32/wide.h"

namespace reqlog::platform::win32 {
namespace {

// Windows 10 1607 and later accept long paths when both the system setting and the
// program's manifest allow them; ntdll answers for the two together. Older systems lack the
// function and never accept them.
bool longPathsAccepted() {
    static const bool accepted = [] {
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        if (ntdll == nullptr) return false;
        FARPROC found = GetProcAddress(ntdll, "RtlAreLongPathsEnabled");
        if (found == nullptr) return false;
        using Query = BOOLEAN(WINAPI*)();
        auto query = reinterpret_cast<Query>(reinterpret_cast<void (*)()>(found));
        return query() != FALSE;
    }();
    return accepted;
}

}  // namespace

std::u16string systemPath(std::string_view path) {
    if (longPathsAccepted()) return toSystem(path);
    return toSystem(extendedLengthForm(path));
}

}  // namespace reqlog::platform::win32
