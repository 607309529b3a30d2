/*
 * Gives tests RSA key pairs on OpenSSL: generation or import yields an EVP_PKEY, and pairOf
 * exports its public half as DER SubjectPublicKeyInfo and moves the key into the RsaPrivateKey
 * that the pair owns. rsaOaepDecrypt then decrypts with that key under the OAEP settings of
 * useOaepSha1. Each failure clears OpenSSL's error queue and returns a fixed text from
 * rsa_keypair.h.
 */
#include "crypto/rsa_keypair.h"

#include <openssl/err.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "crypto/openssl/evp.h"

namespace reqlog::crypto {

struct RsaPrivateKey {
    Pkey key;
};

// Defined here, where RsaPrivateKey is complete, so deleting it runs the Pkey destructor.
void RsaPrivateKeyDeleter::operator()(RsaPrivateKey* key) const { delete key; }

namespace {

template <class T>
Result<T> fail(std::string_view text) {
    ERR_clear_error();
    return {{}, makeError(std::string(text))};
}

Result<RsaKeyPair> pairOf(Pkey key, std::string_view failure) {
    unsigned char* der = nullptr;
    // With der null, i2d_PUBKEY allocates the buffer, which OPENSSL_free releases once copied; no
    // length above zero means nothing was allocated.
    const int length = i2d_PUBKEY(key.get(), &der);
    if (length <= 0) return fail<RsaKeyPair>(failure);
    RsaKeyPair pair;
    pair.publicKeyInfo.assign(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length));
    OPENSSL_free(der);
    // The key moves into the pair only after the public info is copied, so a failure above leaves
    // it to Pkey to free.
    pair.privateKey.reset(new RsaPrivateKey{std::move(key)});
    return {std::move(pair), {}};
}

}  // namespace

Result<RsaKeyPair> generateRsaKeyPair(int bits) {
    // Refused before the cast to unsigned, where -1 would become a huge size.
    if (bits <= 0) return fail<RsaKeyPair>(keyGenerationFailedText);
    Pkey key(EVP_RSA_gen(static_cast<unsigned>(bits)));
    if (!key) return fail<RsaKeyPair>(keyGenerationFailedText);
    return pairOf(std::move(key), keyGenerationFailedText);
}

Result<RsaKeyPair> importRsaKeyPair(std::string_view rsaPrivateKey) {
    const auto* der = reinterpret_cast<const unsigned char*>(rsaPrivateKey.data());
    // With EVP_PKEY_RSA, d2i_PrivateKey reads PKCS #1 RSAPrivateKey DER; it advances der, which is
    // not used afterwards.
    Pkey key(d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &der, static_cast<long>(rsaPrivateKey.size())));
    if (!key) return fail<RsaKeyPair>(privateKeyUnreadableText);
    return pairOf(std::move(key), privateKeyUnreadableText);
}

Result<std::string> rsaOaepDecrypt(const RsaKeyPair& pair, std::string_view cipher) {
    if (!pair.privateKey) return fail<std::string>(decryptFailedText);
    const PkeyCtx ctx(EVP_PKEY_CTX_new(pair.privateKey->key.get(), nullptr));
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 || !useOaepSha1(ctx.get())) {
        return fail<std::string>(decryptFailedText);
    }
    const auto* in = reinterpret_cast<const unsigned char*>(cipher.data());
    std::size_t length = 0;
    // The first call, without an output buffer, gives the largest possible length; the second
    // writes the plain text and its true length, e.g. 5 bytes out of a 256-byte buffer for a
    // 2048-bit key, which resize then trims.
    if (EVP_PKEY_decrypt(ctx.get(), nullptr, &length, in, cipher.size()) != 1) {
        return fail<std::string>(decryptFailedText);
    }
    std::string plain(length, '\0');
    if (EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &length, in,
                         cipher.size()) != 1) {
        return fail<std::string>(decryptFailedText);
    }
    plain.resize(length);
    return {std::move(plain), {}};
}

}  // namespace reqlog::crypto
