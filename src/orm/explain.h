#pragma once

#include <span>
#include <string>
#include <string_view>

#include "mysql/value.h"

namespace reqlog::orm {

// Appends the statement as the console shows it: each "?" of `sql` replaced by the next
// value, a text in single quotes with its own quotes doubled, an integer in decimal. A "?"
// after the last value stays as it is, and the values themselves are not searched again.
// For the console only: statements reach the server with their values apart.
void appendExplained(std::string& out, std::string_view sql, std::span<const mysql::Value> values);

}  // namespace reqlog::orm
