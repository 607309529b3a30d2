/*
 * Authenticates a freshly opened connection. handshake() reads and parses the greeting, picks a
 * first auth response, writes the handshake response into the channel's buffer and sends it.
 * authenticate() then reads the server's replies until an OK or error packet ends the exchange. A
 * 0xFE reply switches method once through switchMethod(), and a 0x01 reply passes its remaining
 * bytes to continueMethod(), which for caching_sha2 or sha256 may fetch or use a public key and
 * send the encrypted password before readFinalReply(). Failures are returned through fail(), so
 * the socket is closed before the error goes back to the caller.
 */
#include "mysql/handshake.h"

#include <algorithm>
#include <string>

#include "mysql/auth/methods.h"
#include "mysql/auth/server_key.h"
#include "mysql/client_log.h"
#include "mysql/protocol/handshake_response.h"
#include "mysql/protocol/packet.h"

namespace reqlog::mysql {
namespace {

using auth::Method;
using protocol::Nonce;

constexpr std::uint8_t moreDataByte = 0x01;
constexpr std::uint8_t switchByte = 0xFE;
constexpr std::string_view fastAuthOk = "\x03";
constexpr std::string_view fullAuthNeeded = "\x04";
constexpr std::string_view publicKeyRequest = "\x02";

Error malformed() { return makeError(std::string(protocol::malformedPacketText)); }

// Closes the socket and returns the error unchanged, so every failure path here can be written as
// a single return fail(...).
Error fail(Session& session, Error error) {
    closeSocket(session);
    return error;
}

// Every read after the handshake response went out: a broken stream gives "invalid connection".
Result<std::string_view> readAuthPacket(Session& session) {
    auto packet = session.channel.read();
    // A broken stream's transport text is only logged, and the caller sees invalidConnection().
    // Any other read error is passed on as it is.
    if (packet.broken) {
        clientLog({packet.error.text});
        return {{}, fail(session, invalidConnection())};
    }
    if (packet.error) return {{}, fail(session, std::move(packet.error))};
    // Rejecting an empty payload here lets every caller read payload[0] without its own size
    // check.
    if (packet.payload.empty()) return {{}, fail(session, malformed())};
    return {packet.payload, {}};
}

// Sends data as one packet. On a failed write the transport text is only logged, and the caller
// gets invalidConnection() with the socket already closed.
Error sendAuthData(Session& session, std::string_view data) {
    auto outcome = session.channel.write(0, data);
    if (outcome.sent == Channel::Sent::ok) return {};
    clientLog({outcome.error.text});
    return fail(session, invalidConnection());
}

// The reply that ends an exchange: an OK or an error packet.
Error readFinalReply(Session& session) {
    auto [payload, error] = readAuthPacket(session);
    if (error) return error;
    // Indexing is in range because readAuthPacket never returns an empty payload without an error.
    // Anything other than OK or ERR, such as another 0x01 packet, ends as malformed.
    if (static_cast<std::uint8_t>(payload[0]) == protocol::okPacketByte) return {};
    if (static_cast<std::uint8_t>(payload[0]) == protocol::errPacketByte)
        return fail(session, protocol::parseErrorPacket(payload));
    return fail(session, malformed());
}

// Sends the password encrypted under the key found in `keyText`.
Error sendEncryptedPassword(Session& session, std::string_view keyText, std::string_view noPemPrefix,
                            std::string_view password, const Nonce& nonce) {
    auto der = auth::pemBlock(keyText);
    // The error is the caller's prefix followed by the whole key text, so each of the two callers
    // keeps its own wording.
    if (!der) return fail(session, makeError(std::string(noPemPrefix) + std::string(keyText)));
    auto [cipher, error] = auth::encryptPassword(password, nonce, *der);
    if (error) return fail(session, std::move(error));
    // The password goes out only after the key has been used, and the exchange then ends with the
    // server's OK or ERR.
    if (auto sendError = sendAuthData(session, cipher)) return sendError;
    return readFinalReply(session);
}

Error cachingSha2FullAuth(Session& session, std::string_view password, const Nonce& nonce) {
    // Without a key in hand, the client first sends publicKeyRequest and expects a 0x01 packet
    // whose remaining bytes are the server's public key text.
    if (auto error = sendAuthData(session, publicKeyRequest)) return error;
    auto [payload, error] = readAuthPacket(session);
    if (error) return error;
    if (static_cast<std::uint8_t>(payload[0]) != moreDataByte) {
        return fail(session,
                    makeError("unexpect resp from server for caching_sha2_password perform full authentication"));
    }
    // Copied out of the reply before the channel is used again, since payload views can borrow the
    // channel's buffer, as the note in handshake() says of the greeting.
    std::string key(payload.substr(1));
    return sendEncryptedPassword(session, key, "No Pem data found, data: ", password, nonce);
}

// Further data of the method (after the byte 0x01); `data` is the method's own copy.
Error continueMethod(Session& session, Method method, std::string_view data, std::string_view password,
                     const Nonce& nonce) {
    if (method == Method::cachingSha2) {
        if (data.empty()) return {};
        // fastAuthOk leaves only the final reply to read, and fullAuthNeeded starts the key
        // exchange. Any other non-empty value, and any method besides these two, falls through to
        // malformed.
        if (data == fastAuthOk) return readFinalReply(session);
        if (data == fullAuthNeeded) return cachingSha2FullAuth(session, password, nonce);
    } else if (method == Method::sha256) {
        if (data.empty()) return {};
        // For sha256 the bytes after 0x01 are themselves the public key text, so the password is
        // encrypted and sent at once.
        return sendEncryptedPassword(session, data, "no Pem data found, data: ", password, nonce);
    }
    return fail(session, malformed());
}

// The first response of the method that the server asked for instead.
Result<std::string> switchMethod(std::string_view request, std::string_view password, Method& method, Nonce& nonce) {
    std::string_view name = auth::oldPasswordName;
    std::string_view data;
    // A switch request that is only the byte 0xFE names no method and keeps the oldPasswordName
    // default. Otherwise the name runs from offset 1 to the first zero, and the bytes after that
    // zero are the new method's data. For example, 0xFE, "caching_sha2_password", 0x00 and 20
    // bytes give that name and 20 bytes of data.
    if (request.size() > 1) {
        auto end = request.find('\0', 1);
        if (end == std::string_view::npos) return {{}, malformed()};
        name = request.substr(1, end - 1);
        data = request.substr(end + 1);
    }
    // method and nonce are out-parameters, so authenticate() keeps using the switched method and
    // nonce for any later 0x01 packet.
    method = auth::methodNamed(name);
    if (method == Method::unknown) clientLog({"unknown auth plugin:", name});
    // These three are answered without reading the switch data. Every other method first takes the
    // first 20 data bytes as its new nonce, and fewer than 20 is an error.
    if (method == Method::clearPassword || method == Method::oldPassword || method == Method::unknown)
        return auth::firstResponse(method, password, nonce);
    if (data.size() < nonce.size())
        return {{}, makeError("malformed packet: the switch request carries fewer than 20 bytes of data")};
    std::copy_n(data.begin(), nonce.size(), nonce.begin());
    return auth::firstResponse(method, password, nonce);
}

Error authenticate(Session& session, std::string_view password, Method method, Nonce nonce) {
    // Only one method switch is accepted per handshake; a second 0xFE is treated as malformed.
    bool switched = false;
    for (;;) {
        auto [payload, error] = readAuthPacket(session);
        if (error) return error;
        // The loop repeats only after a switch. Every other first byte ends the exchange, either
        // here or inside continueMethod().
        switch (static_cast<std::uint8_t>(payload[0])) {
        case protocol::okPacketByte: return {};
        case protocol::errPacketByte: return fail(session, protocol::parseErrorPacket(payload));
        case moreDataByte: {
            // Copied so that continueMethod works on bytes that later reads and writes on the
            // channel cannot overwrite.
            std::string data(payload.substr(1));
            return continueMethod(session, method, data, password, nonce);
        }
        case switchByte: {
            if (switched) return fail(session, malformed());
            switched = true;
            auto response = switchMethod(payload, password, method, nonce);
            if (response.error) return fail(session, std::move(response.error));
            if (auto sendError = sendAuthData(session, response.value)) return sendError;
            break;
        }
        default: return fail(session, malformed());
        }
    }
}

// The response for the greeting's method, or for mysql_native_password when that method is
// refused or unknown.
Result<std::string> chooseFirstResponse(std::string& name, std::string_view password, const Nonce& nonce) {
    // name is in-out. On fallback it becomes mysql_native_password, so the handshake response and
    // authenticate() both name the method that was actually answered.
    auto method = auth::methodNamed(name);
    if (method == Method::unknown) clientLog({"unknown auth plugin:", name});
    auto response = auth::firstResponse(method, password, nonce);
    if (!response.error) return response;
    clientLog({"could not use requested auth plugin '", name, "': ", response.error.text});
    name = protocol::nativeMethod;
    return auth::firstResponse(Method::native, password, nonce);
}

}  // namespace

Error handshake(Session& session, const Config& config) {
    auto greetingPacket = session.channel.read();
    // Read failures of the greeting differ from later ones: a broken stream here gives
    // badConnection(), not invalidConnection().
    if (greetingPacket.broken) {
        clientLog({greetingPacket.error.text});
        return fail(session, badConnection());
    }
    if (greetingPacket.error) return fail(session, std::move(greetingPacket.error));
    auto [greeting, error] = protocol::parseGreeting(greetingPacket.payload);
    if (error) return fail(session, std::move(error));
    // The greeting lives in the buffer that the response is about to be written into.
    std::string method(greeting.method);
    auto response = chooseFirstResponse(method, config.password, greeting.nonce);
    if (response.error) return fail(session, std::move(response.error));
    // The payload is written from offset 4 of the channel's buffer. Only its length, without the
    // header, is returned and passed to write().
    auto length = protocol::writeHandshakeResponse(
        session.channel.buffer(),
        {greeting.capabilities, config.user, response.value, config.database, method});
    if (length.error) return fail(session, std::move(length.error));
    auto sent = session.channel.write(length.value);
    if (sent.sent != Channel::Sent::ok) {
        clientLog({sent.error.text});
        return fail(session, invalidConnection());
    }
    // The method is looked up again from the name, which may have been rewritten. The nonce is
    // passed by value, so a new nonce from a switch request stays local to authenticate().
    return authenticate(session, config.password, auth::methodNamed(method), greeting.nonce);
}

}  // namespace reqlog::mysql
