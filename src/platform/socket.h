#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "base/error.h"

namespace reqlog::platform {

// A connected TCP socket. Move-only; closes when destroyed.
// It remembers its two ends, "LOCAL->REMOTE" as address:port, for the texts of later errors.
class Socket {
public:
    Socket() = default;
    explicit Socket(std::intptr_t handle) : handle_(handle) {}
    Socket(std::intptr_t handle, std::string endpoints)
        : handle_(handle), endpoints_(std::move(endpoints)) {}
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket();

    bool isOpen() const { return handle_ != invalid; }
    std::intptr_t handle() const { return handle_; }
    const std::string& endpoints() const { return endpoints_; }

    // Gives the handle up to the caller, who then owns it; the socket is left closed.
    std::intptr_t release() {
        endpoints_.clear();
        return std::exchange(handle_, invalid);
    }

    static constexpr std::intptr_t invalid = -1;

private:
    std::intptr_t handle_ = invalid;  // a file descriptor on POSIX, a SOCKET on Windows
    std::string endpoints_;
};

// Opens a TCP connection to host:port with TCP_NODELAY and keep-alive (first probe after 15 s,
// then every 15 s). A host that is an address is used as it is; a name is looked up and its
// addresses are tried in order. No time limit of our own. Fails with
// "dial tcp HOST:PORT: connect: <system text>" ("connectex" on Windows; the error of the last
// address tried) or "dial tcp HOST:PORT: lookup HOST: <text>"; an IPv6 HOST is in brackets.
[[nodiscard]] Result<Socket> dialTcp(const std::string& host, std::uint16_t port);

struct IoResult {
    std::size_t bytes = 0;  // bytes moved before the error, if any
    Error error;
};

// Reads what is there, up to buffer.size() bytes, waiting for at least one.
// 0 bytes and no error: the peer closed the stream.
// Errors read "read tcp LOCAL->REMOTE: <system text>".
IoResult readSome(Socket& socket, std::span<char> buffer);

// Writes as much of `bytes` as the system takes in one call. A peer that has gone away gives
// an error, never a signal. Errors read "write tcp LOCAL->REMOTE: <system text>".
IoResult writeSome(Socket& socket, std::span<const char> bytes);

// Closes the socket now, also when the close fails; that error, "close tcp LOCAL->REMOTE: <text>",
// is returned. A socket that is not open closes without error.
[[nodiscard]] Error closeSocket(Socket& socket);

// Ends both directions of a connection that another thread may be using: a read that waits,
// and every read and write after it, ends at once (at the end of the stream or with an error).
// The socket stays open until it is closed.
void shutdownSocket(Socket& socket);

// A TCP socket bound on 127.0.0.1, for scripted peers in tests: listening, or only holding
// its port.
class Listener {
public:
    Listener() = default;
    Listener(Listener&&) noexcept = default;
    Listener& operator=(Listener&&) noexcept = default;

    std::uint16_t port() const { return port_; }
    Socket& socket() { return socket_; }

    Listener(Socket socket, std::uint16_t port) : socket_(std::move(socket)), port_(port) {}

private:
    Socket socket_;
    std::uint16_t port_ = 0;
};

// Listens on 127.0.0.1 at a port the system picks. Fails with "listen tcp 127.0.0.1: <text>".
[[nodiscard]] Result<Listener> listenLoopback();

// Holds a port on 127.0.0.1 that the system picks, without listening on it: while the result
// lives, a dial to the port is refused and the port goes to no one else. Fails as above.
[[nodiscard]] Result<Listener> reserveLoopbackPort();

// Waits for the next connection on the listener. Fails with "accept tcp 127.0.0.1:PORT: <text>".
[[nodiscard]] Result<Socket> accept(Listener& listener);

}  // namespace reqlog::platform
