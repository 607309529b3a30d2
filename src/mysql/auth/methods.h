#pragma once

// The authentication methods the client knows, and the first response of each.

#include <string>
#include <string_view>

#include "base/error.h"
#include "mysql/protocol/greeting.h"

namespace reqlog::mysql::auth {

enum class Method { native, cachingSha2, sha256, clearPassword, oldPassword, unknown };

inline constexpr std::string_view cachingSha2Name = "caching_sha2_password";
inline constexpr std::string_view sha256Name = "sha256_password";
inline constexpr std::string_view oldPasswordName = "mysql_old_password";
inline constexpr std::string_view unknownMethodText = "this authentication plugin is not supported";

Method methodNamed(std::string_view name);

// The first response of `method`: native and caching_sha2 send their scramble (nothing for
// an empty password); sha256_password asks for the server's key with the byte 1, or sends a
// zero byte for an empty password. A refused method fails with its refusal text and an
// unknown one with "this authentication plugin is not supported"; the caller writes the line
// that names an unknown method.
[[nodiscard]] Result<std::string> firstResponse(Method method, std::string_view password,
                                                const protocol::Nonce& nonce);

}  // namespace reqlog::mysql::auth
