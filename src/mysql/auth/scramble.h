#pragma once

// The scrambles by which a client proves it knows the password without sending it.

#include <string>
#include <string_view>

#include "mysql/protocol/greeting.h"

namespace reqlog::mysql::auth {

// mysql_native_password: SHA1(password) XOR SHA1(nonce + SHA1(SHA1(password))), 20 bytes;
// empty for an empty password.
std::string nativeScramble(std::string_view password, const protocol::Nonce& nonce);

// caching_sha2_password: SHA256(password) XOR SHA256(SHA256(SHA256(password)) + nonce),
// 32 bytes; empty for an empty password.
std::string cachingSha2Scramble(std::string_view password, const protocol::Nonce& nonce);

}  // namespace reqlog::mysql::auth
