#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"

namespace reqlog::crypto {

using Sha1Digest = std::array<std::uint8_t, 20>;
using Sha256Digest = std::array<std::uint8_t, 32>;

Sha1Digest sha1(std::string_view data);
Sha256Digest sha256(std::string_view data);

// Fills `out` from the operating system's cryptographic random source.
[[nodiscard]] Error randomBytes(std::span<std::uint8_t> out);

// Encrypts `plain` with RSA-OAEP (SHA-1, MGF1 with SHA-1, no label) under the public key
// `subjectPublicKeyInfo`, the DER bytes of an X.509 SubjectPublicKeyInfo (the body of a
// "PUBLIC KEY" PEM block). The result is as long as the key's modulus.
// Fails when the key cannot be read or is not an RSA key, or the text is too long for it.
[[nodiscard]] Result<std::string> rsaOaepEncrypt(std::string_view subjectPublicKeyInfo,
                                                 std::string_view plain);

}  // namespace reqlog::crypto
