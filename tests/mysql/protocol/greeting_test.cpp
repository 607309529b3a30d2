/*
 * Checks parsing of the server's first packet into protocol version, capabilities, a 20-byte nonce
 * taken from two parts and the authentication method name. A missing name, or one not ended by a
 * zero, still parses, and a missing name defaults to mysql_native_password. Too-short packets,
 * versions below 10 and servers without protocol 41 fail as kind other with fixed texts. An error
 * packet in place of a greeting becomes the server's own error.
 */
#include "mysql/protocol/greeting.h"

#include <gtest/gtest.h>

#include "support/packets.h"

namespace reqlog::mysql::protocol {
namespace {

using test::GreetingSpec;
using test::greetingPacket;

std::string nonceText(const Nonce& nonce) { return std::string(nonce.begin(), nonce.end()); }

TEST(GreetingTest, TakesNonceCapabilitiesAndMethod) {
    GreetingSpec spec;
    spec.method = "caching_sha2_password";
    auto packet = greetingPacket(spec);
    auto [greeting, error] = parseGreeting(packet);
    ASSERT_FALSE(error) << error.text;
    EXPECT_EQ(greeting.protocolVersion, 10);
    EXPECT_EQ(greeting.capabilities, 0xF7FF);
    EXPECT_EQ(nonceText(greeting.nonce), "0123456789abcdefghij");
    EXPECT_EQ(greeting.method, "caching_sha2_password");
}

TEST(GreetingTest, MethodNameRunsToEndWithoutZeroAndDefaultsToNative) {
    auto packet = greetingPacket(GreetingSpec{});
    // Dropping the final byte removes the name's zero, yet the name is still read to the packet's
    // end.
    auto cut = packet.substr(0, packet.size() - 1);
    EXPECT_EQ(parseGreeting(cut).value.method, "mysql_native_password");

    // Removing the name and its zero leaves no name at all, which falls back to the default.
    auto noName = packet.substr(0, packet.size() - GreetingSpec{}.method.size() - 1);
    auto [greeting, error] = parseGreeting(noName);
    ASSERT_FALSE(error) << error.text;
    EXPECT_EQ(greeting.method, "mysql_native_password");

    // A name other than the default, also without its zero, shows that the name is read rather
    // than defaulted.
    auto other = greetingPacket(GreetingSpec{.method = "sha256_password"});
    other.pop_back();
    EXPECT_EQ(parseGreeting(other).value.method, "sha256_password");
}

TEST(GreetingTest, RefusesOldProtocolsAndShortPackets) {
    struct Case {
        const char* name;
        std::string packet;
        const char* text;
    };
    auto full = greetingPacket(GreetingSpec{});
    // Protocol byte, "10.11.6-MariaDB\0", id, first part, filler, then the lower flags.
    const std::size_t throughFlags = 1 + 16 + 4 + 8 + 1 + 2;
    // The sixteen bytes after the lower flags lead to the nonce's second part, of which twelve
    // bytes are required. Eleven fails here; twelve parses in the check after the loop.
    const Case cases[] = {
        {"version 9", greetingPacket(GreetingSpec{.protocolVersion = 9}),
         "unsupported protocol version 9. Version 10 or higher is required"},
        {"no protocol 41", greetingPacket(GreetingSpec{.capabilities = test::defaultServerCapabilities & ~0x200u}),
         "MySQL server does not support required protocol 41+"},
        {"empty", "", "malformed packet: the greeting is too short"},
        {"ends after the lower flags", full.substr(0, throughFlags), "malformed packet: the greeting is too short"},
        {"11 bytes of the second part", full.substr(0, throughFlags + 16 + 11),
         "malformed packet: the greeting is too short"},
        {"version text without zero", std::string("\x0a") + "10.11.6", "malformed packet: the greeting is too short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = parseGreeting(c.packet);
        EXPECT_EQ(result.error.kind, ErrorKind::other);
        EXPECT_EQ(result.error.text, c.text);
    }
    // Eight bytes of the first part and twelve of the second make the 20-byte nonce, so the packet
    // parses, and with no method name it takes the default.
    auto twelve = parseGreeting(full.substr(0, throughFlags + 16 + 12));
    EXPECT_FALSE(twelve.error) << "twelve bytes of the second part complete the nonce";
    EXPECT_EQ(twelve.value.method, "mysql_native_password");
}

TEST(GreetingTest, ErrorPacketInPlaceOfGreetingIsTheServersError) {
    // Unlike the malformed cases, an error packet keeps kind server and its code, and the code
    // appears in the text.
    auto packet = test::errPacket(1040, "", "Too many connections");
    auto result = parseGreeting(packet);
    EXPECT_EQ(result.error.kind, ErrorKind::server);
    EXPECT_EQ(result.error.code, 1040);
    EXPECT_EQ(result.error.text, "Error 1040: Too many connections");
}

}  // namespace
}  // namespace reqlog::mysql::protocol
