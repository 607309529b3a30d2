/*
 * TCP sockets on POSIX descriptors: dialing by literal address or by name lookup, reads and writes
 * that retry on EINTR, close and shutdown, and loopback listeners for tests. A Socket owns its
 * descriptor and carries a "LOCAL->REMOTE" text. That text is taken once, at connect or accept,
 * and every later error text reuses it. dialTcp tries an IPv4 literal, then an IPv6 literal, then
 * the lookup's addresses in order. Each goes through dialAddress, which creates the socket,
 * connects, sets the options and takes the endpoints.
 */
#include "platform/socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "platform/host_port.h"
#include "platform/posix/os_error.h"

namespace reqlog::platform {

// The moved-from socket is left invalid, so its destructor closes nothing.
Socket::Socket(Socket&& other) noexcept
    : handle_(std::exchange(other.handle_, invalid)), endpoints_(std::move(other.endpoints_)) {}

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        // The descriptor held now is closed before the other's is taken over, so assigning to an
        // open socket does not leak it.
        if (handle_ != invalid) ::close(static_cast<int>(handle_));
        handle_ = std::exchange(other.handle_, invalid);
        endpoints_ = std::move(other.endpoints_);
    }
    return *this;
}

Socket::~Socket() {
    if (handle_ != invalid) ::close(static_cast<int>(handle_));
}

namespace {

int fdOf(const Socket& socket) { return static_cast<int>(socket.handle()); }

// Any family other than AF_INET6 is read as IPv4. An IPv6 address then gets brackets from
// joinHostPort, e.g. "[::1]:3306".
std::string addressText(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = {};
    std::uint16_t port = 0;
    if (address.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
        port = ntohs(in6.sin6_port);
    } else {
        const auto& in4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &in4.sin_addr, text, sizeof text);
        port = ntohs(in4.sin_port);
    }
    return joinHostPort(text, port);
}

// "LOCAL->REMOTE", taken once while both ends are known; after a reset the peer's address
// can no longer be asked for.
std::string endpointsOf(int fd) {
    sockaddr_storage local{}, remote{};
    socklen_t localSize = sizeof local, remoteSize = sizeof remote;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize);
    ::getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &remoteSize);
    return addressText(local) + "->" + addressText(remote);
}

void setOption(int fd, int level, int name, int value) {
    // A connection without one of these options still works, so a refusal is not an error.
    (void)::setsockopt(fd, level, name, &value, sizeof value);
}

// With these options, small writes go out without being held back to batch them, and idle
// connections get probed: first after 15 seconds, then every 15 seconds.
void setConnectionOptions(int fd) {
    setOption(fd, IPPROTO_TCP, TCP_NODELAY, 1);
    setOption(fd, SOL_SOCKET, SO_KEEPALIVE, 1);
    setOption(fd, IPPROTO_TCP, TCP_KEEPIDLE, 15);
    setOption(fd, IPPROTO_TCP, TCP_KEEPINTVL, 15);
}

// Connects, carrying on when a signal cuts the wait short: the attempt then goes on in the
// background and is awaited. Returns 0 or the errno of the failure.
int connectTo(int fd, const sockaddr* address, socklen_t size) {
    // On this blocking socket, EINTR leaves the attempt running, so it is awaited like EINPROGRESS
    // rather than started again.
    if (::connect(fd, address, size) == 0) return 0;
    if (errno != EINTR && errno != EINPROGRESS) return errno;
    // POLLOUT signals that the attempt is over, whether it worked or failed. SO_ERROR then tells
    // which, with 0 meaning connected.
    pollfd waiting{fd, POLLOUT, 0};
    while (::poll(&waiting, 1, -1) < 0) {
        if (errno != EINTR) return errno;
    }
    int code = 0;
    socklen_t codeSize = sizeof code;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &codeSize) != 0) return errno;
    return code;
}

// One attempt at one address: a connected socket, or the errno of the failure.
Result<Socket> dialAddress(const sockaddr* address, socklen_t size, const std::string& context) {
    int fd = ::socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) return {{}, posix::osError(context + ": socket", errno)};
    // The descriptor is wrapped at once, so every failure return below closes it.
    Socket socket(fd);
    if (int code = connectTo(fd, address, size); code != 0) {
        return {{}, posix::osError(context + ": connect", code)};
    }
    setConnectionOptions(fd);
    std::string endpoints = endpointsOf(fd);
    // release moves the descriptor into a new Socket that also carries the endpoints. The old
    // wrapper is left empty and closes nothing.
    return {Socket(socket.release(), std::move(endpoints)), {}};
}

}  // namespace

