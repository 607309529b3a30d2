/*
 * Fills a buffer from OpenSSL's RAND_bytes, in pieces of at most INT_MAX bytes because RAND_bytes
 * takes an int length.
 */
#include <algorithm>
#include <climits>

#include <openssl/err.h>
#include <openssl/rand.h>

#include "crypto/crypto.h"

namespace reqlog::crypto {

Error randomBytes(std::span<std::uint8_t> out) {
    while (!out.empty()) {
        const std::size_t n = std::min<std::size_t>(out.size(), INT_MAX);
        if (RAND_bytes(out.data(), static_cast<int>(n)) != 1) {
            // Empties OpenSSL's error queue; bytes already written stay in out.
            ERR_clear_error();
            return makeError(std::string(randomFailedText));
        }
        out = out.subspan(n);
    }
    return {};
}

}  // namespace reqlog::crypto
