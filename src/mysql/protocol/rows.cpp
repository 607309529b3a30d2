/*
 * Decodes column definitions and result-set rows into Column and Field records. Text rows are runs
 * of length-encoded strings; binary rows carry a header byte, a NULL bitmap and one value per
 * present column, decoded by readBinaryField from the column's type and unsigned flag. Dates,
 * times and unsigned 64-bit values beyond the int64 range become text in the caller's per-column
 * scratch slice. Reader failures are sticky and surface as "malformed packet" once the reads are
 * done.
 */
#include "mysql/protocol/rows.h"

#include <bit>
#include <charconv>
#include <cstdint>

#include "mysql/protocol/bytes.h"
#include "mysql/protocol/packet.h"

namespace reqlog::mysql::protocol {
namespace {

enum Type : std::uint8_t {
    tiny = 0x01,
    shortInt = 0x02,
    longInt = 0x03,
    floatType = 0x04,
    doubleType = 0x05,
    nullType = 0x06,
    timestamp = 0x07,
    longLong = 0x08,
    int24 = 0x09,
    date = 0x0A,
    time = 0x0B,
    dateTime = 0x0C,
    year = 0x0D,
    newDate = 0x0E,
    firstUnknown = 0x11,
    lastUnknown = 0xF4,
};

Error malformed() { return makeError(std::string(malformedPacketText)); }

// Sign-extends a value read from `bytes` bytes unless the column is unsigned: for the one byte
// 0xFF the shift is 56, and shifting back arithmetically gives -1, while an unsigned column keeps
// 255.
std::int64_t signedOrNot(std::uint64_t raw, int bytes, bool isUnsigned) {
    if (isUnsigned || bytes == 8) return static_cast<std::int64_t>(raw);
    const int shift = 64 - 8 * bytes;
    return static_cast<std::int64_t>(raw << shift) >> shift;
}

// Appends `value` with at least `width` digits.
char* digits(char* out, std::uint64_t value, int width) {
    char text[20];
    auto end = std::to_chars(text, text + sizeof text, value).ptr;
    // Pads on the left: 7 with width 2 writes "07". A value wider than `width` is never cut.
    for (auto n = end - text; n < width; ++n) *out++ = '0';
    for (char* p = text; p != end; ++p) *out++ = *p;
    return out;
}

// A binary date, date-time or time value in the text form the server would give it.
std::string_view dateTimeText(Reader& in, std::uint8_t type, char* room) {
    // The value is a length byte and that many bytes; parts past a short length are printed as
    // zero, so a length of 0 gives all zeros.
    auto length = in.u8();
    auto body = in.bytes(length);
    if (in.failed()) return {};
    Reader part(body);
    char* out = room;
    if (type == time) {
        bool negative = length > 0 && part.u8() != 0;
        std::uint64_t days = length > 0 ? part.u32() : 0;
        std::uint64_t hours = length > 0 ? part.u8() : 0;
        if (negative) *out++ = '-';
        // Days fold into the hours, so a time of 1 day and 2 hours prints "26".
        out = digits(out, days * 24 + hours, 2);
    } else {
        out = digits(out, length > 0 ? part.u16() : 0, 4);
        *out++ = '-';
        out = digits(out, length > 0 ? part.u8() : 0, 2);
        *out++ = '-';
        out = digits(out, length > 0 ? part.u8() : 0, 2);
        if (type == date || type == newDate) return {room, static_cast<std::size_t>(out - room)};
        *out++ = ' ';
        // A date-time has an hour only when its body is longer than the 4 bytes of year, month and
        // day.
        out = digits(out, length > 4 ? part.u8() : 0, 2);
    }
    *out++ = ':';
    out = digits(out, part.remaining() > 0 ? part.u8() : 0, 2);
    *out++ = ':';
    out = digits(out, part.remaining() > 0 ? part.u8() : 0, 2);
    if (part.remaining() >= 4) {
        *out++ = '.';
        out = digits(out, part.u32(), 6);
    }
    return {room, static_cast<std::size_t>(out - room)};
}

Error readBinaryField(Reader& in, const Column& column, Field& field, char* room) {
    const bool isUnsigned = (column.flags & unsignedFlag) != 0;
    auto integer = [&](std::uint64_t raw, int bytes) {
        field.kind = Field::Kind::int64;
        field.int64 = signedOrNot(raw, bytes, isUnsigned);
    };
    switch (column.type) {
    case tiny: integer(in.u8(), 1); break;
    case shortInt:
    case year: integer(in.u16(), 2); break;
    case longInt:
    case int24: integer(in.u32(), 4); break;
    case longLong: {
        auto raw = in.u64();
        // An unsigned value above INT64_MAX cannot fit the int64 field, so it is written as
        // decimal text into the column's scratch slice.
        if (isUnsigned && raw > static_cast<std::uint64_t>(INT64_MAX)) {
            field.kind = Field::Kind::bytes;
            field.bytes = {room, static_cast<std::size_t>(digits(room, raw, 1) - room)};
        } else {
            integer(raw, 8);
        }
        break;
    }
    case floatType:
        field.kind = Field::Kind::float64;
        field.float64 = std::bit_cast<float>(in.u32());
        break;
    case doubleType:
        field.kind = Field::Kind::float64;
        field.float64 = std::bit_cast<double>(in.u64());
        break;
    case nullType: field.kind = Field::Kind::null; break;
    case timestamp:
    case date:
    case time:
    case dateTime:
    case newDate:
        field.kind = Field::Kind::bytes;
        field.bytes = dateTimeText(in, column.type, room);
        break;
    default:
        // Codes in this range are refused; any other unlisted code is read as a length-encoded
        // string that points into the payload.
        if (column.type >= firstUnknown && column.type <= lastUnknown)
            return makeError("unknown field type " + std::to_string(column.type));
        field.kind = Field::Kind::bytes;
        field.bytes = in.lenencString();
        break;
    }
    return in.failed() ? malformed() : Error{};
}

}  // namespace

Error parseColumnDefinition(std::string_view payload, Column& column) {
    Reader in(payload);
    for (int i = 0; i < 4; ++i) in.lenencString();  // catalog, schema, table, original table
    auto name = in.lenencString();
    in.lenencString();  // original name
    in.lenenc();        // length of the fixed fields
    in.skip(2 + 4);     // character set, column length
    column.type = in.u8();
    column.flags = in.u16();
    if (in.failed()) return malformed();
    // Assigned only after the failure check, so a short packet leaves the column's name as it was.
    column.name.assign(name);
    return {};
}

Error parseTextRow(std::string_view payload, std::span<Field> fields) {
    Reader in(payload);
    for (auto& field : fields) {
        bool isNull = false;
        field.bytes = in.lenencString(&isNull);
        field.kind = isNull ? Field::Kind::null : Field::Kind::bytes;
    }
    return in.failed() ? malformed() : Error{};
}

Error parseBinaryRow(std::string_view payload, std::span<const Column> columns, std::span<Field> fields,
                     std::span<char> scratch) {
    Reader in(payload);
    in.skip(1);
    // The bitmap is offset by two bits: with 7 columns it takes (7+9)/8 = 2 bytes, and column 6 is
    // bit 8, that is byte 1, bit 0.
    auto bitmap = in.bytes((columns.size() + 9) / 8);
    if (in.failed()) return malformed();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        auto bit = i + 2;
        if ((static_cast<std::uint8_t>(bitmap[bit / 8]) >> (bit % 8)) & 1) {
            fields[i] = Field{};
            continue;
        }
        // Each column owns binaryTextRoom bytes of scratch at offset i*binaryTextRoom, so the
        // texts of one row never overlap; `fields` needs an entry per column.
        if (auto error = readBinaryField(in, columns[i], fields[i], scratch.data() + i * binaryTextRoom)) return error;
    }
    return {};
}

}  // namespace reqlog::mysql::protocol
