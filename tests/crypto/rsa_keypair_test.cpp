/*
 * Tests RSA key pairs. A generated key's size shows in its cipher text length. Import refuses
 * anything that is not a whole private key. Decryption refuses altered cipher texts and an empty
 * key pair, each failure with its fixed error text.
 */
#include "crypto/rsa_keypair.h"

#include <gtest/gtest.h>

#include <string>

#include "crypto/crypto.h"
#include "crypto/fixed_keys.h"

namespace reqlog::crypto {
namespace {

using fixed::fromHex;

TEST(RsaKeyPairTest, GeneratesKeysOfTheAskedSize) {
    const auto pair = generateRsaKeyPair(1024);
    ASSERT_FALSE(pair.error) << pair.error.text;
    const auto cipher = rsaOaepEncrypt(pair.value.publicKeyInfo, "x");
    ASSERT_FALSE(cipher.error) << cipher.error.text;
    // A 1024-bit modulus gives 1024 / 8 = 128-byte cipher texts, whatever the plaintext length.
    EXPECT_EQ(cipher.value.size(), 128u);
}

TEST(RsaKeyPairTest, ImportRejectsWhatIsNoPrivateKey) {
    // An empty string, a valid public key rather than a private one, and the private key cut to
    // its first 100 bytes.
    for (const std::string& key : {std::string(), fromHex(fixed::publicKeyHex),
                                  fromHex(fixed::privateKeyHex).substr(0, 100)}) {
        EXPECT_EQ(importRsaKeyPair(key).error.text, privateKeyUnreadableText) << key.size();
    }
}

TEST(RsaKeyPairTest, DecryptRejectsCipherTextsNotMadeForTheKey) {
    const auto key = importRsaKeyPair(fromHex(fixed::privateKeyHex));
    ASSERT_FALSE(key.error) << key.error.text;
    const std::string cipher = fromHex(fixed::cipherHex);
    std::string flipped = cipher;
    // The flipped copy keeps the full 128-byte length, so no length check can reject it and
    // decryption itself must fail.
    flipped[64] = static_cast<char>(flipped[64] ^ 1);

    for (const std::string& bad : {flipped, cipher.substr(1), cipher + '\0', std::string()}) {
        EXPECT_EQ(rsaOaepDecrypt(key.value, bad).error.text, decryptFailedText) << bad.size();
    }
    // A default-constructed RsaKeyPair must fail with the same text as a wrong cipher text.
    EXPECT_EQ(rsaOaepDecrypt(RsaKeyPair{}, cipher).error.text, decryptFailedText);
}

}  // namespace
}  // namespace reqlog::crypto
