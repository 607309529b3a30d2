/*
 * A scripted server for tests on a loopback port. The constructor starts an acceptor thread; each
 * accepted connection gets a Link and a thread of its own. That thread sends the greeting, reads
 * the handshake response and runs the authentication script or default, then answers commands
 * through the handler or answerByDefault until a read fails or the exchange is closed. Every
 * packet received is appended to the shared log under one mutex and announced on a condition
 * variable, and the test-side queries and waits read from there. The destructor sets stopping,
 * wakes the acceptor with a connection of its own, shuts the open sockets and joins every thread.
 */
#include "support/peer.h"

#include "support/peer_auth.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "crypto/rsa_keypair.h"
#include "platform/socket.h"

namespace reqlog::test {

// What one connection keeps between packets; index is its place in the accept order, starting at
// 0.
struct Exchange::Link {
    platform::Socket socket;
    int index = 0;
    std::string pending;  // bytes received but not yet taken as a packet
    struct Prepared {
        std::uint16_t params = 0;
        bool returning = false;
    };
    // Prepared statements by id, with the placeholder count and whether the SQL has RETURNING; ids
    // start at 1 and count up per link.
    std::map<std::uint32_t, Prepared> statements;
    std::uint32_t nextStatement = 1;
};

// State shared by the acceptor, the serving threads and the test; lock guards the log, handler,
// counters, stopping flag, the thread and link lists, and the key.
struct Peer::Shared {
    PeerOptions options;
    platform::Listener listener;
    std::thread acceptor;

    mutable std::mutex lock;
    std::condition_variable changed;
    std::vector<Received> log;
    // A copy of options.handler that setHandler can replace while connections are being served.
    Handler handler;
    // accepted numbers the links as they arrive; ended counts serving threads that have closed
    // their socket.
    int accepted = 0;
    int ended = 0;
    bool stopping = false;
    // One thread per accepted connection, and the connections they serve; each thread closes
    // its socket under the lock when it ends, and ~Peer joins them all.
    std::vector<std::thread> servers;
    std::vector<std::unique_ptr<Exchange::Link>> links;
    std::optional<crypto::RsaKeyPair> key;
    std::string pem;
};

namespace {

using Phase = Received::Phase;

// Writes until everything is out; an error or a zero-byte write ends the loop silently, leaving
// the rest unsent.
void writeAll(platform::Socket& socket, std::string_view bytes) {
    while (!bytes.empty()) {
        auto result = platform::writeSome(socket, bytes);
        if (result.error || result.bytes == 0) return;
        bytes.remove_prefix(result.bytes);
    }
}

// The next packet of the client, or nothing when it closed or the read failed.
std::optional<Received> readPacket(Exchange::Link& link, Phase phase) {
    for (;;) {
        if (link.pending.size() >= 4) {
            // The header's first three bytes, low first, give the payload length; byte 3 is the
            // sequence number.
            std::size_t length = static_cast<std::uint8_t>(link.pending[0]) |
                                 static_cast<std::uint8_t>(link.pending[1]) << 8 |
                                 static_cast<std::uint8_t>(link.pending[2]) << 16;
            // Only a whole packet is taken, and anything after it stays pending for the next call,
            // so packets the client sent together are split correctly: 9 pending bytes starting 05
            // 00 00 make exactly one packet.
            if (link.pending.size() >= 4 + length) {
                Received packet{link.index, phase, static_cast<std::uint8_t>(link.pending[3]),
                                link.pending.substr(4, length)};
                link.pending.erase(0, 4 + length);
                return packet;
            }
        }
        char chunk[65536];
        auto got = platform::readSome(link.socket, chunk);
        // A zero-byte read means the client closed.
        if (got.error || got.bytes == 0) return std::nullopt;
        link.pending.append(chunk, got.bytes);
    }
}

std::string base64(std::string_view bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) group |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) group |= static_cast<std::uint8_t>(bytes[i + 2]);
        out += digits[group >> 18 & 63];
        out += digits[group >> 12 & 63];
        // A last group of one byte gives two characters and "==", and a group of two bytes gives
        // three characters and "=".
        out += i + 1 < bytes.size() ? digits[group >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? digits[group & 63] : '=';
    }
    return out;
}

// The statement id that follows the command byte.
std::uint32_t statementIdOf(std::string_view payload) {
    std::uint32_t id = 0;
    // Bytes 1 to 4, low first; a shorter payload contributes only the bytes it has.
    for (std::size_t i = std::min<std::size_t>(payload.size(), 5); i-- > 1;) id = id << 8 | static_cast<std::uint8_t>(payload[i]);
    return id;
}

}  // namespace

