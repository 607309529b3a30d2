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

// The texts of this layer's errors, the same on every platform.
inline constexpr std::string_view keyUnreadableText = "crypto: cannot read the public key";
inline constexpr std::string_view keyNotRsaText = "crypto: the public key is not an RSA key";
inline constexpr std::string_view plainTooLongText = "crypto: text too long for the RSA key";
inline constexpr std::string_view encryptFailedText = "crypto: RSA encryption failed";
inline constexpr std::string_view randomFailedText = "crypto: no random bytes from the system";

// The digests are computed in-process and cannot fail short of exhausted resources, which
// end the process with status 2 as any other exhausted memory does.
Sha1Digest sha1(std::string_view data);
Sha256Digest sha256(std::string_view data);

// Fills `out` from the operating system's cryptographic random source.
// Fails with randomFailedText; `out` is then of no use.
[[nodiscard]] Error randomBytes(std::span<std::uint8_t> out);

// Encrypts `plain` with RSA-OAEP (SHA-1, MGF1 with SHA-1, no label) under the public key
// `subjectPublicKeyInfo`, the DER bytes of an X.509 SubjectPublicKeyInfo (the body of a
// "PUBLIC KEY" PEM block). The result is as long as the key's modulus, big-endian.
// Fails with keyUnreadableText, keyNotRsaText, plainTooLongText (more than the modulus
// length less 42 bytes) or encryptFailedText.
[[nodiscard]] Result<std::string> rsaOaepEncrypt(std::string_view subjectPublicKeyInfo,
                                                 std::string_view plain);

}  // namespace reqlog::crypto
