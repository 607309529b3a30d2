/*
 * Gives tests RSA key pairs on CryptoAPI: each pair keeps its own in-memory provider and key.
 * Generation or import puts a key into a fresh provider, and pairOf derives the DER
 * SubjectPublicKeyInfo from the exported public blob, so the encrypting side can read it.
 * rsaOaepDecrypt reverses the big-endian cipher into CryptoAPI's byte order and decrypts in place
 * with OAEP. Each failure returns a fixed text from rsa_keypair.h.
 */
#include "crypto/rsa_keypair.h"

#include <algorithm>
#include <limits>
#include <string>

#include "crypto/windows/crypt_api.h"

namespace reqlog::crypto {

// The provider is kept with the key because a CryptoAPI key lives in its provider's context.
struct RsaPrivateKey {
    CryptProvider provider;
    CryptKey key;  // declared after its provider, so released before it
};

void RsaPrivateKeyDeleter::operator()(RsaPrivateKey* key) const { delete key; }

namespace {

template <class T>
Result<T> fail(std::string_view text) {
    return {{}, makeError(std::string(text))};
}

// Encodes a DER object with `structType` from `input`; empty when the system refuses.
std::string encode(LPCSTR structType, const void* input) {
    // CRYPT_ENCODE_ALLOC_FLAG makes the system allocate the output, which LocalMemory frees with
    // LocalFree; length receives its size.
    LocalMemory der;
    DWORD length = 0;
    if (!CryptEncodeObjectEx(X509_ASN_ENCODING, structType, input, CRYPT_ENCODE_ALLOC_FLAG, nullptr, der.receive(),
                             &length)) {
        return {};
    }
    return std::string(static_cast<const char*>(der.get()), length);
}

// The key's SubjectPublicKeyInfo, built from its public blob so that it does not depend on
// how the provider files the key; empty on failure.
std::string publicKeyInfoOf(HCRYPTKEY key) {
    DWORD length = 0;
    // Export is called twice: first for the blob's size, then to fill a buffer of that size.
    if (!CryptExportKey(key, 0, PUBLICKEYBLOB, 0, nullptr, &length)) return {};
    std::string blob(length, '\0');
    if (!CryptExportKey(key, 0, PUBLICKEYBLOB, 0, reinterpret_cast<BYTE*>(blob.data()), &length)) return {};
    // RSA_CSP_PUBLICKEYBLOB encodes the public blob as the DER of a PKCS #1 RSAPublicKey, which
    // becomes the bit string below.
    std::string rsaPublicKey = encode(RSA_CSP_PUBLICKEYBLOB, blob.data());
    if (rsaPublicKey.empty()) return {};

    BYTE nullParameters[] = {0x05, 0x00};  // the DER NULL that RSA's algorithm carries
    CERT_PUBLIC_KEY_INFO info{};
    // The struct field is not const but is only read.
    info.Algorithm.pszObjId = const_cast<LPSTR>(szOID_RSA_RSA);
    info.Algorithm.Parameters = {sizeof nullParameters, nullParameters};
    // The public key is a bit string with no unused bits.
    info.PublicKey = {static_cast<DWORD>(rsaPublicKey.size()), reinterpret_cast<BYTE*>(rsaPublicKey.data()), 0};
    return encode(X509_PUBLIC_KEY_INFO, &info);
}

Result<RsaKeyPair> pairOf(CryptProvider provider, CryptKey key, std::string_view failure) {
    RsaKeyPair pair;
    pair.publicKeyInfo = publicKeyInfoOf(key.get());
    // On failure the provider and key are released by their owners as they leave scope.
    if (pair.publicKeyInfo.empty()) return fail<RsaKeyPair>(failure);
    pair.privateKey.reset(new RsaPrivateKey{std::move(provider), std::move(key)});
    return {std::move(pair), {}};
}

}  // namespace

Result<RsaKeyPair> generateRsaKeyPair(int bits) {
    CryptProvider provider;
    CryptKey key;
    // CryptGenKey takes the key length in the upper 16 bits of its flags, so bits above 0xffff
    // cannot be expressed: 2048 becomes 0x08000000.
    if (bits <= 0 || bits > 0xffff || !acquireProvider(provider) ||
        !CryptGenKey(provider.get(), AT_KEYEXCHANGE, static_cast<DWORD>(bits) << 16, key.receive())) {
        return fail<RsaKeyPair>(keyGenerationFailedText);
    }
    return pairOf(std::move(provider), std::move(key), keyGenerationFailedText);
}

Result<RsaKeyPair> importRsaKeyPair(std::string_view rsaPrivateKey) {
    LocalMemory blob;
    DWORD length = 0;
    // The size is checked before the cast to DWORD; CRYPT_DECODE_ALLOC_FLAG makes the system
    // allocate the decoded private key blob, and length receives its size.
    if (rsaPrivateKey.size() > std::numeric_limits<DWORD>::max() ||
        !CryptDecodeObjectEx(X509_ASN_ENCODING, PKCS_RSA_PRIVATE_KEY,
                             reinterpret_cast<const BYTE*>(rsaPrivateKey.data()),
                             static_cast<DWORD>(rsaPrivateKey.size()), CRYPT_DECODE_ALLOC_FLAG, nullptr,
                             blob.receive(), &length)) {
        return fail<RsaKeyPair>(privateKeyUnreadableText);
    }
    CryptProvider provider;
    CryptKey key;
    if (!acquireProvider(provider) ||
        !CryptImportKey(provider.get(), static_cast<const BYTE*>(blob.get()), length, 0, 0, key.receive())) {
        return fail<RsaKeyPair>(privateKeyUnreadableText);
    }
    return pairOf(std::move(provider), std::move(key), privateKeyUnreadableText);
}

Result<std::string> rsaOaepDecrypt(const RsaKeyPair& pair, std::string_view cipher) {
    if (!pair.privateKey) return fail<std::string>(decryptFailedText);
    const HCRYPTKEY key = pair.privateKey->key.get();
    // modulusBytes gives 0 when unknown, so the empty check keeps an empty cipher from passing as
    // a match.
    if (cipher.empty() || cipher.size() != modulusBytes(key)) return fail<std::string>(decryptFailedText);

    // CryptoAPI reads the number least significant byte first.
    std::string plain(cipher.rbegin(), cipher.rend());
    // Length goes in as the cipher's size and comes back as the plain text's: 256 bytes in for a
    // 2048-bit key, 5 out for a 5-byte text.
    auto length = static_cast<DWORD>(plain.size());
    // TRUE marks the final block; CRYPT_OAEP selects OAEP padding for the in-place decryption.
    if (!CryptDecrypt(key, 0, TRUE, CRYPT_OAEP, reinterpret_cast<BYTE*>(plain.data()), &length)) {
        return fail<std::string>(decryptFailedText);
    }
    plain.resize(length);
    return {std::move(plain), {}};
}

}  // namespace reqlog::crypto
