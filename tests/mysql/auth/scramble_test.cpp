/*
 * Checks the two scrambles the way a server would verify them. From the stored double hash and the
 * nonce, the test undoes the XOR and hashes the result back to the stored value. The helpers turn
 * the first nonce.size() characters of a text into a Nonce, turn digests into byte strings and XOR
 * one string with a prefix of another.
 */
#include "mysql/auth/scramble.h"

#include <gtest/gtest.h>

#include "crypto/crypto.h"
#include "support/packets.h"

namespace reqlog::mysql::auth {
namespace {

protocol::Nonce nonceOf(std::string_view text) {
    protocol::Nonce nonce{};
    for (std::size_t i = 0; i < nonce.size(); ++i) nonce[i] = static_cast<std::uint8_t>(text[i]);
    return nonce;
}

template <class Digest>
std::string asText(const Digest& digest) {
    return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

std::string xorBytes(std::string a, std::string_view b) {
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<char>(a[i] ^ b[i]);
    return a;
}

const std::string nonceText = "abcdefghij0123456789";

// The server keeps SHA1(SHA1(password)); for "password" that is the well-known stored hash.
TEST(ScrambleTest, NativeScrambleVerifiesAgainstTheStoredHash) {
    auto stored = test::unhex("2470C0C06DEE42FD1618BB99005ADCA2EC9D1E19");
    auto scramble = nativeScramble("password", nonceOf(nonceText));
    ASSERT_EQ(scramble.size(), 20u);
    // XOR with SHA1(nonce + stored) leaves SHA1(password) when the scramble came from the same
    // password, and one more SHA1 gives the stored hash.
    auto candidate = xorBytes(scramble, asText(crypto::sha1(nonceText + stored)));
    EXPECT_EQ(test::hex(asText(crypto::sha1(candidate))), test::hex(stored));
}

TEST(ScrambleTest, CachingSha2ScrambleVerifiesAgainstTheStoredHash) {
    auto stored = asText(crypto::sha256(asText(crypto::sha256("secret"))));
    auto scramble = cachingSha2Scramble("secret", nonceOf(nonceText));
    ASSERT_EQ(scramble.size(), 32u);
    // Here the stored hash goes before the nonce, the reverse of the native order.
    auto candidate = xorBytes(scramble, asText(crypto::sha256(stored + nonceText)));
    EXPECT_EQ(test::hex(asText(crypto::sha256(candidate))), test::hex(stored));
}

TEST(ScrambleTest, EmptyPasswordGivesEmptyResponses) {
    EXPECT_EQ(nativeScramble("", nonceOf(nonceText)), "");
    EXPECT_EQ(cachingSha2Scramble("", nonceOf(nonceText)), "");
}

}  // namespace
}  // namespace reqlog::mysql::auth
