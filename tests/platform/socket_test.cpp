/*
 * Tests the TCP socket layer over loopback: listening, dialing, accepting, reading, writing and
 * closing, and error texts naming the operation, tcp and the endpoints. connectPair yields a
 * connected client and server end; readExactly and writeAll loop over readSome and writeSome,
 * which may move fewer bytes than asked. The failure cases cover a refused dial, an IPv6 address
 * in the error text, and writing to or reading from a peer that has gone.
 */
#include "platform/socket.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/os_texts.h"

namespace reqlog::platform {
namespace {

using platform::test::osError;
using testing::StartsWith;

// A connected pair on loopback: the client as the system dials it, the server's end accepted.
struct Pair {
    Socket client;
    Socket server;
};

// Dialing before accept works in one thread because the system completes the connection into the
// listener's queue, from which accept then takes it.
Pair connectPair() {
    Result<Listener> listener = listenLoopback();
    EXPECT_FALSE(listener.error) << listener.error.text;
    Result<Socket> client = dialTcp("127.0.0.1", listener.value.port());
    EXPECT_FALSE(client.error) << client.error.text;
    Result<Socket> server = accept(listener.value);
    EXPECT_FALSE(server.error) << server.error.text;
    return {std::move(client.value), std::move(server.value)};
}

// Reads until size bytes have arrived, each time asking for no more than remains so nothing past
// size is taken; stops early at end of stream or on an error.
std::string readExactly(Socket& socket, std::size_t size) {
    std::string out;
    char buffer[64];
    while (out.size() < size) {
        IoResult got = readSome(socket, std::span<char>(buffer, std::min(sizeof buffer, size - out.size())));
        EXPECT_FALSE(got.error) << got.error.text;
        if (got.error || got.bytes == 0) break;
        out.append(buffer, got.bytes);
    }
    return out;
}

// writeSome may take only part of the bytes, so the rest is offered again until none is left; an
// error ends the helper through the assertion.
void writeAll(Socket& socket, std::string_view bytes) {
    while (!bytes.empty()) {
        IoResult put = writeSome(socket, bytes);
        ASSERT_FALSE(put.error) << put.error.text;
        bytes.remove_prefix(put.bytes);
    }
}

// The test expects a dial to the port reserveLoopbackPort returned to be refused while held stays
// in scope; the system call name in the text differs by platform.
TEST(SocketTest, DialingAClosedPortFailsWithTheDialError) {
    Result<Listener> held = reserveLoopbackPort();
    ASSERT_FALSE(held.error) << held.error.text;
    std::uint16_t port = held.value.port();
    Result<Socket> dialed = dialTcp("127.0.0.1", port);
    EXPECT_FALSE(dialed.value.isOpen());
    std::string context = "dial tcp 127.0.0.1:" + std::to_string(port) + ": ";
    context += platform::test::windowsBuild() ? "connectex" : "connect";
    EXPECT_THAT(dialed.error.text, osError(context, platform::test::connectionRefused));
}

// An IPv6 address goes in square brackets before the port, as in [::1]:port.
TEST(SocketTest, AnIpv6HostIsBracketedInTheDialError) {
    Result<Listener> held = reserveLoopbackPort();
    ASSERT_FALSE(held.error) << held.error.text;
    std::uint16_t port = held.value.port();
    // Whether ::1 refuses or is missing altogether, the address is shown the same way.
    EXPECT_THAT(dialTcp("::1", port).error.text, StartsWith("dial tcp [::1]:" + std::to_string(port) + ": "));
}

// 20 is the length of the ping text; a closed server end shows at the client as a read of zero
// bytes with no error.
TEST(SocketTest, BytesTravelBothWaysAndCloseIsSeenAsEndOfStream) {
    Pair pair = connectPair();
    writeAll(pair.client, "ping from the client");
    EXPECT_EQ(readExactly(pair.server, 20), "ping from the client");
    writeAll(pair.server, "pong");
    EXPECT_EQ(readExactly(pair.client, 4), "pong");

    // closeSocket returns an Error that is false on success, and the socket then no longer reports
    // itself open.
    EXPECT_FALSE(closeSocket(pair.server));
    EXPECT_FALSE(pair.server.isOpen());
    char buffer[8];
    IoResult end = readSome(pair.client, buffer);
    EXPECT_FALSE(end.error) << end.error.text;
    EXPECT_EQ(end.bytes, 0u);
    // Closing what is closed already is no error.
    EXPECT_FALSE(closeSocket(pair.server));
}

// Each end's text is two address:port pairs joined by an arrow, and the server's is the client's
// with the two sides swapped.
TEST(SocketTest, EachEndKnowsBothAddresses) {
    Pair pair = connectPair();
    const std::string& client = pair.client.endpoints();
    std::size_t arrow = client.find("->");
    ASSERT_NE(arrow, std::string::npos) << client;
    for (std::string_view end : {std::string_view(client).substr(0, arrow), std::string_view(client).substr(arrow + 2)}) {
        EXPECT_THAT(std::string(end), StartsWith("127.0.0.1:")) << client;
        EXPECT_GT(end.size(), std::string_view("127.0.0.1:").size()) << client;
        EXPECT_EQ(end.find_first_not_of("0123456789", 10), std::string_view::npos) << client;
    }
    EXPECT_EQ(pair.server.endpoints(), client.substr(arrow + 2) + "->" + client.substr(0, arrow));
}

TEST(SocketTest, WritingToAPeerThatHasGoneFailsWithoutASignal) {
    Pair pair = connectPair();
    std::string endpoints = pair.client.endpoints();
    // Replacing the server end with a default Socket stands for the peer going away.
    pair.server = Socket();
    // The first writes may still be taken; the peer's reset then turns them into an error.
    std::string chunk(64 * 1024, 'x');
    IoResult put;
    // Up to 1000 writes of 64 KiB, about 64 MB, far more than the buffers hold; the loop stops at
    // the first error.
    for (int i = 0; i < 1000 && !put.error; ++i) put = writeSome(pair.client, chunk);
    // Reaching this check at all shows no signal ended the process; the error names write, tcp and
    // the client's endpoints.
    EXPECT_THAT(put.error.text, StartsWith("write tcp " + endpoints + ": "));
}

TEST(SocketTest, AReadAfterTheResetFailsWithTheReadError) {
    Pair pair = connectPair();
    std::string endpoints = pair.client.endpoints();
    // Closing with unread data makes the server's end reset the connection.
    writeAll(pair.client, "unread");
    char buffer[8];
    pair.server = Socket();
    // The client reads after the server end was dropped while the client's bytes sat unread.
    IoResult got = readSome(pair.client, buffer);
    if (!got.error && platform::test::windowsBuild()) {
        GTEST_SKIP() << "Wine ends the stream here where Windows resets it: no read error to see";
    }
    EXPECT_EQ(got.bytes, 0u);
    // The failed read returns no bytes and a text of read, tcp and the endpoints.
    EXPECT_THAT(got.error.text, StartsWith("read tcp " + endpoints + ": "));
}

}  // namespace
}  // namespace reqlog::platform
