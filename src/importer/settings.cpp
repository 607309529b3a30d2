/*
 * Builds the database connection settings from environment variables, with a built-in fallback for
 * each. setting looks up one variable, and parsePort validates the port text separately. A bad
 * port is reported as an error alongside otherwise complete settings.
 */
#include "importer/settings.h"

#include <optional>
#include <string>
#include <utility>

#include "platform/process.h"

namespace reqlog {
namespace {

constexpr const char* defaultHost = "10.77.0.12";
constexpr std::uint16_t defaultPort = 3306;
constexpr const char* defaultUser = "zekfat";
constexpr const char* defaultDatabase = "zek_fat";

std::string setting(const char* name, const char* fallback) {
    // Any value the lookup returns replaces the fallback.
    std::optional<std::string> value = platform::environmentVariable(name);
    return value ? std::move(*value) : std::string(fallback);
}

// Only plain decimal digits from 1 to 65535: no sign, no blank, no other base.
bool parsePort(const std::string& text, std::uint16_t& port) {
    // At most five digits keeps the number below 100000, so the loop cannot overflow. "65536"
    // passes the length test but fails the range test, and "0" fails the range test too.
    if (text.empty() || text.size() > 5) return false;
    unsigned number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    if (number < 1 || number > 65535) return false;
    port = static_cast<std::uint16_t>(number);
    return true;
}

}  // namespace

Result<mysql::Config> readSettings() {
    Result<mysql::Config> result;
    mysql::Config& config = result.value;
    config.host = setting("REQLOG_DB_HOST", defaultHost);
    config.user = setting("REQLOG_DB_USER", defaultUser);
    config.password = setting("REQLOG_DB_PASSWORD", "");
    config.database = setting("REQLOG_DB_NAME", defaultDatabase);
    config.port = defaultPort;
    if (std::optional<std::string> port = platform::environmentVariable("REQLOG_DB_PORT")) {
        // parsePort writes only on success, so a bad value leaves port at 3306 while the error is
        // returned with the rest of the settings.
        if (!parsePort(*port, config.port)) {
            result.error = makeError("REQLOG_DB_PORT: \"" + *port + "\" is not a port number from 1 to 65535");
        }
    }
    return result;
}

}  // namespace reqlog
