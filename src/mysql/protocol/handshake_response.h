#pragma once

// The client's answer to the greeting, in the protocol's 4.1 form.

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace reqlog::mysql::protocol {

inline constexpr std::uint32_t clientLongFlag = 0x4;
inline constexpr std::uint32_t clientConnectWithDb = 0x8;
inline constexpr std::uint32_t clientLenencAuthData = 0x200000;
// LONG_PASSWORD, LOCAL_FILES, PROTOCOL_41, TRANSACTIONS, SECURE_CONNECTION, MULTI_RESULTS and
// PLUGIN_AUTH: the flags the client always announces.
inline constexpr std::uint32_t alwaysCapabilities = 0xaa281;
inline constexpr std::uint8_t utf8mb4GeneralCi = 45;
// The connection's buffer, which the handshake response must fit with its header.
inline constexpr std::size_t connectionBufferSize = 4096;

struct HandshakeResponse {
    std::uint16_t serverCapabilities = 0;
    std::string_view user;
    std::string_view authResponse;
    std::string_view database;
    std::string_view method;
};

// The capability flags the response announces for these settings.
std::uint32_t responseCapabilities(const HandshakeResponse& response);

// Writes the payload into `buffer` from offset 4, leaving room for the header, and returns the
// payload's length. Fails, writing nothing of use, when the packet would not fit the 4096
// bytes of the connection's buffer.
[[nodiscard]] Result<std::size_t> writeHandshakeResponse(std::vector<char>& buffer, const HandshakeResponse& response);

}  // namespace reqlog::mysql::protocol
