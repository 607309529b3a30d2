/*
 * Reads the server's RSA public key out of PEM text and encrypts the password with it. pemBlock
 * finds the first BEGIN marker, takes the type between it and the next dashes, searches for the
 * matching END line, and hands the body in between to a small base64 decoder. encryptPassword
 * masks the zero-terminated password with the nonce and passes it to the crypto module for
 * RSA-OAEP.
 */
#include "mysql/auth/server_key.h"

#include <cstdint>

#include "crypto/crypto.h"

namespace reqlog::mysql::auth {
namespace {

constexpr std::string_view beginMark = "-----BEGIN ";
constexpr std::string_view endMark = "-----END ";
constexpr std::string_view dashes = "-----";

int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Decodes padded base64 (RFC 4648), skipping line breaks and blanks.
std::optional<std::string> decodeBase64(std::string_view body) {
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    std::size_t padding = 0;
    for (char c : body) {
        if (isBlank(c)) continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        int digit = base64Digit(c);
        // A digit after any '=' is invalid, so padding may only trail the body.
        if (digit < 0 || padding > 0) return std::nullopt;
        bits = bits << 6 | static_cast<std::uint32_t>(digit);
        // Four digits fill 24 bits, emitted top byte first. For example, digits 1, 2, 3 and 4 give
        // 0x420C4, which yields the bytes 0x04, 0x20 and 0xC4.
        if (++count == 4) {
            out += static_cast<char>(bits >> 16);
            out += static_cast<char>(bits >> 8);
            out += static_cast<char>(bits);
            bits = 0;
            count = 0;
        }
    }
    // Padding only completes a last group of two or three digits, to four.
    const bool whole = count == 0 && padding == 0;
    // Two digits with two '=' pass, as do three digits with one '='. A lone trailing digit, or '='
    // after a whole group, fails.
    const bool padded = count >= 2 && count + padding == 4;
    if (!whole && !padded) return std::nullopt;
    // Two digits hold 12 bits, whose top 8 make one byte; three digits hold 18 bits, whose top 16
    // make two bytes. The leftover low bits are dropped without being checked.
    if (count == 2) out += static_cast<char>(bits >> 4);
    if (count == 3) {
        out += static_cast<char>(bits >> 10);
        out += static_cast<char>(bits >> 2);
    }
    return out;
}

}  // namespace

std::optional<std::string> pemBlock(std::string_view text) {
    auto begin = text.find(beginMark);
    if (begin == std::string_view::npos) return std::nullopt;
    auto typeStart = begin + beginMark.size();
    auto typeEnd = text.find(dashes, typeStart);
    if (typeEnd == std::string_view::npos) return std::nullopt;
    auto type = text.substr(typeStart, typeEnd - typeStart);
    auto bodyStart = typeEnd + dashes.size();
    // The END line must repeat the BEGIN type exactly, so a block that opens with BEGIN PUBLIC KEY
    // closes only at END PUBLIC KEY.
    std::string closing = std::string(endMark) + std::string(type) + std::string(dashes);
    auto bodyEnd = text.find(closing, bodyStart);
    if (bodyEnd == std::string_view::npos) return std::nullopt;
    // Only the body is decoded; text before the BEGIN line or after the END line is ignored.
    return decodeBase64(text.substr(bodyStart, bodyEnd - bodyStart));
}

Result<std::string> encryptPassword(std::string_view password, const protocol::Nonce& nonce,
                                    std::string_view subjectPublicKeyInfo) {
    std::string plain(password);
    plain += '\0';
    // The mask repeats every nonce.size() bytes. With a 20-byte nonce, a 25-byte password plus its
    // zero byte uses nonce bytes 0 to 19, then 0 to 5.
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(plain[i] ^ nonce[i % nonce.size()]);
    return crypto::rsaOaepEncrypt(subjectPublicKeyInfo, plain);
}

}  // namespace reqlog::mysql::auth
