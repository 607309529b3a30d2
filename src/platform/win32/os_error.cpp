/*
 * Turns Windows error codes into the program's error texts: a local helper asks FormatMessageW for
 * a code's message in one language, errorText tries US English and then the system's choice, and
 * osError puts a context in front.
 */
#include "platform/win32/os_error.h"

#include <windows.h>

#include "platform/win32/wide.h"

namespace reqlog::platform::win32 {
namespace {

// The message of `code` in `language`; empty when the system has none in it.
std::u16string message(DWORD code, DWORD language) {
    wchar_t* buffer = nullptr;
    DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the
    // pointer passed, hence the cast of `&buffer`; LocalFree releases it.
    DWORD size = FormatMessageW(flags, nullptr, code, language, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (size == 0 || buffer == nullptr) return {};
    std::u16string text(units(buffer, size));
    LocalFree(buffer);
    return text;
}

}  // namespace

std::string errorText(unsigned long code) {
    std::u16string text = message(code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    // Language 0 lets the system choose the language itself.
    if (text.empty()) text = message(code, 0);
    while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n')) text.pop_back();
    if (text.empty()) return "winapi error #" + std::to_string(code);
    return fromSystem(text);
}

Error osError(std::string_view context, unsigned long code) {
    std::string text(context);
    text += ": ";
    text += errorText(code);
    return makeError(std::move(text));
}

}  // namespace reqlog::platform::win32
