#pragma once

// The payloads of the client's commands, written into the connection's buffer from offset 4
// (the header's room). Each function returns the payload's length.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "mysql/value.h"

namespace reqlog::mysql::protocol {

enum Command : std::uint8_t {
    comQuit = 0x01,
    comQuery = 0x03,
    comPing = 0x0E,
    comStmtPrepare = 0x16,
    comStmtExecute = 0x17,
    comStmtSendLongData = 0x18,
    comStmtClose = 0x19,
};

// A command byte followed by a text: COM_QUERY and COM_STMT_PREPARE. The text has no terminator.
std::size_t writeTextCommand(std::vector<char>& buffer, Command command, std::string_view text);

// A command byte alone: COM_PING and COM_QUIT.
std::size_t writeBareCommand(std::vector<char>& buffer, Command command);

std::size_t writeStmtClose(std::vector<char>& buffer, std::uint32_t statementId);

// Texts of this many bytes or more travel ahead of the execution in long-data packets:
// 4194304 / (parameters + 1), at least 64.
std::size_t longValueThreshold(std::uint16_t paramCount);

// The most value bytes one long-data packet carries: its payload stays below the packet limit.
inline constexpr std::size_t longDataChunk = 4194304 - 8;

// The 7 bytes that precede a piece of a long value: 0x18, the statement id, the parameter index.
inline constexpr std::size_t longDataPrefix = 7;
std::size_t writeLongDataPrefix(std::vector<char>& buffer, std::uint32_t statementId, std::uint16_t paramIndex);

// COM_STMT_EXECUTE with every value typed and, unless it is a text of `threshold` bytes or
// more, inline.
std::size_t writeExecute(std::vector<char>& buffer, std::uint32_t statementId, std::span<const Value> values,
                         std::size_t threshold);

}  // namespace reqlog::mysql::protocol
