/*
 * Fills a buffer from the system-preferred random generator through BCryptGenRandom, in
 * ULONG-sized pieces.
 */
#include <algorithm>
#include <limits>

#include "crypto/crypto.h"
#include "crypto/windows/crypt_api.h"

namespace reqlog::crypto {

Error randomBytes(std::span<std::uint8_t> out) {
    while (!out.empty()) {
        const std::size_t n = std::min<std::size_t>(out.size(), std::numeric_limits<ULONG>::max());
        // A negative NTSTATUS is failure; out is then partly filled.
        if (BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(n), BCRYPT_USE_SYSTEM_PREFERRED_RNG) < 0) {
            return makeError(std::string(randomFailedText));
        }
        out = out.subspan(n);
    }
    return {};
}

}  // namespace reqlog::crypto
