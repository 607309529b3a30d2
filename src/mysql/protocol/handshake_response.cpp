/*
 * Builds the handshake response payload. Flags are chosen first from the settings, and the payload
 * length is computed from them. The response is rejected before anything is written if header plus
 * payload would exceed 4096 bytes. Otherwise the same fields are written in the same order.
 */
#include "mysql/protocol/handshake_response.h"

#include "mysql/protocol/bytes.h"
#include "mysql/protocol/packet.h"

namespace reqlog::mysql::protocol {
namespace {

// Capability flags, maximum packet size, character set and 23 zero bytes: 32 bytes in all.
constexpr std::size_t fixedFields = 4 + 4 + 1 + 23;

}  // namespace

std::uint32_t responseCapabilities(const HandshakeResponse& response) {
    std::uint32_t flags = alwaysCapabilities;
    if (response.serverCapabilities & clientLongFlag) flags |= clientLongFlag;
    if (!response.database.empty()) flags |= clientConnectWithDb;
    // Above 250 bytes the auth response's length prefix grows past one byte, which is when this
    // flag is announced.
    if (response.authResponse.size() > 250) flags |= clientLenencAuthData;
    return flags;
}

Result<std::size_t> writeHandshakeResponse(std::vector<char>& buffer, const HandshakeResponse& response) {
    const auto flags = responseCapabilities(response);
    // Must mirror the writes below. User "app", a 20-byte response, database "logs" and
    // mysql_native_password give 32 + 4 + 21 + 5 + 22 = 84 bytes.
    std::size_t length = fixedFields + response.user.size() + 1 + lenencSize(response.authResponse.size()) +
                         response.authResponse.size() + response.method.size() + 1;
    if (flags & clientConnectWithDb) length += response.database.size() + 1;
    if (headerSize + length > connectionBufferSize)
        return {0, makeError("the handshake response does not fit the connection's buffer of 4096 bytes")};
    Writer out(buffer, headerSize);
    out.u32(flags);
    out.u32(0);
    out.u8(utf8mb4GeneralCi);
    out.zeros(23);
    out.bytes(response.user);
    out.u8(0);
    out.lenencString(response.authResponse);
    if (flags & clientConnectWithDb) {
        out.bytes(response.database);
        out.u8(0);
    }
    out.bytes(response.method);
    out.u8(0);
    return {out.size() - headerSize, {}};
}

}  // namespace reqlog::mysql::protocol
