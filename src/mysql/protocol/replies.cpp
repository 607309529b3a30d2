/*
 * Decodes the server's reply packets into plain results. Each one uses a Reader whose sticky
 * failure is tested once, after all its fields are read.
 */
#include "mysql/protocol/replies.h"

#include <string>

#include "mysql/protocol/bytes.h"
#include "mysql/protocol/packet.h"

namespace reqlog::mysql::protocol {
namespace {

Error malformed() { return makeError(std::string(malformedPacketText)); }

}  // namespace

Result<Ok> parseOk(std::string_view payload) {
    Reader in(payload);
    // Skips the leading marker byte. Fields after the status are not read.
    in.skip(1);
    Ok ok;
    ok.affectedRows = in.lenenc();
    ok.lastInsertId = in.lenenc();
    ok.status = in.u16();
    if (in.failed()) return {{}, malformed()};
    return {ok, {}};
}

Error parseErrorPacket(std::string_view payload) {
    Reader in(payload);
    if (in.u8() != errPacketByte) return malformed();
    auto code = in.u16();
    if (in.failed()) return malformed();
    std::string text = "Error " + std::to_string(code);
    // A SQL state is present when byte 3, just after the marker and the 2-byte code, is '#'. Six
    // remaining bytes cover the '#' and the 5 state characters, giving text such as "Error 1045
    // (28000): " followed by the message.
    if (in.remaining() >= 6 && payload[3] == '#') {
        in.skip(1);
        text += " (";
        text += in.bytes(5);
        text += ')';
    }
    text += ": ";
    text += in.rest();
    return Error{ErrorKind::server, std::move(text), code};
}

bool isEof(std::string_view payload) {
    // Fewer than 9 bytes tells an EOF packet apart from a row whose first value starts with 0xFE
    // and an 8-byte length.
    return !payload.empty() && static_cast<std::uint8_t>(payload[0]) == eofPacketByte && payload.size() < 9;
}

Result<std::uint16_t> parseEof(std::string_view payload) {
    // A bare marker gives status 0. Otherwise the status sits at offset 3, after the marker and 2
    // warning bytes.
    if (payload.size() == 1) return {0, {}};
    if (payload.size() < 5) return {0, malformed()};
    Reader in(payload.substr(3));
    return {in.u16(), {}};
}

Result<PrepareOk> parsePrepareOk(std::string_view payload) {
    Reader in(payload);
    in.skip(1);
    PrepareOk ok;
    ok.statementId = in.u32();
    ok.columnCount = in.u16();
    ok.paramCount = in.u16();
    if (in.failed()) return {{}, malformed()};
    return {ok, {}};
}

ColumnCount parseColumnCount(std::string_view payload) {
    Reader in(payload);
    auto count = in.lenenc();
    // The last field is true only when the count itself cannot be read; trailing bytes after the
    // count give false.
    if (in.failed()) return {0, malformed(), true};
    if (!in.atEnd()) return {0, malformed(), false};
    return {count, {}, false};
}

}  // namespace reqlog::mysql::protocol
