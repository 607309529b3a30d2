#pragma once

// What the two backends share. Included by the backends only.

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace reqlog::crypto {

// OAEP with SHA-1 spends two digests and two bytes of the modulus on its padding.
constexpr std::size_t oaepCapacity(std::size_t modulusBytes) {
    constexpr std::size_t padding = 2 * 20 + 2;
    return modulusBytes > padding ? modulusBytes - padding : 0;
}

// A digest over memory fails only when the system is out of resources; the process then
// ends as it does on exhausted memory.
[[noreturn]] inline void resourcesExhausted(const char* what) {
    std::fprintf(stderr, "crypto: %s failed: out of resources\n", what);
    std::_Exit(2);
}

}  // namespace reqlog::crypto
