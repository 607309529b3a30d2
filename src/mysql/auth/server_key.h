#pragma once

// The server's RSA public key as the methods receive it, and the password encrypted with it.

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "mysql/protocol/greeting.h"

namespace reqlog::mysql::auth {

// The DER bytes of the first PEM block in `text`, or nothing when there is no complete block
// whose body is valid base64.
std::optional<std::string> pemBlock(std::string_view text);

// The password and one zero byte, each XOR-ed with nonce[i % 20], encrypted with RSA-OAEP under
// the key `subjectPublicKeyInfo`. Fails with the key reader's or the encryption's error.
[[nodiscard]] Result<std::string> encryptPassword(std::string_view password, const protocol::Nonce& nonce,
                                                  std::string_view subjectPublicKeyInfo);

}  // namespace reqlog::mysql::auth
