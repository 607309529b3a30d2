/*
 * Renders a statement for the console by putting its bound values in place of its "?"
 * placeholders: integers as decimal digits, other values as quoted text literals.
 */
#include "orm/explain.h"

#include <charconv>

namespace reqlog::orm {
namespace {

// Any kind other than int64 is written from value.text, with each quote doubled: O'Brien becomes
// 'O''Brien'.
void appendValue(std::string& out, const mysql::Value& value) {
    if (value.kind == mysql::Value::Kind::int64) {
        char digits[24];
        auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value.int64);
        (void)ec;  // 24 bytes hold every 64-bit integer
        out.append(digits, end);
        return;
    }
    out += '\'';
    for (char c : value.text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    out += '\'';
}

}  // namespace

void appendExplained(std::string& out, std::string_view sql, std::span<const mysql::Value> values) {
    std::size_t next = 0;
    std::size_t copied = 0;
    // The loop ends once the values run out, so every later "?" is copied as it stands by the
    // final append.
    for (std::size_t i = 0; i < sql.size() && next < values.size(); ++i) {
        if (sql[i] != '?') continue;
        out.append(sql, copied, i - copied);
        appendValue(out, values[next++]);
        copied = i + 1;
    }
    // Copies the rest after the last replaced "?", or the whole statement when none was replaced.
    out.append(sql, copied);
}

}  // namespace reqlog::orm
