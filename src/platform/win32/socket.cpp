#include "platform/socket.h"

// winsock2.h must come before windows.h, which the others pull in.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>

#include <algorithm>
#include <climits>

#include "platform/host_port.h"
#include "platform/win32/os_error.h"
#include "platform/win32/wide.h"

namespace reqlog::platform {

// The moved-from socket is left invalid, so its destructor closes nothing.
Socket::Socket(Socket&& other) noexcept
    : handle_(std::exchange(other.handle_, invalid)), endpoints_(std::move(other.endpoints_)) {}

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        // The handle held so far is closed first; overwriting it would leave it open with no
        // owner.
        if (handle_ != invalid) closesocket(static_cast<SOCKET>(handle_));
        handle_ = std::exchange(other.handle_, invalid);
        endpoints_ = std::move(other.endpoints_);
    }
    return *this;
}

Socket::~Socket() {
    if (handle_ != invalid) closesocket(static_cast<SOCKET>(handle_));
}

namespace {

SOCKET socketOf(const Socket& socket) { return static_cast<SOCKET>(socket.handle()); }

// Winsock is started once, on the first socket, and left running to the end of the process.
// When it cannot start, the socket call that follows fails and says so.
void startWinsock() {
    // A function-local static runs WSAStartup once, even when threads arrive together; version 2.2
    // is asked for.
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

std::string addressText(const sockaddr_storage& address) {
    wchar_t text[INET6_ADDRSTRLEN] = {};
    std::uint16_t port = 0;
    // Any family other than AF_INET6 is read as IPv4.
    if (address.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
        InetNtopW(AF_INET6, &in6.sin6_addr, text, INET6_ADDRSTRLEN);
        port = ntohs(in6.sin6_port);
    } else {
        const auto& in4 = reinterpret_cast<const sockaddr_in&>(address);
        InetNtopW(AF_INET, &in4.sin_addr, text, INET6_ADDRSTRLEN);
        port = ntohs(in4.sin_port);
    }
    return joinHostPort(win32::fromSystem(win32::units(text)), port);
}

// "LOCAL->REMOTE", taken once while both ends are known; after a reset the peer's address
// can no longer be asked for.
std::string endpointsOf(SOCKET s) {
    sockaddr_storage local{}, remote{};
    int localSize = sizeof local, remoteSize = sizeof remote;
    getsockname(s, reinterpret_cast<sockaddr*>(&local), &localSize);
    getpeername(s, reinterpret_cast<sockaddr*>(&remote), &remoteSize);
    return addressText(local) + "->" + addressText(remote);
}

void setConnectionOptions(SOCKET s) {
    // A connection without one of these options still works, so a refusal is not an error.
    BOOL on = TRUE;
    (void)setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    tcp_keepalive keepAlive{1, 15'000, 15'000};  // on; first probe after 15 s, then every 15 s
    DWORD returned = 0;
    (void)WSAIoctl(s, SIO_KEEPALIVE_VALS, &keepAlive, sizeof keepAlive, nullptr, 0, &returned,
                   nullptr, nullptr);
}

// One attempt at one address.
Result<Socket> dialAddress(const sockaddr* address, int size, const std::string& context) {
    SOCKET s = socket(address->sa_family, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return {{}, win32::osError(context + ": socket", WSAGetLastError())};
    // `owner` closes the socket on each early return; release hands the handle on without closing
    // it.
    Socket owner(static_cast<std::intptr_t>(s));
    if (connect(s, address, size) != 0) {
        // connect blocks until the attempt succeeds or fails; on failure `owner` closes the
        // socket.
        return {{}, win32::osError(context + ": connectex", WSAGetLastError())};
    }
    setConnectionOptions(s);
    std::string endpoints = endpointsOf(s);
    return {Socket(owner.release(), std::move(endpoints)), {}};
}

}  // namespace

Result<Socket> dialTcp(const std::string& host, std::uint16_t port) {
    startWinsock();
    const std::string context = "dial tcp " + joinHostPort(host, port);
    std::u16string wideHost = win32::toSystem(host);
    sockaddr_in in4{};
    // InetPtonW returns 1 only when the whole text is a literal address, which is then dialled
    // without a lookup.
    if (InetPtonW(AF_INET, win32::wide(wideHost), &in4.sin_addr) == 1) {
        in4.sin_family = AF_INET;
        in4.sin_port = htons(port);
        return dialAddress(reinterpret_cast<sockaddr*>(&in4), sizeof in4, context);
    }
    sockaddr_in6 in6{};
    if (InetPtonW(AF_INET6, win32::wide(wideHost), &in6.sin6_addr) == 1) {
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(port);
        return dialAddress(reinterpret_cast<sockaddr*>(&in6), sizeof in6, context);
    }
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    ADDRINFOW* found = nullptr;
    // The port goes to the lookup as decimal text, so every address found already carries it.
    std::u16string service = win32::toSystem(std::to_string(port));
    // GetAddrInfoW returns its error code directly rather than through WSAGetLastError.
    if (int code = GetAddrInfoW(win32::wide(wideHost), win32::wide(service), &hints, &found); code != 0) {
        return {{}, win32::osError(context + ": lookup " + host, static_cast<unsigned long>(code))};
    }
    // Starts as the error for an empty list, so a lookup that yields no address still fails.
    Result<Socket> result{{}, makeError(context + ": lookup " + host + ": no address")};
    // Addresses are tried in the lookup's order; the first connection ends the loop, otherwise the
    // last attempt's error is returned.
    for (const ADDRINFOW* a = found; a != nullptr; a = a->ai_next) {
        result = dialAddress(a->ai_addr, static_cast<int>(a->ai_addrlen), context);
        if (!result.error) break;
    }
    // Freed on every path once the lookup has succeeded, whether a connection was made or not.
    FreeAddrInfoW(found);
    return result;
}

IoResult readSome(Socket& socket, std::span<char> buffer) {
    // recv takes an int length, so at most INT_MAX bytes are asked for at once; a return of 0
    // means the peer closed its side.
    int size = static_cast<int>(std::min<std::size_t>(buffer.size(), INT_MAX));
    int n = recv(socketOf(socket), buffer.data(), size, 0);
    if (n == SOCKET_ERROR) return {0, win32::osError("read tcp " + socket.endpoints(), WSAGetLastError())};
    return {static_cast<std::size_t>(n), {}};
}

IoResult writeSome(Socket& socket, std::span<const char> bytes) {
    // send may take fewer bytes than given; the count returned tells the caller where to go on.
    int size = static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX));
    int n = send(socketOf(socket), bytes.data(), size, 0);
    if (n == SOCKET_ERROR) return {0, win32::osError("write tcp " + socket.endpoints(), WSAGetLastError())};
    return {static_cast<std::size_t>(n), {}};
}

