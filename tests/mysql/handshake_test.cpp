/*
 * Tests the handshake of Connection::open against test::Peer, which plays the server according to
 * PeerOptions: its greeting, its auth method, switch requests and an optional scripted auth
 * exchange. Each test opens a connection and then inspects the handshake response the peer parsed,
 * the auth packets the client sent after it, the returned error and the console lines. The cases
 * cover the supported methods, replies sent before the client asks for them, fallback from methods
 * the client will not use, empty password and database, capability flags, and failures that must
 * end the attempt without any command reaching the peer.
 */
#include "mysql/handshake.h"

#include <gtest/gtest.h>

#include "client_lines.h"
#include "support/peer.h"

namespace reqlog::mysql {
namespace {

using test::Exchange;
using test::Peer;
using test::PeerOptions;
using test::Received;

// Keeps, in the order received, only the packets the peer recorded in its auth phase, which
// follows the handshake response.
std::vector<Received> authPackets(const Peer& peer) {
    std::vector<Received> out;
    for (const auto& packet : peer.received()) {
        if (packet.phase == Received::Phase::auth) out.push_back(packet);
    }
    return out;
}

// The first packet received must be the handshake response at sequence 1. EXPECT is used here
// because gtest's ASSERT cannot return a value, and empty fields come back when nothing arrived,
// so the caller's later checks fail.
test::HandshakeResponseFields handshakeOf(const Peer& peer) {
    auto packets = peer.received();
    EXPECT_FALSE(packets.empty());
    if (packets.empty()) return {};
    EXPECT_EQ(packets[0].phase, Received::Phase::handshake);
    EXPECT_EQ(packets[0].sequence, 1);
    return test::parseHandshakeResponse(packets[0].payload);
}

PeerOptions withGreetingMethod(std::string method) {
    PeerOptions options;
    options.greeting.method = std::move(method);
    return options;
}

TEST(HandshakeTest, NativeAuthenticationSendsTheResponseAndNothingAfterIt) {
    ClientLines lines;
    Peer peer;
    auto [connection, error] = Connection::open(peer.config());
    ASSERT_FALSE(error) << error.text;
    auto fields = handshakeOf(peer);
    ASSERT_TRUE(fields.valid);
    // The base flags 0xaa281, plus 0x4, which follows the greeting (see the long-flag test), and
    // 0x8, which goes with a non-empty database (see the empty-database test). The native response
    // is 20 bytes.
    EXPECT_EQ(fields.capabilities, 0xaa281u | 0x4 | 0x8);
    EXPECT_EQ(fields.user, "zekfat");
    EXPECT_EQ(fields.authResponse.size(), 20u);
    EXPECT_EQ(fields.database, "zek_fat");
    EXPECT_EQ(fields.method, "mysql_native_password");
    // Destroying the connection without close() drops the socket without a quit, so the peer's
    // session ends with no commands.
    connection.reset();  // no quit: only close() sends one
    ASSERT_TRUE(peer.waitForEnded(1));
    EXPECT_TRUE(peer.commands().empty());
    EXPECT_TRUE(lines.lines().empty());
}

TEST(HandshakeTest, MethodsThatAuthenticate) {
    struct Case {
        const char* name;
        PeerOptions options;
        std::size_t firstResponse;
        std::vector<std::size_t> authPacketSizes;  // what the client sent after the handshake response
    };
    auto full = withGreetingMethod("caching_sha2_password");
    full.passwordCached = false;
    auto switched = withGreetingMethod("caching_sha2_password");
    switched.switchTo = "mysql_native_password";
    auto switchedToSha2 = withGreetingMethod("mysql_native_password");
    switchedToSha2.switchTo = "caching_sha2_password";
    switchedToSha2.passwordCached = false;
    // firstResponse is the size of the auth data in the handshake response: 32 for caching_sha2,
    // 20 for native, 1 for sha256. Full authentication then sends 1 byte and 256 bytes, a switch
    // to native sends 20, and a switch to caching_sha2 with full authentication sends 32, 1 and
    // 256.
    const Case cases[] = {
        {"caching_sha2 fast path", withGreetingMethod("caching_sha2_password"), 32, {}},
        {"caching_sha2 full authentication", full, 32, {1, 256}},
        {"sha256_password", withGreetingMethod("sha256_password"), 1, {256}},
        {"switch to native", switched, 32, {20}},
        {"switch to caching_sha2, full", switchedToSha2, 20, {32, 1, 256}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClientLines lines;
        Peer peer(c.options);
        auto [connection, error] = Connection::open(peer.config());
        ASSERT_FALSE(error) << error.text;
        EXPECT_EQ(handshakeOf(peer).authResponse.size(), c.firstResponse);
        std::vector<std::size_t> sizes;
        for (const auto& packet : authPackets(peer)) sizes.push_back(packet.payload.size());
        EXPECT_EQ(sizes, c.authPacketSizes);
        EXPECT_TRUE(lines.lines().empty());
    }
}

// A peer may send what follows without waiting for the client's packet: those bytes stay
// unread while the client writes, and are read in their turn.
TEST(HandshakeTest, RepliesSentAheadOfTheClientsPacketsAreReadInTheirTurn) {
    // A switch request: 0xFE, the method name with its terminating zero, 20 bytes of data and a
    // final zero. The explicit length of 23 keeps the embedded zero, which a plain C string would
    // cut off.
    const std::string switchRequest = std::string("\xFE" "mysql_native_password\0", 23) + "ABCDEFGHIJKLMNOPQRST" + '\0';
    struct Case {
        const char* name;
        std::string afterGreeting;
        std::vector<std::size_t> authPacketSizes;
    };
    // In the second case the switch request goes at 2, the client answers at 3 with 20 bytes, and
    // the OK goes at 4; all of these bytes were sent right after the greeting.
    const Case cases[] = {
        {"OK with the greeting", test::frame(test::okPacket(), 2), {}},
        {"switch request and OK with the greeting",
         test::frame(switchRequest, 2) + test::frame(test::okPacket(), 4), {20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PeerOptions options;
        options.afterGreeting = c.afterGreeting;
        // The script only takes in the client's packets, one per expected auth packet; count is
        // captured by value so the lambda does not depend on the loop variable.
        options.authScript = [count = c.authPacketSizes.size()](Exchange& e) {
            for (std::size_t i = 0; i < count; ++i) e.receive();
            return true;  // the replies have gone out with the greeting
        };
        Peer peer(options);
        auto [connection, error] = Connection::open(peer.config());
        ASSERT_FALSE(error) << error.text;
        // The client went on without waiting for the peer to take its packets.
        ASSERT_TRUE(peer.waitForPackets(1 + c.authPacketSizes.size()));
        EXPECT_TRUE(handshakeOf(peer).valid);
        std::vector<std::size_t> sizes;
        for (const auto& packet : authPackets(peer)) sizes.push_back(packet.payload.size());
        EXPECT_EQ(sizes, c.authPacketSizes);
        // A successful ping shows that no byte of the early replies was left buffered.
        EXPECT_FALSE(connection->ping()) << "nothing of the replies is left over";
    }
}

// The exchange alternates sequences: the response at 1, the peer's full-authentication answer at
// 2, the client's byte 2 at 3, the peer's key at 4 and the client's encrypted password at 5.
TEST(HandshakeTest, FullAuthenticationAsksForTheKeyWithTheByteTwo) {
    auto options = withGreetingMethod("caching_sha2_password");
    options.passwordCached = false;
    Peer peer(options);
    auto [connection, error] = Connection::open(peer.config());
    ASSERT_FALSE(error) << error.text;
    auto packets = authPackets(peer);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].payload, "\x02");
    EXPECT_EQ(packets[0].sequence, 3);
    EXPECT_EQ(packets[1].sequence, 5);
}

// The greeting names a method the client will not use. It answers with a 20-byte native response
// instead and logs why: two lines for the unknown method, one for clear text.
TEST(HandshakeTest, GreetingMethodRefusedOrUnknownFallsBackToNative) {
    struct Case {
        const char* method;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"auth_gssapi_client",
         {"unknown auth plugin:auth_gssapi_client",
          "could not use requested auth plugin 'auth_gssapi_client': this authentication plugin is not supported"}},
        {"mysql_clear_password",
         {"could not use requested auth plugin 'mysql_clear_password': this user requires clear text authentication. "
          "If you still want to use it, please add 'allowCleartextPasswords=1' to your DSN"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        ClientLines lines;
        Peer peer(withGreetingMethod(c.method));
        auto [connection, error] = Connection::open(peer.config());
        ASSERT_FALSE(error) << error.text;
        auto fields = handshakeOf(peer);
        EXPECT_EQ(fields.method, "mysql_native_password");
        EXPECT_EQ(fields.authResponse.size(), 20u);
        EXPECT_EQ(lines.messages(), c.lines);
    }
}

TEST(HandshakeTest, EmptyPasswordAndEmptyDatabase) {
    struct Case {
        const char* method;
        std::string response;
    };
    const Case cases[] = {
        {"mysql_native_password", ""}, {"caching_sha2_password", ""}, {"sha256_password", std::string(1, '\0')}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        auto options = withGreetingMethod(c.method);
        options.password = "";
        options.database = "";
        Peer peer(options);
        auto [connection, error] = Connection::open(peer.config());
        ASSERT_FALSE(error) << error.text;
        auto fields = handshakeOf(peer);
        ASSERT_TRUE(fields.valid);
        EXPECT_EQ(fields.authResponse, c.response);
        // With an empty database the 0x8 flag is left out of the response.
        EXPECT_EQ(fields.capabilities & 0x8, 0u);
        EXPECT_EQ(fields.database, "");
    }
}

TEST(HandshakeTest, GreetingWithoutLongFlagGivesResponseWithoutIt) {
    PeerOptions options;
    // Clearing 0x4 in the greeting clears it in the response, which leaves the base flags plus
    // 0x8.
    options.greeting.capabilities &= ~0x4u;
    Peer peer(options);
    auto [connection, error] = Connection::open(peer.config());
    ASSERT_FALSE(error) << error.text;
    EXPECT_EQ(handshakeOf(peer).capabilities, 0xaa281u | 0x8);
}

// Failures of the attempt: the error, the console lines, and that the client sent nothing
// beyond what the case allows.
struct FailureCase {
    // kind defaults to other and clientPassword to "secret"; only the wrong-password case sets
    // another password.
    const char* name;
    PeerOptions options;
    std::string error;
    std::vector<std::string> lines;
    ErrorKind kind = ErrorKind::other;
    std::string clientPassword = "secret";
};

// Builds options whose auth exchange is driven entirely by the given script.
PeerOptions scripted(test::AuthScript script) {
    PeerOptions options;
    options.authScript = std::move(script);
    return options;
}

std::vector<FailureCase> failureCases() {
    std::vector<FailureCase> cases;
    // Each case changes one thing from the default options.
    auto clear = PeerOptions{};
    clear.switchTo = "mysql_clear_password";
    cases.push_back({"switch to clear password", clear,
                     "this user requires clear text authentication. If you still want to use it, please add "
                     "'allowCleartextPasswords=1' to your DSN",
                     {}});
    auto old = PeerOptions{};
    // The old-style switch request of a single byte.
    old.oldSwitch = true;
    cases.push_back({"old one-byte switch", old,
                     "this user requires old password authentication. If you still want to use it, please add "
                     "'allowOldPasswords=1' to your DSN. See also https://mariadb.com/kb/en/old_passwords/",
                     {}});
    auto unknown = PeerOptions{};
    unknown.switchTo = "dialog";
    cases.push_back({"switch to unknown", unknown, "this authentication plugin is not supported",
                     {"unknown auth plugin:dialog"}});
    cases.push_back({"wrong password", PeerOptions{},
                     "Error 1045 (28000): Access denied for user 'zekfat'@'localhost' (using password: YES)", {},
                     ErrorKind::server, "wrong"});
    auto v9 = PeerOptions{};
    // Protocol version 9 is refused, with no packet sent in reply.
    v9.greeting.protocolVersion = 9;
    cases.push_back({"protocol 9", v9, "unsupported protocol version 9. Version 10 or higher is required", {}});
    auto no41 = PeerOptions{};
    no41.greeting.capabilities &= ~0x200u;
    cases.push_back({"no protocol 41", no41, "MySQL server does not support required protocol 41+", {}});
    auto shortGreeting = PeerOptions{};
    // Cuts the greeting to its first 32 bytes, which per the case name ends it right after the
    // lower capability flags.
    shortGreeting.rawGreeting = test::greetingPacket({}).substr(0, 32);
    cases.push_back({"greeting ends after the lower flags", shortGreeting, "malformed packet: the greeting is too short", {}});
    auto errGreeting = PeerOptions{};
    // An error packet in place of the greeting gives a server error; its empty SQL state leaves
    // the parentheses out of the text.
    errGreeting.rawGreeting = test::errPacket(1040, "", "Too many connections");
    cases.push_back({"error in place of greeting", errGreeting, "Error 1040: Too many connections", {}, ErrorKind::server});
    // A second switch request, after one has already been answered, is malformed.
    cases.push_back({"second switch", scripted([](Exchange& e) {
                         e.send(std::string("\xFEmysql_native_password\0", 23) + "01234567890123456789" + '\0');
                         e.receive();
                         e.send(std::string("\xFEmysql_native_password\0", 23) + "01234567890123456789" + '\0');
                         return false;
                     }),
                     "malformed packet", {}});
    cases.push_back({"switch name without zero", scripted([](Exchange& e) {
                         // Without the explicit length, the C string ends at the name and lacks
                         // the zero that should terminate it.
                         e.send("\xFEmysql_native_password");
                         return false;
                     }),
                     "malformed packet", {}});
    cases.push_back({"switch with short data", scripted([](Exchange& e) {
                         // Only 10 bytes of data follow the name, where 20 are required.
                         e.send(std::string("\xFEmysql_native_password\0", 23) + "0123456789");
                         return false;
                     }),
                     "malformed packet: the switch request carries fewer than 20 bytes of data", {}});
    cases.push_back({"unnamed first byte", scripted([](Exchange& e) {
                         e.send("\x05");
                         return false;
                     }),
                     "malformed packet", {}});
    // Data that begins with 0x01 is further data, but the native method expects none.
    cases.push_back({"further data for native", scripted([](Exchange& e) {
                         e.send("\x01\x03");
                         return false;
                     }),
                     "malformed packet", {}});
    // The peer hangs up right after the response. The client gets "invalid connection" and an
    // "unexpected EOF" line, unlike the end of stream before the greeting, which gives
    // badConnection.
    cases.push_back({"reply closed after the response", scripted([](Exchange&) { return false; }),
                     "invalid connection", {"unexpected EOF"}});
    return cases;
}

// Every failure leaves no connection, and the peer must see the socket closed without any command
// having arrived.
TEST(HandshakeTest, FailuresEndTheAttempt) {
    for (const auto& c : failureCases()) {
        SCOPED_TRACE(c.name);
        ClientLines lines;
        Peer peer(c.options);
        auto config = peer.config();
        config.password = c.clientPassword;
        auto [connection, error] = Connection::open(config);
        EXPECT_FALSE(connection);
        EXPECT_EQ(error.text, c.error);
        EXPECT_EQ(error.kind, c.kind);
        EXPECT_EQ(lines.messages(), c.lines);
        ASSERT_TRUE(peer.waitForEnded(1)) << "the client closed the socket";
        EXPECT_TRUE(peer.commands().empty());
    }
}

TEST(HandshakeTest, MethodExchangeFailures) {
    struct Case {
        const char* name;
        const char* method;
        std::string reply;  // the server's answer after the first response (or the byte 2)
        bool full;
        const char* error;
    };
    const Case cases[] = {
        {"caching_sha2 key reply without 0x01", "caching_sha2_password", "\x02key", true,
         "unexpect resp from server for caching_sha2_password perform full authentication"},
        {"caching_sha2 key reply without PEM", "caching_sha2_password", "\x01garbage", true,
         "No Pem data found, data: garbage"},
        {"caching_sha2 other further data", "caching_sha2_password", "\x01\x07", false, "malformed packet"},
        {"sha256 without PEM", "sha256_password", "\x01garbage", false, "no Pem data found, data: garbage"},
        {"sha256 padding where none belongs", "sha256_password",
         "\x01-----BEGIN PUBLIC KEY-----\nQUJD=\n-----END PUBLIC KEY-----\n", false,
         "no Pem data found, data: -----BEGIN PUBLIC KEY-----\nQUJD=\n-----END PUBLIC KEY-----\n"},
        {"sha256 key that is no key", "sha256_password",
         "\x01-----BEGIN PUBLIC KEY-----\nTWFu\n-----END PUBLIC KEY-----\n", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto options = withGreetingMethod(c.method);
        // Full cases first answer 0x01 0x04 and wait for the client's byte 2; every case then
        // sends its reply and waits for one more packet. A key reply must start with 0x01 and
        // carry PEM data, and the texts differ in the capital N between the two methods.
        options.authScript = [&c](Exchange& e) {
            if (c.full) {
                e.send("\x01\x04");
                e.receive();
            }
            e.send(c.reply);
            e.receive();
            return false;
        };
        Peer peer(options);
        auto [connection, error] = Connection::open(peer.config());
        EXPECT_FALSE(connection);
        // The last case leaves the text unchecked and only requires that the key reader failed.
        if (c.error) {
            EXPECT_EQ(error.text, c.error);
        } else {
            EXPECT_TRUE(error) << "the key reader's error";
        }
    }
}

TEST(HandshakeTest, ServerClosingBeforeGreetingIsTheBadConnectionError) {
    ClientLines lines;
    PeerOptions options;
    // Only the first connection is closed before its greeting. That end of stream is a
    // badConnection error with an "unexpected EOF" line, and the next open succeeds.
    options.closeBeforeGreeting = 1;
    Peer peer(options);
    auto [connection, error] = Connection::open(peer.config());
    EXPECT_EQ(error.kind, ErrorKind::badConnection);
    EXPECT_EQ(error.text, "driver: bad connection");
    ASSERT_EQ(lines.messages().size(), 1u);
    EXPECT_EQ(lines.messages()[0], "unexpected EOF");

    auto second = Connection::open(peer.config());
    EXPECT_FALSE(second.error) << "the next attempt gets its greeting";
}

TEST(HandshakeTest, RefusedTcpConnectionIsTheDialError) {
    // held stays in scope until the end of the test; nothing listens on the port, so the connect
    // is refused.
    auto held = platform::reserveLoopbackPort();
    ASSERT_FALSE(held.error) << held.error.text;
    const std::uint16_t port = held.value.port();
    Config config{"zekfat", "secret", "127.0.0.1", port, "zek_fat"};
    auto [connection, error] = Connection::open(config);
    // The text must start with "dial tcp host:port: "; the system's reason after it is left
    // unchecked.
    EXPECT_EQ(error.text.rfind("dial tcp 127.0.0.1:" + std::to_string(port) + ": ", 0), 0u) << error.text;
    EXPECT_EQ(error.kind, ErrorKind::other);
}

}  // namespace
}  // namespace reqlog::mysql
