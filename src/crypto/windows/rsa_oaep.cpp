/*
 * Encrypts a short message with RSA-OAEP under a DER-encoded public key through the Windows
 * CryptoAPI. A provider is acquired, and the key is decoded, checked as RSA and imported. The
 * message is then encrypted in a buffer of the modulus's size and turned to big-endian. Any
 * failure returns a fixed error text and no cipher.
 */
#include <algorithm>
#include <cstring>
#include <limits>

#include "crypto/backend.h"
#include "crypto/crypto.h"
#include "crypto/windows/crypt_api.h"

namespace reqlog::crypto {
namespace {

Result<std::string> fail(std::string_view text) { return {{}, makeError(std::string(text))}; }

// Reads the key in the provider; its SubjectPublicKeyInfo is checked for RSA first, since
// the provider's own error would not tell a foreign key from a broken one.
Result<CryptKey> importPublicKey(HCRYPTPROV provider, std::string_view der) {
    // The decoder takes the length as a DWORD, so a longer input is reported as unreadable rather
    // than cut short.
    if (der.size() > std::numeric_limits<DWORD>::max()) return {{}, makeError(std::string(keyUnreadableText))};
    LocalMemory decoded;
    DWORD size = 0;
    // With CRYPT_DECODE_ALLOC_FLAG the decoder allocates the structure itself; decoded owns that
    // buffer, and info points into it through the import.
    if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, reinterpret_cast<const BYTE*>(der.data()),
                             static_cast<DWORD>(der.size()), CRYPT_DECODE_ALLOC_FLAG, nullptr, decoded.receive(),
                             &size)) {
        return {{}, makeError(std::string(keyUnreadableText))};
    }
    auto* info = static_cast<CERT_PUBLIC_KEY_INFO*>(decoded.get());
    if (info->Algorithm.pszObjId == nullptr || std::strcmp(info->Algorithm.pszObjId, szOID_RSA_RSA) != 0) {
        return {{}, makeError(std::string(keyNotRsaText))};
    }
    CryptKey key;
    if (!CryptImportPublicKeyInfo(provider, X509_ASN_ENCODING, info, key.receive())) {
        return {{}, makeError(std::string(keyUnreadableText))};
    }
    return {std::move(key), {}};
}

}  // namespace

Result<std::string> rsaOaepEncrypt(std::string_view subjectPublicKeyInfo, std::string_view plain) {
    CryptProvider provider;
    if (!acquireProvider(provider)) return fail(encryptFailedText);
    const auto key = importPublicKey(provider.get(), subjectPublicKeyInfo);
    if (key.error) return {{}, key.error};

    const std::size_t modulus = modulusBytes(key.value.get());
    // A size of 0 means the key's modulus could not be read, so the key counts as unreadable.
    if (modulus == 0) return fail(keyUnreadableText);
    if (plain.size() > oaepCapacity(modulus)) return fail(plainTooLongText);

    // The plaintext goes at the front of a modulus-sized buffer. CryptEncrypt works in place,
    // taking length as the input size and returning the output size, so any result shorter than a
    // full modulus counts as a failure.
    std::string cipher(modulus, '\0');
    std::memcpy(cipher.data(), plain.data(), plain.size());
    auto length = static_cast<DWORD>(plain.size());
    if (!CryptEncrypt(key.value.get(), 0, TRUE, CRYPT_OAEP, reinterpret_cast<BYTE*>(cipher.data()), &length,
                      static_cast<DWORD>(cipher.size())) ||
        length != modulus) {
        return fail(encryptFailedText);
    }
    // CryptoAPI writes the number least significant byte first; RSA's form is big-endian.
    std::reverse(cipher.begin(), cipher.end());
    return {std::move(cipher), {}};
}

}  // namespace reqlog::crypto
