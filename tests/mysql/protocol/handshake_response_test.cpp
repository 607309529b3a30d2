/*
 * Checks the handshake response the client writes after the greeting. Its capability flags depend
 * on the server's flags, on whether a database is named and on the response's length. Fixed fields
 * follow: a zero maximum packet size, charset 45 and 23 filler bytes. Then come the user, the auth
 * response, the database and the method. The writer returns the payload length after the header
 * and refuses a response that would not fit the connection's fixed buffer.
 */
#include "mysql/protocol/handshake_response.h"

#include <gtest/gtest.h>

#include "mysql/protocol/packet.h"
#include "support/packets.h"

namespace reqlog::mysql::protocol {
namespace {

using test::hex;

// Writes into a buffer the size of the connection's and returns only the payload, after the
// header.
std::string build(const HandshakeResponse& response) {
    std::vector<char> buffer(connectionBufferSize);
    auto [length, error] = writeHandshakeResponse(buffer, response);
    EXPECT_FALSE(error) << error.text;
    return std::string(buffer.data() + headerSize, length);
}

TEST(HandshakeResponseTest, BytesForByte) {
    const std::string scramble(20, '\x5a');
    auto bytes = build({0xF7FF, "zekfat", scramble, "zek_fat", "mysql_native_password"});
    // The flags, a zero maximum packet size, charset 0x2d (45) and 23 zero filler bytes. Then the
    // user and its zero, the 20-byte scramble behind its one-byte length, and the database and the
    // method, each ended by a zero.
    std::string expected = test::le32(0xaa281 | 0x4 | 0x8) + std::string(4, '\0') + "\x2d" + std::string(23, '\0') +
                           "zekfat" + '\0' + "\x14" + scramble + "zek_fat" + '\0' + "mysql_native_password" + '\0';
    EXPECT_EQ(hex(bytes), hex(expected));
}

TEST(HandshakeResponseTest, FlagsFollowTheGreetingTheDatabaseAndTheResponseLength) {
    struct Case {
        const char* name;
        std::uint16_t serverCapabilities;
        std::size_t responseLength;
        const char* database;
        std::uint32_t flags;
    };
    // Against the first case, clearing 0x4 in the server's flags clears 0x4 in the response, and
    // an empty database clears 0x8. A 251-byte response adds 0x200000, while 250 still keeps a
    // one-byte length.
    const Case cases[] = {
        {"long flag offered, database named", 0xF7FF, 20, "zek_fat", 0xaa28d},
        {"no long flag offered", 0xF7FB, 20, "zek_fat", 0xaa289},
        {"empty database", 0xF7FF, 20, "", 0xaa285},
        {"250-byte response keeps one length byte", 0xF7FF, 250, "zek_fat", 0xaa28d},
        {"251-byte response", 0xF7FF, 251, "zek_fat", 0x2aa28d},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string response(c.responseLength, 'r');
        auto bytes = build({c.serverCapabilities, "u", response, c.database, "m"});
        auto fields = test::parseHandshakeResponse(bytes);
        ASSERT_TRUE(fields.valid);
        EXPECT_EQ(fields.capabilities, c.flags);
        EXPECT_EQ(fields.maxPacketSize, 0u);
        EXPECT_EQ(fields.charset, 45);
        EXPECT_EQ(fields.filler, std::string(23, '\0'));
        EXPECT_EQ(fields.authResponse, response);
        EXPECT_EQ(fields.database, c.database);
        EXPECT_EQ(fields.method, "m");
    }
}

TEST(HandshakeResponseTest, EmptyDatabaseIsLeftOutAndEmptyResponseIsOneZeroByte) {
    auto bytes = build({0xF7FF, "zekfat", "", "", "caching_sha2_password"});
    // Offset 32 skips the fixed fields. The user's zero is followed by a single zero length for
    // the empty response, and with no database nothing stands between that and the method.
    EXPECT_EQ(bytes.substr(32), std::string("zekfat\0\0caching_sha2_password\0", 30));
}

TEST(HandshakeResponseTest, MustFitTheConnectionsBuffer) {
    // The fixed fields, the user's zero, the empty response's length, "d" and its zero, the method's zero.
    const std::size_t fixed = headerSize + 32 + 5;
    std::string user(connectionBufferSize - fixed, 'u');
    std::vector<char> buffer(connectionBufferSize);
    auto fits = writeHandshakeResponse(buffer, {0xF7FF, user, "", "d", ""});
    EXPECT_FALSE(fits.error) << fits.error.text;
    EXPECT_EQ(headerSize + fits.value, connectionBufferSize);

    // One more byte than an exact fit must fail, and the buffer must stay at its size instead of
    // growing as the Writer does elsewhere.
    user += 'u';
    auto tooLong = writeHandshakeResponse(buffer, {0xF7FF, user, "", "d", ""});
    EXPECT_EQ(tooLong.error.text, "the handshake response does not fit the connection's buffer of 4096 bytes");
    EXPECT_EQ(buffer.size(), connectionBufferSize);
}

}  // namespace
}  // namespace reqlog::mysql::protocol
