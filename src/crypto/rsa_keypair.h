#pragma once

// RSA private keys, for tests only: the scripted server peers of the client's tests play
// a server that sends its public key and decrypts the password the client encrypted.
// The system itself only ever encrypts (crypto.h).

#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"

namespace reqlog::crypto {

inline constexpr std::string_view keyGenerationFailedText = "crypto: RSA key generation failed";
inline constexpr std::string_view privateKeyUnreadableText = "crypto: cannot read the private key";
inline constexpr std::string_view decryptFailedText = "crypto: RSA decryption failed";

// The backend's private key; complete only inside the backend.
struct RsaPrivateKey;
struct RsaPrivateKeyDeleter {
    void operator()(RsaPrivateKey* key) const;
};

// An RSA key pair. Move-only: it owns the private key, released when the pair dies.
struct RsaKeyPair {
    std::unique_ptr<RsaPrivateKey, RsaPrivateKeyDeleter> privateKey;
    std::string publicKeyInfo;  // DER X.509 SubjectPublicKeyInfo, as rsaOaepEncrypt takes it
};

// Makes a new key pair with a modulus of `bits` bits (public exponent 65537).
// Fails with keyGenerationFailedText.
[[nodiscard]] Result<RsaKeyPair> generateRsaKeyPair(int bits);

// Reads a fixed key pair from the DER bytes of a PKCS #1 RSAPrivateKey (the body of an
// "RSA PRIVATE KEY" PEM block). Fails with privateKeyUnreadableText.
[[nodiscard]] Result<RsaKeyPair> importRsaKeyPair(std::string_view rsaPrivateKey);

// Decrypts an RSA-OAEP (SHA-1, MGF1 with SHA-1, no label) cipher text, big-endian and as
// long as the modulus. Fails with decryptFailedText, also for a pair without a key.
[[nodiscard]] Result<std::string> rsaOaepDecrypt(const RsaKeyPair& pair, std::string_view cipher);

}  // namespace reqlog::crypto
