/*
 * Computes SHA-1 and SHA-256 with OpenSSL's one-shot EVP_Digest through one template; a missing
 * algorithm or failed digest ends the process, so callers always get a full digest.
 */
#include <openssl/evp.h>

#include "crypto/backend.h"
#include "crypto/crypto.h"

namespace reqlog::crypto {
namespace {

template <class Digest>
Digest digest(const EVP_MD* md, std::string_view data, const char* name) {
    Digest out{};
    // The array's size is the algorithm's digest length, so the written length is not read back.
    if (md == nullptr || EVP_Digest(data.data(), data.size(), out.data(), nullptr, md, nullptr) != 1) {
        resourcesExhausted(name);
    }
    return out;
}

}  // namespace

Sha1Digest sha1(std::string_view data) { return digest<Sha1Digest>(EVP_sha1(), data, "SHA-1"); }

Sha256Digest sha256(std::string_view data) { return digest<Sha256Digest>(EVP_sha256(), data, "SHA-256"); }

}  // namespace reqlog::crypto
