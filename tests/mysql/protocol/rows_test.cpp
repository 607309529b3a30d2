/*
 * Checks decoding of result rows. Column definitions keep name, type and flags; text rows give
 * each value as bytes or as absent. Binary rows read each value by its column's type and flags
 * into a Field of kind int64, float64, bytes or null. A binary row opens with a zero byte and a
 * NULL bitmap whose column bits start at bit two. Dates, times and unsigned values beyond int64
 * become text written into scratch, which these tests size at binaryTextRoom bytes per column.
 */
#include "mysql/protocol/rows.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/packets.h"

namespace reqlog::mysql::protocol {
namespace {

using test::le16;
using test::le32;
using test::le64;
using test::unhex;

TEST(ColumnDefinitionTest, KeepsNameTypeAndFlags) {
    Column column;
    ASSERT_FALSE(parseColumnDefinition(test::columnDefinition("id", 0x08, 0x20 | 0x01), column));
    EXPECT_EQ(column.name, "id");
    EXPECT_EQ(column.type, 0x08);
    EXPECT_EQ(column.flags, 0x21);
    auto full = test::columnDefinition("id", 0x08);
    // Losing the last five bytes leaves the definition incomplete, which must be malformed.
    EXPECT_EQ(parseColumnDefinition(full.substr(0, full.size() - 5), column).text, "malformed packet");
}

TEST(TextRowTest, ValuesAndAbsentValues) {
    std::vector<Field> fields(3);
    auto row = test::textRow({"10.11.6-MariaDB", std::nullopt, ""});
    ASSERT_FALSE(parseTextRow(row, fields));
    EXPECT_EQ(fields[0].kind, Field::Kind::bytes);
    EXPECT_EQ(fields[0].bytes, "10.11.6-MariaDB");
    EXPECT_EQ(fields[1].kind, Field::Kind::null);
    EXPECT_EQ(fields[2].kind, Field::Kind::bytes);
    EXPECT_EQ(fields[2].bytes, "");
    // Without its last byte the row lacks the third value's zero length.
    EXPECT_EQ(parseTextRow(row.substr(0, row.size() - 1), fields).text, "malformed packet");
}

// One binary value: its column's type and flags, its raw bytes after the bitmap, and the expected
// kind with the number or text to compare. An empty text skips the text check.
struct BinaryCase {
    const char* name;
    std::uint8_t type;
    std::uint16_t flags;
    std::string value;
    Field::Kind kind;
    std::int64_t number;
    const char* text;
};

TEST(BinaryRowTest, ReadsEachTypeByItsColumn) {
    const BinaryCase cases[] = {
        {"tiny signed", 0x01, 0, "\xFF", Field::Kind::int64, -1, ""},
        {"tiny unsigned", 0x01, unsignedFlag, "\xFF", Field::Kind::int64, 255, ""},
        {"short signed", 0x02, 0, le16(0x8000), Field::Kind::int64, -32768, ""},
        {"year", 0x0D, unsignedFlag, le16(2024), Field::Kind::int64, 2024, ""},
        {"long signed", 0x03, 0, le32(0xFFFFFFFE), Field::Kind::int64, -2, ""},
        {"int24 unsigned", 0x09, unsignedFlag, le32(0xFFFFFFFF), Field::Kind::int64, 4294967295, ""},
        {"long long", 0x08, 0, le64(0x7FFFFFFFFFFFFFFF), Field::Kind::int64, INT64_MAX, ""},
        {"long long negative", 0x08, 0, le64(static_cast<std::uint64_t>(INT64_MIN)), Field::Kind::int64, INT64_MIN, ""},
        {"unsigned long long in range", 0x08, unsignedFlag, le64(70000), Field::Kind::int64, 70000, ""},
        {"unsigned long long beyond", 0x08, unsignedFlag, le64(UINT64_MAX), Field::Kind::bytes, 0,
         "18446744073709551615"},
        {"varchar", 0x0F, 0, test::lenencString("abc"), Field::Kind::bytes, 0, "abc"},
        {"blob", 0xFC, 0, test::lenencString(std::string(300, 'b')), Field::Kind::bytes, 0, ""},
        {"new decimal", 0xF6, 0, test::lenencString("12.50"), Field::Kind::bytes, 0, "12.50"},
        {"date", 0x0A, 0, unhex("04 e8 07 02 1d"), Field::Kind::bytes, 0, "2024-02-29"},
        {"zero datetime", 0x0C, 0, unhex("00"), Field::Kind::bytes, 0, "0000-00-00 00:00:00"},
        {"datetime", 0x0C, 0, unhex("07 e8 07 0c 1f 17 3b 3a"), Field::Kind::bytes, 0, "2024-12-31 23:59:58"},
        {"datetime with micros", 0x07, 0, unhex("0b e8 07 01 02 03 04 05 40 e2 01 00"), Field::Kind::bytes, 0,
         "2024-01-02 03:04:05.123456"},
        {"negative time", 0x0B, 0, unhex("08 01 01 00 00 00 02 03 04"), Field::Kind::bytes, 0, "-26:03:04"},
        {"null type", 0x06, 0, "", Field::Kind::null, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Column> columns{{"c", c.type, c.flags}};
        std::vector<Field> fields(1);
        std::vector<char> scratch(binaryTextRoom);
        // A zero byte and a one-byte all-clear bitmap precede the value.
        auto row = std::string(2, '\0') + c.value;
        auto error = parseBinaryRow(row, columns, fields, scratch);
        ASSERT_FALSE(error) << error.text;
        EXPECT_EQ(fields[0].kind, c.kind);
        if (c.kind == Field::Kind::int64) {
            EXPECT_EQ(fields[0].int64, c.number);
        }
        if (c.kind == Field::Kind::bytes && c.text[0] != '\0') {
            EXPECT_EQ(fields[0].bytes, c.text);
        }
        // Dropping the row's last byte must always fail; for the null type that removes the bitmap
        // itself.
        EXPECT_EQ(parseBinaryRow(row.substr(0, row.size() - 1), columns, fields, scratch).text, "malformed packet");
    }
}

TEST(BinaryRowTest, BitmapSkipsAbsentColumnsFromBitTwo) {
    // Bits two to four belong to a, b and c, so the absent b has no bytes and c's one-byte value
    // follows a's eight directly.
    std::vector<Column> columns{{"a", 0x08, 0}, {"b", 0x0F, 0}, {"c", 0x01, 0}};
    std::vector<Field> fields(3);
    std::vector<char> scratch(3 * binaryTextRoom);
    auto row = std::string(1, '\0') + "\x08" + le64(42) + "\x07";  // column b (bit 3) absent
    ASSERT_FALSE(parseBinaryRow(row, columns, fields, scratch));
    EXPECT_EQ(fields[0].int64, 42);
    EXPECT_EQ(fields[1].kind, Field::Kind::null);
    EXPECT_EQ(fields[2].int64, 7);
}

// A server's date-time fields are not range-checked: every field at its widest still fits the
// column's room and leaves the next column's text alone.
TEST(BinaryRowTest, WidestDateTimeKeepsToItsOwnRoom) {
    std::vector<Column> columns{{"when", 0x0C, 0}, {"big", 0x08, unsignedFlag}};
    std::vector<Field> fields(2);
    std::vector<char> scratch(2 * binaryTextRoom);
    // Length 11 with every byte ff gives each date-time field its largest value: the year as
    // 65535, the microseconds as 4294967295. The text must fit its own room so the next column's
    // decimal text stays whole.
    auto row = std::string(2, '\0') + unhex("0b ff ff ff ff ff ff ff ff ff ff ff") + le64(UINT64_MAX);
    ASSERT_FALSE(parseBinaryRow(row, columns, fields, scratch));
    EXPECT_EQ(fields[0].bytes, "65535-255-255 255:255:255.4294967295");
    EXPECT_EQ(fields[1].bytes, "18446744073709551615");
}

TEST(BinaryRowTest, FloatsAndUnknownTypes) {
    std::vector<Field> fields(1);
    std::vector<char> scratch(binaryTextRoom);
    std::vector<Column> doubles{{"d", 0x05, 0}};
    // 0x3FF8000000000000 is the IEEE 754 double 1.5, read as eight little-endian bytes.
    ASSERT_FALSE(parseBinaryRow(std::string(2, '\0') + le64(0x3FF8000000000000), doubles, fields, scratch));
    EXPECT_EQ(fields[0].kind, Field::Kind::float64);
    EXPECT_EQ(fields[0].float64, 1.5);

    // Types the reader does not know are refused, with their decimal number in the text.
    for (int type : {0x11, 0x80, 0xF4}) {
        std::vector<Column> unknown{{"u", static_cast<std::uint8_t>(type), 0}};
        EXPECT_EQ(parseBinaryRow(std::string(2, '\0') + "\x01\x02", unknown, fields, scratch).text,
                  "unknown field type " + std::to_string(type));
    }
}

}  // namespace
}  // namespace reqlog::mysql::protocol
