/*
 * Builds the bytes of the MySQL client/server protocol for tests, and takes apart the one packet a
 * test needs to read back. Integers are written low byte first, either fixed-width or
 * length-encoded. The packet builders compose these into OK, error, EOF, result-set, prepare-reply
 * and greeting payloads, and frame puts the 4-byte header in front. parseHandshakeResponse walks a
 * payload with a moving position and reports whether its fields used it up exactly.
 */
#include "support/packets.h"

#include <cctype>

namespace reqlog::test {
namespace {

// Writes the lowest `bytes` bytes of value, low byte first: littleEndian(0x1234, 2) gives 0x34
// then 0x12, and any higher bytes are dropped.
std::string littleEndian(std::uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
    return out;
}

std::uint64_t readLittleEndian(std::string_view bytes) {
    std::uint64_t value = 0;
    // Walks from the last byte down, so the first byte ends up lowest; an empty view gives 0.
    for (std::size_t i = bytes.size(); i-- > 0;) value = value << 8 | static_cast<std::uint8_t>(bytes[i]);
    return value;
}

}  // namespace

std::string le16(std::uint16_t value) { return littleEndian(value, 2); }
std::string le24(std::uint32_t value) { return littleEndian(value, 3); }
std::string le32(std::uint32_t value) { return littleEndian(value, 4); }
std::string le64(std::uint64_t value) { return littleEndian(value, 8); }

std::string lenenc(std::uint64_t value) {
    // Values up to 250 fit in the one byte; larger ones get a prefix byte and a fixed width, so
    // 300 becomes 0xFC, 0x2C, 0x01.
    if (value <= 250) return std::string(1, static_cast<char>(value));
    if (value <= 0xFFFF) return "\xFC" + le16(static_cast<std::uint16_t>(value));
    if (value <= 0xFFFFFF) return "\xFD" + le24(static_cast<std::uint32_t>(value));
    return "\xFE" + le64(value);
}

std::string lenencString(std::string_view text) { return lenenc(text.size()) + std::string(text); }

std::string hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string unhex(std::string_view text) {
    std::string out;
    int pending = -1;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        // A digit or letter gives its value, with 'a' and 'A' both 10; two digits make one byte,
        // the first as the high half, and a single digit left at the end is dropped.
        int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
        if (pending < 0) {
            pending = digit;
        } else {
            out += static_cast<char>(pending << 4 | digit);
            pending = -1;
        }
    }
    return out;
}

std::string frame(std::string_view payload, std::uint8_t sequence) {
    // Only the low three bytes of the size are written: a 5-byte payload with sequence 1 gets the
    // header 05 00 00 01.
    return le24(static_cast<std::uint32_t>(payload.size())) + static_cast<char>(sequence) + std::string(payload);
}

std::string okPacket(std::uint64_t affectedRows, std::uint64_t lastInsertId, std::uint16_t status,
                     std::uint16_t warnings) {
    return std::string(1, '\0') + lenenc(affectedRows) + lenenc(lastInsertId) + le16(status) + le16(warnings);
}

std::string errPacket(std::uint16_t code, std::string_view sqlState, std::string_view message) {
    std::string out = "\xFF" + le16(code);
    if (!sqlState.empty()) out += "#" + std::string(sqlState);
    return out + std::string(message);
}

// Unlike in okPacket, the warnings come before the status here.
std::string eofPacket(std::uint16_t status, std::uint16_t warnings) { return "\xFE" + le16(warnings) + le16(status); }

std::string columnCountPacket(std::uint64_t count) { return lenenc(count); }

std::string columnDefinition(std::string_view name, std::uint8_t type, std::uint16_t flags) {
    return lenencString("def") + lenencString("zek_fat") + lenencString("t") + lenencString("t") +
           lenencString(name) + lenencString(name) + lenenc(0x0C) + le16(45) + le32(255) +
           static_cast<char>(type) + le16(flags) + std::string(1, '\0') + std::string(2, '\0');
}

