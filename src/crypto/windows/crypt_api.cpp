/*
 * Opens the in-memory RSA and AES provider and reads a key's modulus length from its KP_KEYLEN
 * bits.
 */
#include "crypto/windows/crypt_api.h"

namespace reqlog::crypto {

bool acquireProvider(CryptProvider& provider) {
    return CryptAcquireContextW(provider.receive(), nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT) != FALSE;
}

std::size_t modulusBytes(HCRYPTKEY key) {
    DWORD bits = 0;
    DWORD size = sizeof bits;
    if (!CryptGetKeyParam(key, KP_KEYLEN, reinterpret_cast<BYTE*>(&bits), &size, 0)) return 0;
    // Rounds bits up to whole bytes: 2048 gives 256, 1025 gives 129.
    return (bits + 7) / 8;
}

}  // namespace reqlog::crypto
