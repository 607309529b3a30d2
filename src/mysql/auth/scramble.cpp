/*
 * Computes the two password scrambles from hashes supplied by the crypto module. Each hashes the
 * password, salts a further hash with the server's nonce, and XORs the result with the first hash;
 * both hashes are digests of the same size.
 */
#include "mysql/auth/scramble.h"

#include "crypto/crypto.h"

namespace reqlog::mysql::auth {
namespace {

std::string_view asText(const auto& digest) {
    return {reinterpret_cast<const char*>(digest.data()), digest.size()};
}

std::string_view asText(const protocol::Nonce& nonce) {
    return {reinterpret_cast<const char*>(nonce.data()), nonce.size()};
}

// Takes its length from a and indexes b just as far, so b must be at least as long. That holds
// here because both are digests of the same hash.
std::string xorBytes(std::string_view a, std::string_view b) {
    std::string out(a);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ b[i]);
    return out;
}

}  // namespace

std::string nativeScramble(std::string_view password, const protocol::Nonce& nonce) {
    if (password.empty()) return {};
    auto once = crypto::sha1(password);
    auto twice = crypto::sha1(asText(once));
    // The nonce comes first here, while the caching_sha2 scramble appends it after the hash; the
    // order is part of each formula.
    std::string salted(asText(nonce));
    salted += asText(twice);
    return xorBytes(asText(once), asText(crypto::sha1(salted)));
}

std::string cachingSha2Scramble(std::string_view password, const protocol::Nonce& nonce) {
    if (password.empty()) return {};
    auto once = crypto::sha256(password);
    std::string salted(asText(crypto::sha256(asText(once))));
    salted += asText(nonce);
    return xorBytes(asText(once), asText(crypto::sha256(salted)));
}

}  // namespace reqlog::mysql::auth
