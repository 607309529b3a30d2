#pragma once

#include <cstdint>
#include <string_view>

namespace reqlog {

// One request-time line, and one row of the table `log_record`.
// The texts are views into the text store of the file's record list (LogRecordList), which
// owns their bytes; a record is valid as long as its list is. Kept small on purpose: a
// file's records are all held in memory until its end.
struct LogRecord {
    std::int64_t ID = 0;            // 0 until the server assigns the key
    std::string_view RequestTime;   // date, one blank, time: 19 bytes
    std::int64_t DurationMs = 0;
    std::string_view URI;
    std::string_view RequestParams;  // always empty
    std::string_view ResponseData;   // always empty

    std::string_view TableName() const { return "log_record"; }
};

}  // namespace reqlog
