/*
 * Tests OAEP encryption and decryption. It covers round trips through a 2048-bit key shared by the
 * suite, the plaintext length limit, and agreement with the fixed openssl-made key and cipher
 * text. It also checks the error text for each kind of unusable public key.
 */
#include <gtest/gtest.h>

#include <string>

#include "crypto/crypto.h"
#include "crypto/fixed_keys.h"
#include "crypto/rsa_keypair.h"

namespace reqlog::crypto {
namespace {

using fixed::fromHex;

// SetUpTestSuite runs once before the fixture's tests and TearDownTestSuite once after them. The
// static pair carries the one generated key between them.
class RsaOaepTest : public testing::Test {
protected:
    // One key for the suite: a 2048-bit key takes a while to make.
    static void SetUpTestSuite() {
        auto generated = generateRsaKeyPair(2048);
        ASSERT_FALSE(generated.error) << generated.error.text;
        pair = std::move(generated.value);
    }
    // Resets the shared key when the suite ends rather than at program exit.
    static void TearDownTestSuite() { pair = {}; }

    // static inline lets the member be defined inside the class with no separate definition.
    static inline RsaKeyPair pair;
};

TEST_F(RsaOaepTest, RoundTripsThroughAGeneratedKey) {
    // The password form the client sends: the scrambled bytes and their closing zero.
    const std::string plain("pa\0ss\x80\xff", 7);
    const auto first = rsaOaepEncrypt(pair.publicKeyInfo, plain);
    const auto second = rsaOaepEncrypt(pair.publicKeyInfo, plain);
    ASSERT_FALSE(first.error) << first.error.text;
    ASSERT_FALSE(second.error) << second.error.text;

    // 2048 / 8 = 256 bytes.
    EXPECT_EQ(first.value.size(), 256u);
    EXPECT_NE(first.value, second.value) << "OAEP must draw a fresh seed each time";
    const auto decrypted = rsaOaepDecrypt(pair, first.value);
    ASSERT_FALSE(decrypted.error) << decrypted.error.text;
    EXPECT_EQ(decrypted.value, plain);
}

// With SHA-1 OAEP the limit is the modulus size less 2 × 20 + 2 bytes: 256 − 42 = 214. So 214
// bytes must pass, 215 must fail, and an empty text must round-trip.
TEST_F(RsaOaepTest, TakesTextsUpToTheModulusLessFortyTwoBytes) {
    for (const std::size_t length : {std::size_t{0}, std::size_t{214}}) {
        const std::string plain(length, 'x');
        const auto cipher = rsaOaepEncrypt(pair.publicKeyInfo, plain);
        ASSERT_FALSE(cipher.error) << length << ": " << cipher.error.text;
        const auto decrypted = rsaOaepDecrypt(pair, cipher.value);
        ASSERT_FALSE(decrypted.error) << length << ": " << decrypted.error.text;
        EXPECT_EQ(decrypted.value, plain);
    }
    const auto tooLong = rsaOaepEncrypt(pair.publicKeyInfo, std::string(215, 'x'));
    EXPECT_EQ(tooLong.error.text, plainTooLongText);
}

// The standard's byte order and padding on every platform: openssl's cipher text decrypts,
// and our cipher text under the fixed key decrypts with its private key.
TEST(RsaOaepFixedKeyTest, InteroperatesWithOpenssl) {
    const auto key = importRsaKeyPair(fromHex(fixed::privateKeyHex));
    ASSERT_FALSE(key.error) << key.error.text;
    // Import must rebuild the public key info byte for byte from the private key alone.
    EXPECT_EQ(key.value.publicKeyInfo, fromHex(fixed::publicKeyHex));

    const auto decrypted = rsaOaepDecrypt(key.value, fromHex(fixed::cipherHex));
    ASSERT_FALSE(decrypted.error) << decrypted.error.text;
    EXPECT_EQ(decrypted.value, fixed::plain);

    const auto cipher = rsaOaepEncrypt(fromHex(fixed::publicKeyHex), fixed::plain);
    ASSERT_FALSE(cipher.error) << cipher.error.text;
    // The fixed key is 1024 bits, so 128 bytes.
    EXPECT_EQ(cipher.value.size(), 128u);
    const auto again = rsaOaepDecrypt(key.value, cipher.value);
    ASSERT_FALSE(again.error) << again.error.text;
    EXPECT_EQ(again.value, fixed::plain);
}

// name becomes the case's suffix through the name generator, and error is the exact text the
// encryption must fail with.
struct BadKeyCase {
    const char* name;
    std::string key;
    std::string_view error;
};

class RsaOaepBadKeyTest : public testing::TestWithParam<BadKeyCase> {};

TEST_P(RsaOaepBadKeyTest, FailsWithItsText) {
    const auto cipher = rsaOaepEncrypt(GetParam().key, "secret");
    EXPECT_EQ(cipher.error.text, GetParam().error);
    // A failed encryption returns no partial cipher text.
    EXPECT_TRUE(cipher.value.empty());
}

// The cases below alter this valid key. Truncated drops its last byte, and BrokenModulus keeps its
// first 24 bytes and sets every later byte to 0xff.
const std::string publicKey = fromHex(fixed::publicKeyHex);

INSTANTIATE_TEST_SUITE_P(
    Keys, RsaOaepBadKeyTest,
    testing::Values(BadKeyCase{"Empty", "", keyUnreadableText},
                    BadKeyCase{"NotDer", "-----BEGIN PUBLIC KEY-----", keyUnreadableText},
                    BadKeyCase{"Truncated", publicKey.substr(0, publicKey.size() - 1), keyUnreadableText},
                    BadKeyCase{"BrokenModulus", publicKey.substr(0, 24) + std::string(publicKey.size() - 24, '\xff'),
                               keyUnreadableText},
                    BadKeyCase{"EllipticCurve", fromHex(fixed::ecPublicKeyHex), keyNotRsaText}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reqlog::crypto
