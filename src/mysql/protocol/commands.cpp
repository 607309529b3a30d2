/*
 * Encodes the client's command payloads. Each Writer starts after the 4 header bytes, and the
 * returned length excludes the header. writeExecute types every parameter as a string or a signed
 * 64-bit integer. Texts that goesAhead() picks against the threshold from longValueThreshold are
 * left out of its value section.
 */
#include "mysql/protocol/commands.h"

#include <algorithm>

#include "mysql/protocol/bytes.h"
#include "mysql/protocol/packet.h"

namespace reqlog::mysql::protocol {
namespace {

constexpr std::uint8_t typeLongLong = 0x08;
constexpr std::uint8_t typeString = 0xFE;

// Only text values can go ahead; integers are always written inline, whatever the threshold.
bool goesAhead(const Value& value, std::size_t threshold) {
    return value.kind == Value::Kind::text && value.text.size() >= threshold;
}

}  // namespace

std::size_t writeTextCommand(std::vector<char>& buffer, Command command, std::string_view text) {
    Writer out(buffer, headerSize);
    out.u8(command);
    out.bytes(text);
    return out.size() - headerSize;
}

std::size_t writeBareCommand(std::vector<char>& buffer, Command command) {
    Writer out(buffer, headerSize);
    out.u8(command);
    // The lengths are fixed: 1 for the command byte here, 5 for the command plus statement id
    // below, and 7 for the long-data prefix.
    return 1;
}

std::size_t writeStmtClose(std::vector<char>& buffer, std::uint32_t statementId) {
    Writer out(buffer, headerSize);
    out.u8(comStmtClose);
    out.u32(statementId);
    return 5;
}

std::size_t longValueThreshold(std::uint16_t paramCount) {
    // paramCount is widened before adding 1, so 65535 parameters divide by 65536, not by 0. Three
    // parameters give 1048576 bytes, and 65535 parameters give the floor of 64.
    return std::max<std::size_t>(maxPacketSize / (static_cast<std::size_t>(paramCount) + 1), 64);
}

std::size_t writeLongDataPrefix(std::vector<char>& buffer, std::uint32_t statementId, std::uint16_t paramIndex) {
    Writer out(buffer, headerSize);
    out.u8(comStmtSendLongData);
    out.u32(statementId);
    out.u16(paramIndex);
    return longDataPrefix;
}

std::size_t writeExecute(std::vector<char>& buffer, std::uint32_t statementId, std::span<const Value> values,
                         std::size_t threshold) {
    Writer out(buffer, headerSize);
    out.u8(comStmtExecute);
    out.u32(statementId);
    out.u8(0);  // no cursor
    out.u32(1);
    if (!values.empty()) {
        // One bit per value, rounded up: 3 values take 1 byte, and 9 values take 2.
        out.zeros((values.size() + 7) / 8);  // no value is ever absent
        // The new-params-bound flag, followed by two type bytes per value, which are reserved at
        // once and filled in place.
        out.u8(1);
        char* types = out.room(2 * values.size());
        for (const auto& value : values) {
            *types++ = static_cast<char>(value.kind == Value::Kind::text ? typeString : typeLongLong);
            *types++ = 0;  // signed
        }
        for (const auto& value : values) {
            if (value.kind == Value::Kind::int64) {
                out.u64(static_cast<std::uint64_t>(value.int64));
            } else if (!goesAhead(value, threshold)) {
                out.lenencString(value.text);
            }
        }
    }
    return out.size() - headerSize;
}

}  // namespace reqlog::mysql::protocol