Error closeSocket(Socket& socket) {
    // A socket that was never opened, or was already released, closes without doing anything.
    if (!socket.isOpen()) return {};
    // Copied before the handle is released, so an error can still name the connection.
    std::string endpoints = socket.endpoints();
    // The socket is gone after closesocket, whatever it returns: never close it twice.
    if (closesocket(static_cast<SOCKET>(socket.release())) != 0) {
        return win32::osError("close tcp " + endpoints, WSAGetLastError());
    }
    return {};
}

void shutdownSocket(Socket& socket) {
    // A shutdown fails the reads that come after it, but does not wake one that is already
    // waiting: cancelling the socket's pending operations does.
    (void)shutdown(socketOf(socket), SD_BOTH);
    (void)CancelIoEx(reinterpret_cast<HANDLE>(socketOf(socket)), nullptr);
}

namespace {

// Binds port 0 so the system picks a free port and reads it back with getsockname; with
// `listening` false the port is only held and nothing can be accepted.
Result<Listener> bindLoopback(bool listening) {
    startWinsock();
    const std::string context = "listen tcp 127.0.0.1";
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return {{}, win32::osError(context, WSAGetLastError())};
    Socket owner(static_cast<std::intptr_t>(s));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    // The chain stops at the first failing call, so WSAGetLastError still holds that call's code;
    // the listen backlog is 16.
    if (bind(s, reinterpret_cast<sockaddr*>(&address), size) != 0 || (listening && listen(s, 16) != 0) ||
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return {{}, win32::osError(context, WSAGetLastError())};
    }
    // ntohs turns the port from network order: the bytes C3 50 give 0xC350, that is port 50000.
    return {Listener(std::move(owner), ntohs(address.sin_port)), {}};
}

}  // namespace

Result<Listener> listenLoopback() { return bindLoopback(true); }

// The socket never listens, so the port stays held while the socket is open.
Result<Listener> reserveLoopbackPort() { return bindLoopback(false); }

Result<Socket> accept(Listener& listener) {
    // The peer's address is not asked for here; endpointsOf reads both ends afterwards.
    SOCKET s = ::accept(socketOf(listener.socket()), nullptr, nullptr);
    if (s == INVALID_SOCKET) {
        // The context is built only on failure, naming the loopback host and the listener's port.
        const std::string context = "accept tcp " + joinHostPort("127.0.0.1", listener.port());
        return {{}, win32::osError(context, WSAGetLastError())};
    }
    setConnectionOptions(s);
    return {Socket(static_cast<std::intptr_t>(s), endpointsOf(s)), {}};
}

}  // namespace reqlog::platform
