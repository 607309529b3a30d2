/*
 * Decodes one UTF-8 sequence at the front of a byte view, checking each byte against its allowed
 * range, and encodes code points as UTF-16 units.
 */
#include "platform/utf8_sequence.h"

namespace reqlog::platform {

Utf8Sequence readUtf8Sequence(std::string_view bytes, bool surrogates) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    unsigned char lead = byte(0);
    if (lead < 0x80) return {Utf8Sequence::complete, lead, 1};
    // Lead bytes 0x80 to 0xC1 are continuations or overlong two-byte forms, and leads above 0xF4
    // would go beyond U+10FFFF.
    if (lead < 0xC2 || lead > 0xF4) return {};
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // The second byte's range rules out overlong forms, surrogates and code points beyond
    // U+10FFFF, so that every later byte is just any continuation byte.
    unsigned char low = 0x80, high = 0xBF;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED && !surrogates) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    // The mask keeps the lead's payload bits: 0x1F for length 2, 0x0F for length 3, 0x07 for
    // length 4.
    char32_t code = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        // Running out of bytes counts as incomplete only when every byte before that point was
        // valid.
        if (k == bytes.size()) return {Utf8Sequence::incomplete, 0, 0};
        unsigned char b = byte(k);
        if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return {};
        code = (code << 6) | (b & 0x3F);
    }
    return {Utf8Sequence::complete, code, length};
}

void appendUtf16(std::u16string& out, char32_t code) {
    if (code < 0x10000) {
        out += static_cast<char16_t>(code);
        return;
    }
    // For example, U+1F600 less 0x10000 is 0xF600, which gives the units 0xD800+0x3D = 0xD83D and
    // 0xDC00+0x200 = 0xDE00.
    code -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (code >> 10));
    out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
}

}  // namespace reqlog::platform
