#pragma once

#include <optional>
#include <string_view>

namespace reqlog {

// The four groups of a request-time fragment, as views into the matched line.
struct RequestLine {
    std::string_view date;      // "YYYY-MM-DD", digits unchecked for range
    std::string_view time;      // "HH:MM:SS"
    std::string_view duration;  // one or more ASCII digits
    std::string_view uri;       // the rest of the line after "uri=", possibly empty
};

// Finds the leftmost fragment of the form
//   [DATE WS TIME] WS 请求耗时：DIGITS ms, WS uri=URI
// anywhere in `line`, where WS is one of tab, line feed, form feed, carriage return or blank,
// digits are ASCII only, and URI runs up to the next line feed or the end. Works on bytes:
// invalid UTF-8 is kept in URI and prevents a match elsewhere. Time linear in the line,
// no memory of its own. Nothing when the line holds no such fragment.
std::optional<RequestLine> matchRequestLine(std::string_view line);

}  // namespace reqlog
