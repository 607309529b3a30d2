/*
 * Encrypts under an RSA public key: the DER SubjectPublicKeyInfo is parsed, checked to be RSA and
 * checked against oaepCapacity, then an encryption context set to OAEP with SHA-1 writes a cipher
 * exactly as long as the modulus. useOaepSha1 is also used by the decryption of the test key
 * pairs.
 */
#include <openssl/err.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "crypto/backend.h"
#include "crypto/crypto.h"
#include "crypto/openssl/evp.h"

namespace reqlog::crypto {
namespace {

// Leaves OpenSSL's error queue empty, so that no later caller reads our failure as its own.
Result<std::string> fail(std::string_view text) {
    ERR_clear_error();
    return {{}, makeError(std::string(text))};
}

}  // namespace

bool useOaepSha1(EVP_PKEY_CTX* ctx) {
    // OpenSSL accepts the OAEP digest only once the padding is OAEP, so the order matters; &&
    // stops at the first refusal.
    return EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING) > 0 &&
           EVP_PKEY_CTX_set_rsa_oaep_md(ctx, EVP_sha1()) > 0 &&
           EVP_PKEY_CTX_set_rsa_mgf1_md(ctx, EVP_sha1()) > 0;
}

Result<std::string> rsaOaepEncrypt(std::string_view subjectPublicKeyInfo, std::string_view plain) {
    const auto* der = reinterpret_cast<const unsigned char*>(subjectPublicKeyInfo.data());
    const Pkey key(d2i_PUBKEY(nullptr, &der, static_cast<long>(subjectPublicKeyInfo.size())));
    if (!key) return fail(keyUnreadableText);
    // A readable key of another type, such as an EC key, is refused here.
    if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) return fail(keyNotRsaText);

    const auto modulusBytes = static_cast<std::size_t>(EVP_PKEY_get_size(key.get()));
    // For a 2048-bit key modulusBytes is 256 and the capacity 214, so a 215-byte plain text fails.
    if (plain.size() > oaepCapacity(modulusBytes)) return fail(plainTooLongText);

    const PkeyCtx ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 || !useOaepSha1(ctx.get())) {
        return fail(encryptFailedText);
    }
    std::string cipher(modulusBytes, '\0');
    // Length goes in as the buffer size and comes back as the written size; any other size than
    // the modulus counts as failure.
    std::size_t length = cipher.size();
    if (EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()), &length,
                         reinterpret_cast<const unsigned char*>(plain.data()), plain.size()) != 1 ||
        length != modulusBytes) {
        return fail(encryptFailedText);
    }
    return {std::move(cipher), {}};
}

}  // namespace reqlog::crypto
