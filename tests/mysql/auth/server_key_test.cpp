/*
 * Checks two functions. pemBlock finds the first complete BEGIN/END block and decodes its base64
 * body. encryptPassword XORs the password plus a zero byte with the repeating nonce and encrypts
 * the result under the server's public key. A fresh 2048-bit key pair lets the test decrypt with
 * OAEP and compare byte by byte.
 */
#include "mysql/auth/server_key.h"

#include <gtest/gtest.h>

#include "crypto/rsa_keypair.h"

namespace reqlog::mysql::auth {
namespace {

TEST(PemBlockTest, DecodesTheFirstCompleteBlock) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<std::string> der;
    };
    // TWFu decodes to "Man", and each trailing '=' drops one byte. CR LF lines, text around the
    // block and several body lines are accepted. The END label must match, groups must be whole,
    // and '=' may only close the last group, at most twice.
    const Case cases[] = {
        {"no padding", "-----BEGIN PUBLIC KEY-----\nTWFu\n-----END PUBLIC KEY-----\n", "Man"},
        {"one pad", "-----BEGIN PUBLIC KEY-----\r\nTWE=\r\n-----END PUBLIC KEY-----", "Ma"},
        {"two pads, text around", "key: -----BEGIN RSA PUBLIC KEY-----\nTQ==\n-----END RSA PUBLIC KEY----- end", "M"},
        {"lines joined", "-----BEGIN PUBLIC KEY-----\nTWFu\nTWFu\n-----END PUBLIC KEY-----", "ManMan"},
        {"no block", "not a key", std::nullopt},
        {"no end", "-----BEGIN PUBLIC KEY-----\nTWFu\n", std::nullopt},
        {"end of another type", "-----BEGIN PUBLIC KEY-----\nTWFu\n-----END CERTIFICATE-----", std::nullopt},
        {"bad base64", "-----BEGIN PUBLIC KEY-----\nTW*u\n-----END PUBLIC KEY-----", std::nullopt},
        {"cut base64", "-----BEGIN PUBLIC KEY-----\nTWF\n-----END PUBLIC KEY-----", std::nullopt},
        {"padding after a whole group", "-----BEGIN PUBLIC KEY-----\nQUJD=\n-----END PUBLIC KEY-----", std::nullopt},
        {"padding alone", "-----BEGIN PUBLIC KEY-----\n==\n-----END PUBLIC KEY-----", std::nullopt},
        {"three pads", "-----BEGIN PUBLIC KEY-----\nTQ===\n-----END PUBLIC KEY-----", std::nullopt},
        {"one pad short", "-----BEGIN PUBLIC KEY-----\nTQ=\n-----END PUBLIC KEY-----", std::nullopt},
        {"digits after padding", "-----BEGIN PUBLIC KEY-----\nTQ==TWFu\n-----END PUBLIC KEY-----", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pemBlock(c.text), c.der);
    }
}

TEST(EncryptPasswordTest, ServerRecoversPasswordXorNonce) {
    auto [pair, error] = crypto::generateRsaKeyPair(2048);
    ASSERT_FALSE(error) << error.text;
    protocol::Nonce nonce{};
    for (std::size_t i = 0; i < nonce.size(); ++i) nonce[i] = static_cast<std::uint8_t>(0x41 + i);
    // Longer than the 20-byte nonce, so the XOR must wrap back to its start.
    const std::string password = "a password longer than the twenty bytes of the nonce";
    auto cipher = encryptPassword(password, nonce, pair.publicKeyInfo);
    ASSERT_FALSE(cipher.error) << cipher.error.text;
    // A 2048-bit key gives 256 bytes of ciphertext.
    EXPECT_EQ(cipher.value.size(), 256u);
    auto plain = crypto::rsaOaepDecrypt(pair, cipher.value);
    ASSERT_FALSE(plain.error);
    // The password and the one zero byte after it.
    ASSERT_EQ(plain.value.size(), password.size() + 1);
    for (std::size_t i = 0; i < plain.value.size(); ++i) {
        char expected = static_cast<char>((i < password.size() ? password[i] : '\0') ^ nonce[i % 20]);
        EXPECT_EQ(plain.value[i], expected) << "at " << i;
    }
    EXPECT_TRUE(encryptPassword(password, nonce, "not a key").error);
}

}  // namespace
}  // namespace reqlog::mysql::auth
