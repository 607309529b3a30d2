#pragma once

// The server's greeting, the first packet of a connection.

#include <array>
#include <cstdint>
#include <string_view>

#include "base/error.h"

namespace reqlog::mysql::protocol {

inline constexpr std::uint8_t minProtocolVersion = 10;
inline constexpr std::uint16_t clientProtocol41 = 0x200;
inline constexpr std::string_view nativeMethod = "mysql_native_password";

using Nonce = std::array<std::uint8_t, 20>;

struct Greeting {
    std::uint8_t protocolVersion = 0;
    std::uint16_t capabilities = 0;  // the lower two bytes of the server's flags
    Nonce nonce{};
    std::string_view method;  // borrowed from the payload; "mysql_native_password" when unnamed
};

// Decodes the greeting. An error packet in its place gives the server's error; a version
// below 10, a server without CLIENT_PROTOCOL_41 and a packet too short to hold the 20 bytes of
// the nonce give the client's texts.
[[nodiscard]] Result<Greeting> parseGreeting(std::string_view payload);

}  // namespace reqlog::mysql::protocol
