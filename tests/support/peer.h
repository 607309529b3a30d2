#pragma once

// A scripted MySQL server for tests: it listens on 127.0.0.1 at a port of the system's
// choosing and serves each accepted connection in a thread of its own, on Linux and under Wine.
//
// A connection goes through three phases:
//   1. the greeting, as PeerOptions::greeting describes it (or rawGreeting's bytes), unless
//      the connection is one of the first `closeBeforeGreeting`, which are closed at once;
//   2. the authentication: by default the peer checks the client's response by the method the
//      handshake response names (mysql_native_password, caching_sha2_password with its fast or
//      full path, sha256_password with a freshly generated RSA key), after an optional switch
//      request; `authScript` replaces all of that with a script of the test's own;
//   3. commands: each received packet goes to `handler`, which may answer it in any way; when
//      there is none, or it returns false, the default answer applies (see answerByDefault).
// Every packet received, in every phase and on every connection, is logged in order.
//
//   test::Peer peer;                                   // defaults: native, password "secret"
//   auto [connection, error] = mysql::Connection::open(peer.config());
//   ...
//   EXPECT_EQ(peer.commands()[0].payload, "\x03SELECT VERSION()");

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mysql/connection.h"
#include "support/packets.h"

namespace reqlog::test {

// One packet that the peer received.
struct Received {
    enum class Phase { handshake, auth, command };

    int connection = 0;  // index of the accepted connection, from 0
    Phase phase = Phase::command;
    std::uint8_t sequence = 0;
    std::string payload;
};

class Peer;

// A packet in the hands of a script or handler, with the means to answer it. Replies carry the
// sequence number after the received one unless a call says otherwise.
class Exchange {
public:
    const Received& packet() const { return packet_; }
    std::uint8_t command() const;  // the first byte of the payload, 0 when it is empty

    // Sends a payload with the next sequence number.
    void send(std::string_view payload);
    // Sends a payload with the given sequence number; the count goes on after it.
    void sendAt(std::uint8_t sequence, std::string_view payload);
    // Writes bytes as they are, in one write: headers are the caller's.
    void sendRaw(std::string_view bytes);

    void ok(std::uint64_t affectedRows = 0, std::uint64_t lastInsertId = 0, std::uint16_t status = 0x0002);
    void error(std::uint16_t code, std::string_view sqlState, std::string_view message);
    // A text result set: column definitions, EOF, one row per entry, EOF with `status`.
    void textResult(const std::vector<std::string>& columns,
                    const std::vector<std::vector<std::optional<std::string>>>& rows, std::uint16_t status = 0x0002);

    // Waits for the client's next packet and logs it; nothing when the client closed.
    std::optional<std::string> receive();

    // Closes the connection once the handler returns; nothing more is read from it.
    void close() { closed_ = true; }
    bool closed() const { return closed_; }

    // The default answer: OK to text commands; "SELECT VERSION()" answered with the version
    // text of the greeting; a prepare-OK with one parameter per '?' and their definitions
    // (and one column definition for a RETURNING statement when the options ask for it);
    // an execution answered with OK, affected rows = parameters / 5 and lastInsertId, or for a
    // RETURNING statement a result set of as many binary id rows from lastInsertId on; no
    // answer to COM_STMT_CLOSE and COM_STMT_SEND_LONG_DATA; COM_QUIT closes.
    void answerByDefault();

    Peer& peer() { return peer_; }

    // The peer's side of one connection; made by the peer only.
    struct Link;
    Exchange(Peer& peer, Link& link, Received packet);

private:
    Peer& peer_;
    Link& link_;
    Received packet_;
    std::uint8_t next_ = 0;
    bool closed_ = false;
};

// Answers a command packet; returns false to leave it to the default answer.
using Handler = std::function<bool(Exchange&)>;
// Runs the authentication after the handshake response (passed in); returns true to go on
// to the command phase, false to close the connection.
using AuthScript = std::function<bool(Exchange&)>;

struct PeerOptions {
    GreetingSpec greeting;
    std::string rawGreeting;      // when not empty, this payload is sent in place of the greeting
    std::string afterGreeting;    // framed bytes sent in the greeting's own write, as a pipelining peer would
    int closeBeforeGreeting = 0;  // the first N connections are closed before the greeting

    std::string user = "zekfat";
    std::string password = "secret";
    std::string database = "zek_fat";

    // When not empty, the handshake response is answered with a request to switch to this
    // method, with a new nonce; `oldSwitch` sends the old single byte 0xFE instead.
    std::string switchTo;
    bool oldSwitch = false;
    // caching_sha2_password: true when the account's password is in the server's cache
    // (fast path), false for the full authentication with the RSA key.
    bool passwordCached = true;
    AuthScript authScript;

    Handler handler;
    std::int64_t lastInsertId = 1;
    // Report the RETURNING column in the prepare-OK (MySQL's way) rather than only in the
    // execution's reply (MariaDB 10.11's way).
    bool prepareReportsReturning = false;
};

class Peer {
public:
    explicit Peer(PeerOptions options = {});
    // Stops accepting, ends the connections still open (their clients see the end of the
    // stream) and waits for every thread of the peer to end; no handler is called again.
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    std::uint16_t port() const;
    // The settings that reach this peer with the options' account.
    mysql::Config config() const;
    const PeerOptions& options() const;

    // Replaces the command handler; takes effect for the next packet.
    void setHandler(Handler handler);

    std::vector<Received> received() const;
    // Only the packets of the command phase.
    std::vector<Received> commands() const;
    int accepted() const;
    int ended() const;  // connections whose serving has ended

    // Waits until at least `count` packets have been received in all, or connections ended.
    bool waitForPackets(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool waitForEnded(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // The RSA key's PEM text, made on first use.
    std::string publicKeyPem();
    // Decrypts what the client sent under the key.
    std::optional<std::string> decrypt(std::string_view cipher);

    struct Shared;

private:
    friend class Exchange;
    std::unique_ptr<Shared> shared_;
};

}  // namespace reqlog::test
