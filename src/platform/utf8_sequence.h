#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace reqlog::platform {

// What the bytes at the start of a text hold, read as one UTF-8 sequence.
struct Utf8Sequence {
    enum Kind { complete, incomplete, invalid };
    Kind kind = invalid;
    char32_t code = 0;       // the code point, for `complete`
    std::size_t length = 0;  // the bytes it takes, for `complete`
};

// Reads the sequence at the start of `bytes` (not empty). `incomplete`: the bytes end inside a
// sequence that the bytes after them could still complete. `invalid`: the first byte begins
// no valid sequence (a stray continuation, an overlong form, beyond U+10FFFF, or, unless
// `surrogates` is true, an encoded surrogate).
Utf8Sequence readUtf8Sequence(std::string_view bytes, bool surrogates);

// Appends a code point as UTF-16: one unit, or a surrogate pair beyond U+FFFF.
void appendUtf16(std::u16string& out, char32_t code);

}  // namespace reqlog::platform
