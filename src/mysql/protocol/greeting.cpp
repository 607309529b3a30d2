/*
 * Decodes the server's greeting in wire order with one Reader. failed() is tested only where a
 * value is about to be used, since failure carries across the reads in between. The 20-byte nonce
 * is joined from 8 bytes before the capability flags and 12 bytes at the start of the second part.
 * The method name follows those 12 bytes and stays a view into the payload.
 */
#include "mysql/protocol/greeting.h"

#include <string>

#include "mysql/protocol/bytes.h"
#include "mysql/protocol/packet.h"
#include "mysql/protocol/replies.h"

namespace reqlog::mysql::protocol {
namespace {

// Between the lower capability flags and the second part of the authentication data: the
// character set, the status, the upper flags, the data length and 10 reserved bytes.
constexpr std::size_t fieldsBeforeSecondPart = 16;
// The second part's 12 nonce bytes plus the one byte after them.
constexpr std::size_t methodOffsetInSecondPart = 13;

Error malformedGreeting() { return makeError("malformed packet: the greeting is too short"); }

}  // namespace

Result<Greeting> parseGreeting(std::string_view payload) {
    // An error packet can stand in the greeting's place, and it is returned as the server's error
    // before any field is read.
    if (!payload.empty() && static_cast<std::uint8_t>(payload[0]) == errPacketByte)
        return {{}, parseErrorPacket(payload)};
    Reader in(payload);
    Greeting greeting;
    greeting.protocolVersion = in.u8();
    if (in.failed()) return {{}, malformedGreeting()};
    if (greeting.protocolVersion < minProtocolVersion) {
        return {{}, makeError("unsupported protocol version " + std::to_string(greeting.protocolVersion) +
                              ". Version " + std::to_string(minProtocolVersion) + " or higher is required")};
    }
    // Failures in these unchecked reads carry through the sticky flag to the test after the
    // capability flags.
    in.zeroTerminated();  // the server's version text
    in.skip(4);           // the connection id
    auto firstPart = in.bytes(8);
    in.skip(1);
    greeting.capabilities = in.u16();
    if (in.failed()) return {{}, malformedGreeting()};
    if ((greeting.capabilities & clientProtocol41) == 0)
        return {{}, makeError("MySQL server does not support required protocol 41+")};
    in.skip(fieldsBeforeSecondPart);
    auto secondPart = in.rest();
    // The second part must supply the last 12 of the nonce's 20 bytes.
    if (in.failed() || secondPart.size() < 12) return {{}, malformedGreeting()};
    for (std::size_t i = 0; i < 8; ++i) greeting.nonce[i] = static_cast<std::uint8_t>(firstPart[i]);
    for (std::size_t i = 0; i < 12; ++i) greeting.nonce[8 + i] = static_cast<std::uint8_t>(secondPart[i]);
    greeting.method = nativeMethod;
    if (secondPart.size() > methodOffsetInSecondPart) {
        auto name = secondPart.substr(methodOffsetInSecondPart);
        // Cut at the first zero. With no zero, find gives npos and the whole remainder is kept,
        // and an empty name keeps the mysql_native_password default.
        name = name.substr(0, name.find('\0'));
        if (!name.empty()) greeting.method = name;
    }
    return {greeting, {}};
}

}  // namespace reqlog::mysql::protocol
