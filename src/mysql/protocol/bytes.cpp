/*
 * Implements the byte-level Reader and Writer. Every Reader read goes through bytes(), so a single
 * bounds check sets the sticky failure flag. Every Writer write goes through room(), which grows
 * the caller's vector first when it needs more space. Integers are little-endian, and a
 * length-encoded integer is one byte up to 250, or the marker 0xFC, 0xFD or 0xFE followed by 2, 3
 * or 8 bytes. lenencSize must agree with Writer::lenenc.
 */
#include "mysql/protocol/bytes.h"

#include <algorithm>
#include <cstring>

namespace reqlog::mysql::protocol {
namespace {

std::uint64_t littleEndian(const char* p, int count) {
    std::uint64_t value = 0;
    // Assembles from the last byte down, so the bytes 0x34 0x12 give 0x1234.
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(p[i]);
    return value;
}

}  // namespace

std::string_view Reader::bytes(std::size_t count) {
    // count is compared with what is left instead of adding it to pos_, so a huge count cannot
    // overflow. pos_ never passes the size, so the subtraction cannot wrap.
    if (failed_ || count > bytes_.size() - pos_) {
        failed_ = true;
        return {};
    }
    auto out = bytes_.substr(pos_, count);
    pos_ += count;
    return out;
}

std::uint8_t Reader::u8() {
    auto b = bytes(1);
    // On failure b is empty, so the flag is tested before indexing. The wider reads below follow
    // the same pattern.
    return failed_ ? 0 : static_cast<std::uint8_t>(b[0]);
}

std::uint16_t Reader::u16() {
    auto b = bytes(2);
    return failed_ ? 0 : static_cast<std::uint16_t>(littleEndian(b.data(), 2));
}

std::uint32_t Reader::u24() {
    auto b = bytes(3);
    return failed_ ? 0 : static_cast<std::uint32_t>(littleEndian(b.data(), 3));
}

std::uint32_t Reader::u32() {
    auto b = bytes(4);
    return failed_ ? 0 : static_cast<std::uint32_t>(littleEndian(b.data(), 4));
}

std::uint64_t Reader::u64() {
    auto b = bytes(8);
    return failed_ ? 0 : littleEndian(b.data(), 8);
}

std::string_view Reader::zeroTerminated() {
    if (failed_) return {};
    auto end = bytes_.find('\0', pos_);
    if (end == std::string_view::npos) {
        failed_ = true;
        return {};
    }
    auto out = bytes_.substr(pos_, end - pos_);
    pos_ = end + 1;
    return out;
}

std::string_view Reader::rest() { return bytes(remaining()); }

std::uint64_t Reader::lenenc(bool* isNull) {
    if (isNull) *isNull = false;
    auto first = u8();
    if (failed_) return 0;
    // For example, 0xFC 0x2C 0x01 reads as 300. 0xFB without an isNull pointer, and 0xFF, fail the
    // reader.
    if (first <= 250) return first;
    switch (first) {
    case 0xFB:
        if (isNull) {
            *isNull = true;
            return 0;
        }
        break;
    case 0xFC: return u16();
    case 0xFD: return u24();
    case 0xFE: return u64();
    default: break;
    }
    failed_ = true;
    return 0;
}

std::string_view Reader::lenencString(bool* isNull) {
    auto length = lenenc(isNull);
    // The 64-bit length is checked against what is left before the cast to size_t, so it cannot be
    // truncated into a shorter read.
    if (failed_ || length > remaining()) {
        failed_ = true;
        return {};
    }
    return bytes(static_cast<std::size_t>(length));
}

// At least doubles the vector, or grows it to exactly pos_ + count if that is larger: with size
// 4096, pos_ 4090 and count 10 it becomes 8192. Resizing may move the data, which is why room()
// takes its pointer only after growing.
void Writer::grow(std::size_t count) { buffer_.resize(std::max(buffer_.size() * 2, pos_ + count)); }

void Writer::u8(std::uint8_t value) { *room(1) = static_cast<char>(value); }

void Writer::u16(std::uint16_t value) {
    char* p = room(2);
    for (int i = 0; i < 2; ++i) p[i] = static_cast<char>(value >> (8 * i));
}

void Writer::u24(std::uint32_t value) {
    char* p = room(3);
    for (int i = 0; i < 3; ++i) p[i] = static_cast<char>(value >> (8 * i));
}

void Writer::u32(std::uint32_t value) {
    char* p = room(4);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(value >> (8 * i));
}

void Writer::u64(std::uint64_t value) {
    char* p = room(8);
    for (int i = 0; i < 8; ++i) p[i] = static_cast<char>(value >> (8 * i));
}

void Writer::bytes(std::string_view value) {
    if (!value.empty()) std::memcpy(room(value.size()), value.data(), value.size());
}

void Writer::zeros(std::size_t count) {
    if (count != 0) std::memset(room(count), 0, count);
}

void Writer::lenenc(std::uint64_t value) {
    // 300 is written as 0xFC 0x2C 0x01, three bytes, which matches lenencSize(300).
    if (value <= 250) {
        u8(static_cast<std::uint8_t>(value));
    } else if (value <= 0xFFFF) {
        u8(0xFC);
        u16(static_cast<std::uint16_t>(value));
    } else if (value <= 0xFFFFFF) {
        u8(0xFD);
        u24(static_cast<std::uint32_t>(value));
    } else {
        u8(0xFE);
        u64(value);
    }
}

void Writer::lenencString(std::string_view value) {
    lenenc(value.size());
    bytes(value);
}

// writeHandshakeResponse sizes its packet with this before writing, so these thresholds must stay
// equal to Writer::lenenc's.
std::size_t lenencSize(std::uint64_t value) {
    if (value <= 250) return 1;
    if (value <= 0xFFFF) return 3;
    if (value <= 0xFFFFFF) return 4;
    return 9;
}

}  // namespace reqlog::mysql::protocol
