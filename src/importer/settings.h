#pragma once

#include "base/error.h"
#include "mysql/connection.h"

namespace reqlog {

// The connection settings from the environment, each used exactly as given:
//   REQLOG_DB_HOST      the server's address; unset: the built-in private-network default
//   REQLOG_DB_PORT      a number from 1 to 65535; unset: 3306
//   REQLOG_DB_USER      unset: zekfat
//   REQLOG_DB_PASSWORD  unset: empty; nothing ever writes it out
//   REQLOG_DB_NAME      unset: zek_fat
// Fails, naming the setting, when the port is not such a number.
[[nodiscard]] Result<mysql::Config> readSettings();

}  // namespace reqlog
