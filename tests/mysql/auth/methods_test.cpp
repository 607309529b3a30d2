/*
 * Checks the first reply built for each authentication plugin. methodNamed maps the plugin name to
 * a Method, and firstResponse turns it, the password and a nonce into response bytes or an error.
 * The test checks lengths for the scrambling plugins, fixed bytes where they do not depend on the
 * nonce, and exact texts for the refused and unknown plugins.
 */
#include "mysql/auth/methods.h"

#include <gtest/gtest.h>

namespace reqlog::mysql::auth {
namespace {

const protocol::Nonce nonce{};

TEST(MethodsTest, FirstResponses) {
    struct Case {
        const char* name;
        const char* password;
        std::size_t length;
        // Null where only the length is checked.
        const char* bytes;  // checked when not null
    };
    const Case cases[] = {
        {"mysql_native_password", "secret", 20, nullptr},
        {"mysql_native_password", "", 0, ""},
        {"caching_sha2_password", "secret", 32, nullptr},
        {"caching_sha2_password", "", 0, ""},
        {"sha256_password", "secret", 1, "\x01"},
        {"sha256_password", "", 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " with password '" + c.password + "'");
        auto [response, error] = firstResponse(methodNamed(c.name), c.password, nonce);
        ASSERT_FALSE(error) << error.text;
        EXPECT_EQ(response.size(), c.length);
        if (c.bytes) {
            EXPECT_EQ(response, c.bytes);
        }
    }
    // sha256_password answers an empty password with one zero byte, which the table cannot hold:
    // compared as a C string, "\0" would read as empty.
    EXPECT_EQ(firstResponse(Method::sha256, "", nonce).value, std::string(1, '\0'));
}

TEST(MethodsTest, RefusedAndUnknownMethods) {
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"mysql_clear_password",
         "this user requires clear text authentication. If you still want to use it, please add "
         "'allowCleartextPasswords=1' to your DSN"},
        {"mysql_old_password",
         "this user requires old password authentication. If you still want to use it, please add "
         "'allowOldPasswords=1' to your DSN. See also https://mariadb.com/kb/en/old_passwords/"},
        {"auth_gssapi_client", "this authentication plugin is not supported"},
        {"", "this authentication plugin is not supported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = firstResponse(methodNamed(c.name), "secret", nonce);
        EXPECT_EQ(result.error.text, c.text);
    }
}

}  // namespace
}  // namespace reqlog::mysql::auth
