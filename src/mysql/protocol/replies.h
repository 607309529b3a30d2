#pragma once

// The server's status replies: OK, error, EOF, prepare-OK and the column count of a result set.
// A packet shorter than its fields fails with "malformed packet".

#include <cstdint>
#include <string_view>

#include "base/error.h"

namespace reqlog::mysql::protocol {

inline constexpr std::uint8_t okPacketByte = 0x00;
inline constexpr std::uint8_t eofPacketByte = 0xFE;
inline constexpr std::uint8_t errPacketByte = 0xFF;
inline constexpr std::uint8_t localFileByte = 0xFB;
inline constexpr std::uint16_t moreResultsFlag = 0x0008;

struct Ok {
    std::uint64_t affectedRows = 0;
    std::uint64_t lastInsertId = 0;
    std::uint16_t status = 0;
};

// An OK packet, 0x00 first. The warning count and what follows are ignored.
[[nodiscard]] Result<Ok> parseOk(std::string_view payload);

// An error packet, 0xFF first: ErrorKind::server with its number and the text
// "Error %d (%s): %s", or "Error %d: %s" when the packet has no '#' and SQLSTATE.
// A packet too short for its number gives "malformed packet".
Error parseErrorPacket(std::string_view payload);

// The status flags of an EOF packet: its last two bytes when it is 5 bytes long, none when it
// is the single byte 0xFE.
[[nodiscard]] Result<std::uint16_t> parseEof(std::string_view payload);

// True when the packet ends a run of definitions or rows.
bool isEof(std::string_view payload);

struct PrepareOk {
    std::uint32_t statementId = 0;
    std::uint16_t columnCount = 0;
    std::uint16_t paramCount = 0;
};

[[nodiscard]] Result<PrepareOk> parsePrepareOk(std::string_view payload);

// The column count that opens a result set: one length-encoded integer filling the packet.
// Either fault is "malformed packet"; `cut` tells an integer that runs past the packet's end,
// after which nothing more of the reply can be trusted, from one followed by extra bytes.
struct ColumnCount {
    std::uint64_t value = 0;
    Error error;
    bool cut = false;
};
[[nodiscard]] ColumnCount parseColumnCount(std::string_view payload);

}  // namespace reqlog::mysql::protocol