std::string textRow(std::initializer_list<std::optional<std::string_view>> values) {
    std::string out;
    for (const auto& value : values) out += value ? lenencString(*value) : std::string("\xFB");
    return out;
}

std::string binaryIntRow(std::int64_t value) {
    return std::string(2, '\0') + le64(static_cast<std::uint64_t>(value));
}

std::string prepareOk(std::uint32_t statementId, std::uint16_t columns, std::uint16_t params) {
    // A zero byte, the statement id, the column and parameter counts, a zero filler byte and a
    // zero warning count.
    return std::string(1, '\0') + le32(statementId) + le16(columns) + le16(params) + std::string(1, '\0') + le16(0);
}

std::string parameterDefinition() { return columnDefinition("?", 0xFD); }

std::string greetingPacket(const GreetingSpec& spec) {
    std::string nonce = spec.nonce;
    // The nonce is padded with 'x' or cut to 20 bytes: 8 go in the first part and the remaining 12
    // go after the fixed fields.
    nonce.resize(20, 'x');
    std::string out(1, static_cast<char>(spec.protocolVersion));
    out += spec.serverVersion + '\0';
    out += le32(7);
    out += nonce.substr(0, 8) + '\0';
    // The 32-bit capabilities are split: the low 16 bits go here and the high 16 bits two fields
    // later.
    out += le16(static_cast<std::uint16_t>(spec.capabilities));
    out += static_cast<char>(45);
    out += le16(0x0002);
    out += le16(static_cast<std::uint16_t>(spec.capabilities >> 16));
    out += static_cast<char>(21);
    out += std::string(10, '\0');
    out += nonce.substr(8) + '\0';
    out += spec.method + '\0';
    return out;
}

HandshakeResponseFields parseHandshakeResponse(std::string_view payload) {
    HandshakeResponseFields out;
    std::size_t pos = 0;
    // take hands out the next n bytes; when fewer remain, it moves pos one past the end, which the
    // final check can never match.
    auto take = [&](std::size_t n) -> std::string_view {
        if (payload.size() - pos < n) {
            pos = payload.size() + 1;
            return {};
        }
        auto part = payload.substr(pos, n);
        pos += n;
        return part;
    };
    // Reads up to the next zero byte and steps over it; a missing terminator is treated like a
    // short read.
    auto zeroTerminated = [&]() -> std::string {
        if (pos > payload.size()) return {};
        auto end = payload.find('\0', pos);
        if (end == std::string_view::npos) {
            pos = payload.size() + 1;
            return {};
        }
        std::string text(payload.substr(pos, end - pos));
        pos = end + 1;
        return text;
    };
    out.capabilities = static_cast<std::uint32_t>(readLittleEndian(take(4)));
    out.maxPacketSize = static_cast<std::uint32_t>(readLittleEndian(take(4)));
    auto charset = take(1);
    out.charset = charset.empty() ? 0 : static_cast<std::uint8_t>(charset[0]);
    out.filler = std::string(take(23));
    out.user = zeroTerminated();
    auto first = take(1);
    std::uint64_t length = first.empty() ? 0 : static_cast<std::uint8_t>(first[0]);
    // A first byte of 0xFC or 0xFD means the length follows in 2 or 3 bytes; any other byte is the
    // length itself.
    if (length == 0xFC) length = readLittleEndian(take(2));
    if (length == 0xFD) length = readLittleEndian(take(3));
    out.authResponse = std::string(take(static_cast<std::size_t>(length)));
    // A database name is read only when bit 0x8 of the client's capabilities is set.
    if (out.capabilities & 0x8) out.database = zeroTerminated();
    out.method = zeroTerminated();
    // The response is valid only when the fields used exactly every byte, so trailing bytes fail
    // it as well as missing ones.
    out.valid = pos == payload.size();
    return out;
}

}  // namespace reqlog::test