// The first reply takes the sequence after the client's packet; the cast wraps 255 to 0.
Exchange::Exchange(Peer& peer, Link& link, Received packet)
    : peer_(peer), link_(link), packet_(std::move(packet)), next_(static_cast<std::uint8_t>(packet_.sequence + 1)) {}

std::uint8_t Exchange::command() const {
    return packet_.payload.empty() ? 0 : static_cast<std::uint8_t>(packet_.payload[0]);
}

void Exchange::send(std::string_view payload) { sendAt(next_, payload); }

void Exchange::sendAt(std::uint8_t sequence, std::string_view payload) {
    writeAll(link_.socket, frame(payload, sequence));
    // Later send calls continue from here, so after sendAt restarts the numbering, the rest
    // follows on.
    next_ = static_cast<std::uint8_t>(sequence + 1);
}

void Exchange::sendRaw(std::string_view bytes) { writeAll(link_.socket, bytes); }

void Exchange::ok(std::uint64_t affectedRows, std::uint64_t lastInsertId, std::uint16_t status) {
    send(okPacket(affectedRows, lastInsertId, status));
}

void Exchange::error(std::uint16_t code, std::string_view sqlState, std::string_view message) {
    send(errPacket(code, sqlState, message));
}

void Exchange::textResult(const std::vector<std::string>& columns,
                          const std::vector<std::vector<std::optional<std::string>>>& rows, std::uint16_t status) {
    // The whole result set is built in one buffer and written at once, each frame numbered after
    // the previous one: count, definitions, EOF, rows, EOF.
    std::string out = frame(columnCountPacket(columns.size()), next_++);
    for (const auto& name : columns) out += frame(columnDefinition(name, 0xFD), next_++);
    out += frame(eofPacket(), next_++);
    for (const auto& row : rows) {
        std::string payload;
        for (const auto& value : row) payload += value ? lenencString(*value) : std::string("\xFB");
        out += frame(payload, next_++);
    }
    out += frame(eofPacket(status), next_++);
    sendRaw(out);
}

std::optional<std::string> Exchange::receive() {
    // A further packet read within the same exchange keeps the exchange's phase, and reply
    // numbering follows its sequence.
    auto packet = readPacket(link_, packet_.phase);
    if (!packet) return std::nullopt;
    next_ = static_cast<std::uint8_t>(packet->sequence + 1);
    auto& shared = *peer_.shared_;
    {
        std::lock_guard guard(shared.lock);
        shared.log.push_back(*packet);
    }
    shared.changed.notify_all();
    return packet->payload;
}

void Exchange::answerByDefault() {
    const auto& payload = packet_.payload;
    const auto& options = peer_.options();
    switch (command()) {
    case 0x03:
        // Only this exact text gets a row with the greeting's server version; any other query is
        // answered with a plain OK.
        if (payload.substr(1) == "SELECT VERSION()") {
            textResult({"VERSION()"}, {{options.greeting.serverVersion}});
        } else {
            ok();
        }
        return;
    case 0x0E: ok(); return;
    case 0x16: {
        auto sql = std::string_view(payload).substr(1);
        // Placeholders are counted as '?' characters in the SQL text.
        auto params = static_cast<std::uint16_t>(std::count(sql.begin(), sql.end(), '?'));
        bool returning = sql.find("RETURNING") != std::string_view::npos;
        auto id = link_.nextStatement++;
        link_.statements[id] = {params, returning};
        // The reply announces the RETURNING column only when prepareReportsReturning is set, but
        // the statement is recorded as returning either way, so the execute sends ids regardless.
        std::uint16_t columns = returning && options.prepareReportsReturning ? 1 : 0;
        std::string out = frame(prepareOk(id, columns, params), next_++);
        for (int i = 0; i < params; ++i) out += frame(parameterDefinition(), next_++);
        // The parameter definitions are followed by an EOF only when there are any.
        if (params > 0) out += frame(eofPacket(), next_++);
        if (columns > 0) {
            out += frame(columnDefinition("id", 0x08, 0x4223), next_++);
            out += frame(eofPacket(), next_++);
        }
        sendRaw(out);
        return;
    }
    case 0x17: {
        auto found = link_.statements.find(statementIdOf(payload));
        if (found == link_.statements.end()) {
            error(1243, "HY000", "Unknown prepared statement handler given to mysqld_stmt_execute");
            return;
        }
        // Rows are placeholders divided by five: five placeholders give one row, three give none.
        const std::uint64_t rows = found->second.params / 5;
        if (!found->second.returning) {
            ok(rows, static_cast<std::uint64_t>(options.lastInsertId));
            return;
        }
        std::string out = frame(columnCountPacket(1), next_++);
        out += frame(columnDefinition("id", 0x08, 0x4223), next_++);
        out += frame(eofPacket(), next_++);
        // Ids count up from lastInsertId, one binary row each.
        for (std::uint64_t i = 0; i < rows; ++i) out += frame(binaryIntRow(options.lastInsertId + static_cast<std::int64_t>(i)), next_++);
        out += frame(eofPacket(), next_++);
        sendRaw(out);
        return;
    }
    // Long data gets no reply.
    case 0x18: return;
    // Closing a statement forgets its id and sends no reply.
    case 0x19: link_.statements.erase(statementIdOf(payload)); return;
    case 0x01: close(); return;
    default: error(1047, "08S01", "Unknown command"); return;
    }
}

