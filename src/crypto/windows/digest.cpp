/*
 * Computes SHA-1 and SHA-256 with CNG: opens the algorithm, creates a hash, feeds the data in
 * ULONG-sized pieces and finishes into a fixed array; any failure ends the process.
 */
#include <algorithm>
#include <limits>

#include "crypto/backend.h"
#include "crypto/crypto.h"
#include "crypto/windows/crypt_api.h"

namespace reqlog::crypto {
namespace {

template <class Digest>
Digest digest(const wchar_t* algorithm, std::string_view data, const char* name) {
    AlgorithmProvider provider;
    // Declared after its provider, so the hash is destroyed before the provider closes.
    HashObject hash;
    // A negative NTSTATUS is a failure.
    if (BCryptOpenAlgorithmProvider(provider.receive(), algorithm, nullptr, 0) < 0 ||
        BCryptCreateHash(provider.get(), hash.receive(), nullptr, 0, nullptr, 0, 0) < 0) {
        resourcesExhausted(name);
    }
    while (!data.empty()) {
        const std::size_t n = std::min<std::size_t>(data.size(), std::numeric_limits<ULONG>::max());
        // BCryptHashData takes a non-const pointer to input it only reads.
        auto* bytes = reinterpret_cast<PUCHAR>(const_cast<char*>(data.data()));
        if (BCryptHashData(hash.get(), bytes, static_cast<ULONG>(n), 0) < 0) resourcesExhausted(name);
        data.remove_prefix(n);
    }
    Digest out{};
    // The array's size, 20 or 32 bytes, is the digest length of the chosen algorithm.
    if (BCryptFinishHash(hash.get(), out.data(), static_cast<ULONG>(out.size()), 0) < 0) {
        resourcesExhausted(name);
    }
    return out;
}

}  // namespace

Sha1Digest sha1(std::string_view data) { return digest<Sha1Digest>(BCRYPT_SHA1_ALGORITHM, data, "SHA-1"); }

Sha256Digest sha256(std::string_view data) {
    return digest<Sha256Digest>(BCRYPT_SHA256_ALGORITHM, data, "SHA-256");
}

}  // namespace reqlog::crypto
