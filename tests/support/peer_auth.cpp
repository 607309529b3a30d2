/*
 * Runs the server side of the authentication for the test peer. authenticateByDefault parses the
 * handshake response, rejects a wrong user, may send a method switch with a fresh nonce, and
 * passes the client's response to verify. verify works out the expected native or caching_sha2
 * scramble from the options' password and compares the bytes; the RSA paths send the peer's PEM
 * key and check the decrypted password. Each step reads the client's next packet through
 * Exchange::receive, so sends and receives must follow the client's order exactly.
 */
#include "support/peer_auth.h"

#include <cstdint>
#include <string>

#include "crypto/crypto.h"
#include "support/packets.h"

namespace reqlog::test {
namespace {

// Copies a digest's raw bytes into a string so they can be joined with nonces and compared with
// payloads.
template <class Digest>
std::string text(const Digest& digest) {
    return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

// XORs each byte of `a` with `b` repeated cyclically: a 21-byte password plus NUL against a
// 20-byte nonce reuses the nonce's first byte for the last one.
std::string xorBytes(std::string a, std::string_view b) {
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<char>(a[i] ^ b[i % b.size()]);
    return a;
}

// The scrambles, worked out here on their own so that the peer does not trust the client's code.
std::string expectedNative(const std::string& password, const std::string& nonce) {
    // An empty password expects an empty response; otherwise SHA1(password) XOR SHA1(nonce +
    // SHA1(SHA1(password))).
    if (password.empty()) return {};
    auto once = text(crypto::sha1(password));
    return xorBytes(once, text(crypto::sha1(nonce + text(crypto::sha1(once)))));
}

std::string expectedCachingSha2(const std::string& password, const std::string& nonce) {
    // Same shape with SHA-256, but the nonce goes after the double hash rather than before it.
    if (password.empty()) return {};
    auto once = text(crypto::sha256(password));
    return xorBytes(once, text(crypto::sha256(text(crypto::sha256(once)) + nonce)));
}

std::string freshNonce() {
    std::string nonce(20, '\0');
    // Each random byte becomes '!' plus its value mod 90, so every character lies between '!' (33)
    // and 'z' (122).
    std::uint8_t bytes[20];
    (void)crypto::randomBytes(bytes);
    // Printable bytes, as servers send them, and never a zero.
    for (int i = 0; i < 20; ++i) nonce[i] = static_cast<char>('!' + bytes[i] % 90);
    return nonce;
}

Error accessDenied(Exchange& exchange) {
    const auto& options = exchange.peer().options();
    exchange.error(1045, "28000",
                   "Access denied for user '" + options.user + "'@'localhost' (using password: " +
                       (options.password.empty() ? "NO" : "YES") + ")");
    return {};
}

// Receives the encrypted password and checks it against the account's.
bool checkEncrypted(Exchange& exchange, const std::string& nonce) {
    auto cipher = exchange.receive();
    if (!cipher) return false;
    auto plain = exchange.peer().decrypt(*cipher);
    const auto& password = exchange.peer().options().password;
    // The client encrypts its password with the terminating NUL, XORed with the nonce.
    if (!plain || *plain != xorBytes(password + '\0', nonce)) {
        (void)accessDenied(exchange);
        return false;
    }
    exchange.ok();
    return true;
}

bool sendKeyAndCheck(Exchange& exchange, const std::string& nonce) {
    exchange.send("\x01" + exchange.peer().publicKeyPem());
    return checkEncrypted(exchange, nonce);
}

// Checks `response`, the client's first response of `method`, the way a server does.
bool verify(Exchange& exchange, const std::string& method, const std::string& response, const std::string& nonce) {
    const auto& options = exchange.peer().options();
    if (method == "mysql_native_password") {
        if (response != expectedNative(options.password, nonce)) return (void)accessDenied(exchange), false;
        exchange.ok();
        return true;
    }
    if (method == "caching_sha2_password") {
        if (response != expectedCachingSha2(options.password, nonce)) return (void)accessDenied(exchange), false;
        if (options.passwordCached) {
            // Cached password: the fast-path marker, then OK.
            exchange.send("\x01\x03");
            exchange.ok();
            return true;
        }
        // Full path: the client must then ask for the key with a lone 0x02 byte, or the connection
        // ends without an error packet.
        exchange.send("\x01\x04");
        auto request = exchange.receive();
        if (!request || *request != "\x02") return false;
        return sendKeyAndCheck(exchange, nonce);
    }
    if (method == "sha256_password") {
        if (options.password.empty()) {
            // An empty password comes as one NUL byte, with no key exchange.
            if (response != std::string(1, '\0')) return (void)accessDenied(exchange), false;
            exchange.ok();
            return true;
        }
        // Otherwise the client must request the key with 0x01; anything else ends the connection
        // without an error packet.
        if (response != "\x01") return false;
        return sendKeyAndCheck(exchange, nonce);
    }
    return false;  // a method the peer does not serve: the client should have given up
}

}  // namespace

bool authenticateByDefault(Exchange& exchange) {
    const auto& options = exchange.peer().options();
    auto fields = parseHandshakeResponse(exchange.packet().payload);
    if (!fields.valid || fields.user != options.user) {
        (void)accessDenied(exchange);
        return false;
    }
    if (options.oldSwitch) {
        // The old switch is only sent; the connection then ends without reading the client's
        // reply.
        exchange.send("\xFE");
        return false;
    }
    // Without a switch, the method named in the response is checked against the greeting's nonce.
    if (options.switchTo.empty()) return verify(exchange, fields.method, fields.authResponse, options.greeting.nonce);
    auto nonce = freshNonce();
    // Switch request: 0xFE, the method name, NUL, the new nonce, NUL; the reply is checked against
    // that new nonce.
    exchange.send("\xFE" + options.switchTo + '\0' + nonce + '\0');
    auto response = exchange.receive();
    return response && verify(exchange, options.switchTo, *response, nonce);
}

}  // namespace reqlog::test