namespace {

void logPacket(Peer::Shared& shared, const Received& packet) {
    {
        std::lock_guard guard(shared.lock);
        shared.log.push_back(packet);
    }
    shared.changed.notify_all();
}

// Runs `step` unless the peer is stopping; false when it was not run.
template <class Step>
bool whileRunning(Peer::Shared& shared, Step&& step) {
    {
        std::lock_guard guard(shared.lock);
        if (shared.stopping) return false;
    }
    // The step runs without the lock, since steps take the lock themselves and one thread cannot
    // lock the mutex twice.
    step();
    return true;
}

void serveCommands(Peer& peer, Peer::Shared& shared, Exchange::Link& link) {
    for (;;) {
        auto packet = readPacket(link, Phase::command);
        if (!packet) return;
        // The packet is logged before anyone answers, so it shows in the log even when the handler
        // closes the connection.
        logPacket(shared, *packet);
        bool closed = false;
        bool ran = whileRunning(shared, [&] {
            Handler handler;
            {
                std::lock_guard guard(shared.lock);
                // The handler is copied under the lock and called without it, so setHandler can
                // change it meanwhile without affecting this call.
                handler = shared.handler;
            }
            Exchange exchange(peer, link, *packet);
            // A handler returns false to leave the packet to the default answer.
            if (!handler || !handler(exchange)) exchange.answerByDefault();
            closed = exchange.closed();
        });
        // Serving stops when the peer is stopping or the exchange was closed.
        if (!ran || closed) return;
    }
}

void serve(Peer& peer, Peer::Shared& shared, Exchange::Link& link) {
    // Connections below closeBeforeGreeting end at once, and the thread wrapper closes the socket,
    // so the client sees the close before any greeting.
    if (link.index < shared.options.closeBeforeGreeting) return;
    const auto& options = shared.options;
    // rawGreeting replaces the built greeting, and afterGreeting goes out in the same write right
    // behind it.
    auto greeting = options.rawGreeting.empty() ? greetingPacket(options.greeting) : options.rawGreeting;
    writeAll(link.socket, frame(greeting, 0) + options.afterGreeting);
    auto response = readPacket(link, Phase::handshake);
    if (!response) return;
    logPacket(shared, *response);
    bool proceed = false;
    // The logged copy keeps the handshake phase, but the copy handed to the script is in the auth
    // phase, so packets the script reads are logged as auth.
    Received asAuth = *response;
    asAuth.phase = Phase::auth;  // what the script receives belongs to the authentication
    bool ran = whileRunning(shared, [&] {
        Exchange exchange(peer, link, asAuth);
        proceed = options.authScript ? options.authScript(exchange) : authenticateByDefault(exchange);
    });
    if (ran && proceed) serveCommands(peer, shared, link);
}

}  // namespace

Peer::Peer(PeerOptions options) : shared_(std::make_unique<Shared>()) {
    shared_->options = std::move(options);
    shared_->handler = shared_->options.handler;
    auto [listener, error] = platform::listenLoopback();
    // Without a listener the peer records a failure and starts no acceptor, so the destructor
    // skips the wake and join.
    if (error) {
        ADD_FAILURE() << error.text;
        return;
    }
    shared_->listener = std::move(listener);
    shared_->acceptor = std::thread([this, shared = shared_.get()] {
        for (;;) {
            auto [socket, error] = platform::accept(shared->listener);
            // The lock is taken only after accept returns; the stopping check makes the
            // destructor's wake connection end the loop instead of being served.
            std::lock_guard guard(shared->lock);
            if (error || shared->stopping) return;
            auto* link = shared->links.emplace_back(std::make_unique<Exchange::Link>()).get();
            link->socket = std::move(socket);
            // Links are numbered from 0 in accept order, the index that commandNames filters by.
            link->index = shared->accepted++;
            shared->servers.emplace_back([this, shared, link] {
                serve(*this, *shared, *link);
                {
                    // The socket is closed and ended is counted under the lock, so the destructor
                    // never shuts a socket that is already closed, and waitForEnded sees the new
                    // count when notified.
                    std::lock_guard done(shared->lock);
                    (void)platform::closeSocket(link->socket);
                    ++shared->ended;
                }
                shared->changed.notify_all();
            });
        }
    });
}

