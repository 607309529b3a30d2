#pragma once

#include <string>
#include <string_view>

namespace reqlog::platform {

// UTF-16 to WTF-8: UTF-8, except that a surrogate without its partner takes the three-byte
// form that UTF-8 would give its code point. Every UTF-16 text converts, and back unchanged.
std::string toWtf8(std::u16string_view units);

// WTF-8 to UTF-16, the inverse of toWtf8. A byte that begins no sequence of generalised
// UTF-8 (which admits encoded surrogates) becomes U+FFFD; it can only come from elsewhere.
std::u16string fromWtf8(std::string_view bytes);

}  // namespace reqlog::platform
