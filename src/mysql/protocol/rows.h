#pragma once

// Column definitions and the rows of a result set, in text and in binary form.

#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "mysql/value.h"

namespace reqlog::mysql::protocol {

inline constexpr std::uint16_t unsignedFlag = 0x20;

// Reads the name, type code and flags of a column definition into `column`, reusing its
// storage. Fails with "malformed packet" when the packet ends before the flags.
[[nodiscard]] Error parseColumnDefinition(std::string_view payload, Column& column);

// A text row: one length-encoded string per column, 0xFB for an absent value. The fields point
// into `payload`. Fails with "malformed packet" when a value runs past the end.
[[nodiscard]] Error parseTextRow(std::string_view payload, std::span<Field> fields);

// Room for the text that a binary field may need (an unsigned 64-bit number beyond the signed
// range, a date or a time): 40 bytes per column, owned by the caller and reused per row. The
// widest is a date-time whose fields are all at their largest, 36 bytes.
inline constexpr std::size_t binaryTextRoom = 40;

// A binary row (0x00, the NULL bitmap, the values of the present columns), each value read by
// its column's type and flags. Strings point into `payload`, texts made from numbers into
// `scratch`, which must hold binaryTextRoom bytes per column. Fails with "malformed packet"
// on a short row and "unknown field type %d" on a type code from 0x11 to 0xF4.
[[nodiscard]] Error parseBinaryRow(std::string_view payload, std::span<const Column> columns,
                                   std::span<Field> fields, std::span<char> scratch);

}  // namespace reqlog::mysql::protocol