Result<Socket> dialTcp(const std::string& host, std::uint16_t port) {
    const std::string context = "dial tcp " + joinHostPort(host, port);
    sockaddr_in in4{};
    if (::inet_pton(AF_INET, host.c_str(), &in4.sin_addr) == 1) {
        in4.sin_family = AF_INET;
        in4.sin_port = htons(port);
        return dialAddress(reinterpret_cast<sockaddr*>(&in4), sizeof in4, context);
    }
    sockaddr_in6 in6{};
    if (::inet_pton(AF_INET6, host.c_str(), &in6.sin6_addr) == 1) {
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(port);
        return dialAddress(reinterpret_cast<sockaddr*>(&in6), sizeof in6, context);
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (int code = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); code != 0) {
        // EAI_SYSTEM means the reason is in errno; every other code has its own text from
        // gai_strerror.
        std::string text = code == EAI_SYSTEM ? posix::errnoText(errno) : ::gai_strerror(code);
        return {{}, makeError(context + ": lookup " + host + ": " + text)};
    }
    // This error is kept only if the lookup yields no entries. Otherwise each attempt overwrites
    // it, so a failure reports the last address tried.
    Result<Socket> result{{}, makeError(context + ": lookup " + host + ": no address")};
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        result = dialAddress(a->ai_addr, a->ai_addrlen, context);
        // The first address that connects is used, and no later address is tried.
        if (!result.error) break;
    }
    ::freeaddrinfo(found);
    return result;
}

IoResult readSome(Socket& socket, std::span<char> buffer) {
    for (;;) {
        ssize_t n = ::recv(fdOf(socket), buffer.data(), buffer.size(), 0);
        // A result of 0 is passed on as the end of the stream. Only a negative result is an error,
        // and EINTR repeats the same call.
        if (n >= 0) return {static_cast<std::size_t>(n), {}};
        if (errno != EINTR) return {0, posix::osError("read tcp " + socket.endpoints(), errno)};
    }
}

IoResult writeSome(Socket& socket, std::span<const char> bytes) {
    for (;;) {
        // MSG_NOSIGNAL: a peer that has gone away must give EPIPE, not end the process.
        ssize_t n = ::send(fdOf(socket), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n >= 0) return {static_cast<std::size_t>(n), {}};
        if (errno != EINTR) return {0, posix::osError("write tcp " + socket.endpoints(), errno)};
    }
}

Error closeSocket(Socket& socket) {
    // A closed or moved-from socket returns no error, so a second call does nothing.
    if (!socket.isOpen()) return {};
    // The endpoints are copied first, because release clears them before the error text is built.
    std::string endpoints = socket.endpoints();
    // The descriptor is gone after close, whatever it returns: never close it twice.
    if (::close(static_cast<int>(socket.release())) != 0) {
        return posix::osError("close tcp " + endpoints, errno);
    }
    return {};
}

// The descriptor stays open after this; only closeSocket or the destructor closes it. A failed
// shutdown is ignored.
void shutdownSocket(Socket& socket) { (void)::shutdown(fdOf(socket), SHUT_RDWR); }

namespace {

// With `listening` false the socket is bound but never listens, so dials to its port are refused
// while the Listener holds it.
Result<Listener> bindLoopback(bool listening) {
    const std::string context = "listen tcp 127.0.0.1";
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) return {{}, posix::osError(context, errno)};
    Socket socket(fd);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays 0 from the zeroed address, so the system picks one; getsockname then reads
    // the chosen port back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The calls short-circuit, so errno comes from the first one that failed. The listen backlog
    // is 16.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || (listening && ::listen(fd, 16) != 0) ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return {{}, posix::osError(context, errno)};
    }
    // The port arrives in network byte order and is converted for the caller.
    return {Listener(std::move(socket), ntohs(address.sin_port)), {}};
}

}  // namespace

Result<Listener> listenLoopback() { return bindLoopback(true); }

Result<Listener> reserveLoopbackPort() { return bindLoopback(false); }

Result<Socket> accept(Listener& listener) {
    for (;;) {
        // SOCK_CLOEXEC sets close-on-exec in the same call. The peer's address is not collected
        // here; endpointsOf asks for it instead.
        int fd = ::accept4(fdOf(listener.socket()), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            setConnectionOptions(fd);
            return {Socket(fd, endpointsOf(fd)), {}};
        }
        if (errno != EINTR) {
            const std::string context = "accept tcp " + joinHostPort("127.0.0.1", listener.port());
            return {{}, posix::osError(context, errno)};
        }
    }
}

}  // namespace reqlog::platform
