#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/error.h"

namespace reqlog::platform {

// A connected TCP socket. Move-only; closes when destroyed.
class Socket {
public:
    Socket() = default;
    explicit Socket(std::intptr_t handle) : handle_(handle) {}
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket();

    bool isOpen() const { return handle_ != invalid; }
    std::intptr_t handle() const { return handle_; }

    static constexpr std::intptr_t invalid = -1;

private:
    std::intptr_t handle_ = invalid;  // a file descriptor on POSIX, a SOCKET on Windows
};

// Opens a TCP connection to host:port with TCP_NODELAY and keep-alive (first probe after 15 s,
// then every 15 s). A host that is an address is used as it is; no time limit of our own.
// Fails with "dial tcp HOST:PORT: connect: <system text>" ("connectex" on Windows).
[[nodiscard]] Result<Socket> dialTcp(const std::string& host, std::uint16_t port);

struct IoResult {
    std::size_t bytes = 0;  // bytes moved before the error, if any
    Error error;
};

// Reads what is there, up to buffer.size() bytes, waiting for at least one.
// 0 bytes and no error: the peer closed the stream. Errors read "read tcp ...: <system text>".
IoResult readSome(Socket& socket, std::span<char> buffer);

// Writes as much of `bytes` as the system takes in one call. Errors read "write tcp ...: <text>".
IoResult writeSome(Socket& socket, std::span<const char> bytes);

// Closes the socket now; the error of the close, if any, is returned.
[[nodiscard]] Error closeSocket(Socket& socket);

// A listening TCP socket on 127.0.0.1, for scripted peers in tests.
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

// Listens on 127.0.0.1 at a port the system picks.
[[nodiscard]] Result<Listener> listenLoopback();

// Waits for the next connection on the listener.
[[nodiscard]] Result<Socket> accept(Listener& listener);

}  // namespace reqlog::platform
