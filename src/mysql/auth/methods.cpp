/*
 * Turns the plugin name the server announces into a Method, then builds that method's first
 * authentication response. Native and caching_sha2 get their scrambles and sha256 gets a one-byte
 * reply; declined or unknown methods get an error value instead of bytes.
 */
#include "mysql/auth/methods.h"

#include "mysql/auth/scramble.h"

namespace reqlog::mysql::auth {

Method methodNamed(std::string_view name) {
    if (name == protocol::nativeMethod) return Method::native;
    if (name == cachingSha2Name) return Method::cachingSha2;
    if (name == sha256Name) return Method::sha256;
    if (name == "mysql_clear_password") return Method::clearPassword;
    if (name == oldPasswordName) return Method::oldPassword;
    // Any unmatched name, the empty one included, becomes unknown.
    return Method::unknown;
}

Result<std::string> firstResponse(Method method, std::string_view password, const protocol::Nonce& nonce) {
    switch (method) {
    case Method::native: return {nativeScramble(password, nonce), {}};
    case Method::cachingSha2: return {cachingSha2Scramble(password, nonce), {}};
    // The reply is always one byte here: 0 when the password is empty, otherwise 1.
    case Method::sha256: return {password.empty() ? std::string(1, '\0') : std::string(1, '\1'), {}};
    case Method::clearPassword:
        return {{}, makeError("this user requires clear text authentication. If you still want to use it, please add "
                              "'allowCleartextPasswords=1' to your DSN")};
    case Method::oldPassword:
        return {{}, makeError("this user requires old password authentication. If you still want to use it, please add "
                              "'allowOldPasswords=1' to your DSN. See also https://mariadb.com/kb/en/old_passwords/")};
    case Method::unknown: break;
    }
    // Reached for Method::unknown and for any value outside the enum, since the switch has no
    // default.
    return {{}, makeError(std::string(unknownMethodText))};
}

}  // namespace reqlog::mysql::auth
