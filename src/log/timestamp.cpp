/*
 * Writes a LocalTime as a fixed-layout log stamp: appendPadded formats each number with
 * std::to_chars and left-pads it with zeros.
 */
#include "log/timestamp.h"

#include <charconv>

namespace reqlog::log {
namespace {

void appendPadded(std::string& out, int value, int width) {
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    (void)ec;
    // Pads only up to the width. A wider value, such as year 12345, is written in full, and a
    // minus sign counts toward the width.
    for (auto n = end - digits; n < width; ++n) out += '0';
    out.append(digits, end);
}

}  // namespace

void appendTimestamp(std::string& out, const platform::LocalTime& time) {
    appendPadded(out, time.year, 4);
    out += '/';
    appendPadded(out, time.month, 2);
    out += '/';
    appendPadded(out, time.day, 2);
    out += ' ';
    appendPadded(out, time.hour, 2);
    out += ':';
    appendPadded(out, time.minute, 2);
    out += ':';
    appendPadded(out, time.second, 2);
    out += ' ';
}

}  // namespace reqlog::log
