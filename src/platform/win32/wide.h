#pragma once

#include <string>
#include <string_view>

#include "platform/wtf8.h"

// The one place where UTF-16 meets the system: texts are held as char16_t and handed to the
// wide APIs as wchar_t, which is the same 16-bit unit on Windows.
namespace reqlog::platform::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

inline const wchar_t* wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

inline wchar_t* wide(std::u16string& text) { return reinterpret_cast<wchar_t*>(text.data()); }

inline const wchar_t* wide(const char16_t* units) { return reinterpret_cast<const wchar_t*>(units); }

// The UTF-16 of a system text of `size` units, or up to its terminating zero.
inline std::u16string_view units(const wchar_t* text, std::size_t size) {
    return {reinterpret_cast<const char16_t*>(text), size};
}
inline std::u16string_view units(const wchar_t* text) {
    return reinterpret_cast<const char16_t*>(text);
}

// A UTF-8 (WTF-8) text as UTF-16 for the system, and a system text back as WTF-8.
inline std::u16string toSystem(std::string_view text) { return fromWtf8(text); }
inline std::string fromSystem(std::u16string_view text) { return toWtf8(text); }

}  // namespace reqlog::platform::win32
