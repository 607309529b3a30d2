#pragma once

#include <cstdint>
#include <string_view>

#include "base/error.h"

namespace reqlog::log {

// The system's own lines on standard error, each in one write: the local time stamp
// "YYYY/MM/DD HH:MM:SS ", the operands joined by single blanks, a line feed. A line that
// cannot be written is lost without notice.

void line(const Error& error);
void line(std::string_view text, const Error& error);
void line(std::string_view text, std::int64_t number);

// Writes the error as a line, then ends the process with status 1 at once, without clean-up,
// whether or not the write succeeded.
[[noreturn]] void fatal(const Error& error);

// As fatal, but the message is the error's text alone, with a line feed only when it has none.
[[noreturn]] void fatalText(const Error& error);

}  // namespace reqlog::log