// Setting stopping first means the acceptor quits on its next connection and each serving thread
// stops before its next step.
Peer::~Peer() {
    {
        std::lock_guard guard(shared_->lock);
        shared_->stopping = true;
    }
    if (shared_->acceptor.joinable()) {
        // The acceptor waits in accept(): a connection of our own wakes it.
        auto wake = platform::dialTcp("127.0.0.1", port());
        // The wake connection stays open until the acceptor has ended.
        shared_->acceptor.join();
    }
    // The acceptor has ended, so the lists are complete. A thread still serving a connection
    // may wait in a read: ending the connection wakes it.
    {
        std::lock_guard guard(shared_->lock);
        for (const auto& link : shared_->links) {
            // Shutting down rather than closing wakes a blocked read, while the serving thread
            // still does the close itself.
            if (link->socket.isOpen()) platform::shutdownSocket(link->socket);
        }
    }
    for (auto& server : shared_->servers) server.join();
}

std::uint16_t Peer::port() const { return shared_->listener.port(); }

mysql::Config Peer::config() const {
    const auto& options = shared_->options;
    // The client configuration points at this peer's loopback port, with the options' user,
    // password and database.
    return {options.user, options.password, "127.0.0.1", port(), options.database};
}

const PeerOptions& Peer::options() const { return shared_->options; }

void Peer::setHandler(Handler handler) {
    std::lock_guard guard(shared_->lock);
    shared_->handler = std::move(handler);
}

std::vector<Received> Peer::received() const {
    std::lock_guard guard(shared_->lock);
    return shared_->log;
}

std::vector<Received> Peer::commands() const {
    std::lock_guard guard(shared_->lock);
    std::vector<Received> out;
    for (const auto& packet : shared_->log) {
        if (packet.phase == Received::Phase::command) out.push_back(packet);
    }
    return out;
}

int Peer::accepted() const {
    std::lock_guard guard(shared_->lock);
    return shared_->accepted;
}

int Peer::ended() const {
    std::lock_guard guard(shared_->lock);
    return shared_->ended;
}

bool Peer::waitForPackets(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock guard(shared_->lock);
    // Returns false when the timeout passes first; the count covers packets of every phase, not
    // only commands.
    return shared_->changed.wait_for(guard, timeout, [&] { return shared_->log.size() >= count; });
}

bool Peer::waitForEnded(int count, std::chrono::milliseconds timeout) {
    std::unique_lock guard(shared_->lock);
    return shared_->changed.wait_for(guard, timeout, [&] { return shared_->ended >= count; });
}

std::string Peer::publicKeyPem() {
    std::lock_guard guard(shared_->lock);
    // The key pair is made on first use, under the lock, and kept, so later calls return the same
    // PEM.
    if (!shared_->key) {
        auto [pair, error] = crypto::generateRsaKeyPair(2048);
        if (error) {
            ADD_FAILURE() << error.text;
            return {};
        }
        auto body = base64(pair.publicKeyInfo);
        std::string pem = "-----BEGIN PUBLIC KEY-----\n";
        // The base64 body is split into lines of 64 characters.
        for (std::size_t i = 0; i < body.size(); i += 64) pem += body.substr(i, 64) + "\n";
        shared_->pem = pem + "-----END PUBLIC KEY-----\n";
        shared_->key = std::move(pair);
    }
    return shared_->pem;
}

std::optional<std::string> Peer::decrypt(std::string_view cipher) {
    std::lock_guard guard(shared_->lock);
    // The result is empty when no key has been made by publicKeyPem yet, or when decryption fails.
    if (!shared_->key) return std::nullopt;
    auto [plain, error] = crypto::rsaOaepDecrypt(*shared_->key, cipher);
    if (error) return std::nullopt;
    return plain;
}

}  // namespace reqlog::test
