/*
 * Checks parsing of the server's short replies: OK packets, error packets with and without an SQL
 * state, EOF packets, the reply to a prepare and the column count that opens a result set. Input
 * that ends early yields the text malformed packet with kind other. A well-formed error packet
 * yields kind server, with its code and any state in the text.
 */
#include "mysql/protocol/replies.h"

#include <gtest/gtest.h>

#include "support/packets.h"

namespace reqlog::mysql::protocol {
namespace {

using test::unhex;

TEST(OkPacketTest, TakesAffectedRowsLastInsertIdAndStatus) {
    auto [ok, error] = parseOk(test::okPacket(1000, 70000, 0x000A, 3));
    ASSERT_FALSE(error);
    EXPECT_EQ(ok.affectedRows, 1000u);
    EXPECT_EQ(ok.lastInsertId, 70000u);
    EXPECT_EQ(ok.status, 0x000A);
}

TEST(OkPacketTest, ShortPacketsAreMalformed) {
    // Each packet stops inside a required field: after the header byte, after the affected rows or
    // the insert id, one byte into the status, or inside a three-byte length prefix. Only the
    // warning count after a full status may be missing.
    const char* shortPackets[] = {"00", "00 01", "00 01 02", "00 01 02 02", "00 fc 01"};
    for (const char* bytes : shortPackets) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(parseOk(unhex(bytes)).error.text, "malformed packet");
    }
    EXPECT_FALSE(parseOk(unhex("00 01 02 02 00")).error) << "the warning count may be missing";
}

TEST(ErrorPacketTest, TextWithAndWithoutSqlState) {
    struct Case {
        const char* name;
        std::string packet;
        const char* text;
        std::uint16_t code;
    };
    const Case cases[] = {
        {"with sqlstate", test::errPacket(1064, "42000", "You have an error in your SQL syntax"),
         "Error 1064 (42000): You have an error in your SQL syntax", 1064},
        {"without sqlstate", test::errPacket(1045, "", "Access denied"), "Error 1045: Access denied", 1045},
        {"empty message", test::errPacket(65535, "HY000", ""), "Error 65535 (HY000): ", 65535},
        {"'#' without room for a state", test::errPacket(1, "", "#abc"), "Error 1: #abc", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto error = parseErrorPacket(c.packet);
        EXPECT_EQ(error.kind, ErrorKind::server);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.text, c.text);
    }
    // Two bytes cannot hold the code after the header byte, so this is malformed with kind other,
    // not server.
    EXPECT_EQ(parseErrorPacket(unhex("ff 01")).text, "malformed packet");
    EXPECT_EQ(parseErrorPacket(unhex("ff 01")).kind, ErrorKind::other);
}

TEST(EofPacketTest, StatusOfTheFiveByteForm) {
    EXPECT_EQ(parseEof(test::eofPacket(0x000A)).value, 0x000A);
    // A bare fe reads as status 0, but a three-byte packet ends before its status and is
    // malformed.
    EXPECT_EQ(parseEof(unhex("fe")).value, 0);
    EXPECT_EQ(parseEof(unhex("fe 00 00")).error.text, "malformed packet");
    EXPECT_TRUE(isEof(test::eofPacket()));
    // A nine-byte packet starting with fe is not taken as an EOF.
    EXPECT_FALSE(isEof(unhex("fe 00 00 00 00 00 00 00 00")));
}

TEST(PrepareOkTest, TakesIdColumnsAndParameters) {
    auto [ok, error] = parsePrepareOk(test::prepareOk(0x01020304, 1, 5000));
    ASSERT_FALSE(error);
    EXPECT_EQ(ok.statementId, 0x01020304u);
    EXPECT_EQ(ok.columnCount, 1);
    EXPECT_EQ(ok.paramCount, 5000);
    // This reply ends one byte into the parameter count, so it is malformed.
    EXPECT_EQ(parsePrepareOk(unhex("00 01 00 00 00 00 00 88")).error.text, "malformed packet");
}

TEST(ColumnCountTest, MustFillItsPacket) {
    EXPECT_EQ(parseColumnCount(unhex("01")).value, 1u);
    EXPECT_EQ(parseColumnCount(unhex("fc 2c 01")).value, 300u);
    auto extra = parseColumnCount(unhex("01 00"));
    EXPECT_EQ(extra.error.text, "malformed packet");
    // cut separates a packet that ended early from one with bytes left over; both are malformed.
    EXPECT_FALSE(extra.cut);
    auto cut = parseColumnCount(unhex("fc 2c"));
    EXPECT_EQ(cut.error.text, "malformed packet");
    EXPECT_TRUE(cut.cut);
}

}  // namespace
}  // namespace reqlog::mysql::protocol
