/*
 * Converts between UTF-16 units and WTF-8 bytes. toWtf8 joins each well-formed surrogate pair into
 * one code point and encodes every other unit as it stands, so a lone surrogate keeps its
 * three-byte form; fromWtf8 reads one generalised UTF-8 sequence at a time and appends its code
 * point as UTF-16.
 */
#include "platform/wtf8.h"

#include "platform/utf8_sequence.h"

namespace reqlog::platform {
namespace {

bool isHigh(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLow(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string toWtf8(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t u = units[i];
        if (isHigh(u) && i + 1 < units.size() && isLow(units[i + 1])) {
            // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        appendUtf8(out, u);
    }
    return out;
}

std::u16string fromWtf8(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        Utf8Sequence s = readUtf8Sequence(bytes.substr(i), true);
        if (s.kind != Utf8Sequence::complete) {
            out += u'\uFFFD';
            // Only one byte is skipped, so the bytes after it are read again as a new start.
            ++i;
            continue;
        }
        appendUtf16(out, s.code);
        i += s.length;
    }
    return out;
}

}  // namespace reqlog::platform
