#pragma once

// Byte builders for the protocol's packets, for tests that feed the client bytes and for the
// scripted peer. Every function returns a payload without its 4-byte header unless it says
// otherwise; `frame` adds the header.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace reqlog::test {

std::string le16(std::uint16_t value);
std::string le24(std::uint32_t value);
std::string le32(std::uint32_t value);
std::string le64(std::uint64_t value);
std::string lenenc(std::uint64_t value);
std::string lenencString(std::string_view text);

// "0a ff" style text of bytes, for readable assertion messages; and back (blanks ignored).
std::string hex(std::string_view bytes);
std::string unhex(std::string_view text);

// The header (3-byte length, sequence number) followed by the payload.
std::string frame(std::string_view payload, std::uint8_t sequence);

std::string okPacket(std::uint64_t affectedRows = 0, std::uint64_t lastInsertId = 0, std::uint16_t status = 0x0002,
                     std::uint16_t warnings = 0);
// With a '#' and the SQLSTATE when `sqlState` is not empty, else the message right after the number.
std::string errPacket(std::uint16_t code, std::string_view sqlState, std::string_view message);
std::string eofPacket(std::uint16_t status = 0x0002, std::uint16_t warnings = 0);
std::string columnCountPacket(std::uint64_t count);
std::string columnDefinition(std::string_view name, std::uint8_t type, std::uint16_t flags = 0);
// One length-encoded string per value; an empty optional is the absent marker 0xFB.
std::string textRow(std::initializer_list<std::optional<std::string_view>> values);
// A binary row of one 64-bit integer column: 0x00, one bitmap byte, the 8 bytes.
std::string binaryIntRow(std::int64_t value);
std::string prepareOk(std::uint32_t statementId, std::uint16_t columns, std::uint16_t params);
// A parameter or column definition as a server sends it after a prepare-OK.
std::string parameterDefinition();

// What a MariaDB server offers, TLS left out.
inline constexpr std::uint32_t defaultServerCapabilities = 0x003FF7FF;

struct GreetingSpec {
    std::uint8_t protocolVersion = 10;
    std::string serverVersion = "10.11.6-MariaDB";
    std::uint32_t capabilities = defaultServerCapabilities;
    std::string nonce = std::string("0123456789abcdefghij");  // 20 bytes
    std::string method = "mysql_native_password";
};

std::string greetingPacket(const GreetingSpec& spec);

// The client's handshake response, taken apart; `valid` is false when it is cut short.
struct HandshakeResponseFields {
    bool valid = false;
    std::uint32_t capabilities = 0;
    std::uint32_t maxPacketSize = 0;
    std::uint8_t charset = 0;
    std::string filler;
    std::string user;
    std::string authResponse;
    std::string database;
    std::string method;
};

HandshakeResponseFields parseHandshakeResponse(std::string_view payload);

}  // namespace reqlog::test
