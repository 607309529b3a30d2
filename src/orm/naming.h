#pragma once

#include <string>
#include <string_view>

namespace reqlog::orm {

// The column name of a field: lower snake case, where a run of capitals is one word, so
// "ID" gives "id", "URI" gives "uri", "RequestTime" gives "request_time" and "UserID" gives
// "user_id". Bytes other than ASCII letters are kept as they are.
std::string columnName(std::string_view fieldName);

}  // namespace reqlog::orm
