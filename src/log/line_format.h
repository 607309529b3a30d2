#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/clock.h"

namespace reqlog::log {

// One operand of a message: a text as it is, an error as its text, an integer in decimal.
// Borrows the text it is made from.
struct Operand {
    Operand(const char* text) : text(text) {}
    Operand(std::string_view text) : text(text) {}
    Operand(const Error& error) : text(error.text) {}
    Operand(std::int64_t number) : isNumber(true), number(number) {}

    std::string_view text;
    bool isNumber = false;
    std::int64_t number = 0;
};

// The whole line of an ordinary log line (and of a fatal line's joined form): the time
// stamp, the operands joined by single blanks, one line feed.
std::string formatLine(const platform::LocalTime& time, std::initializer_list<Operand> operands);

// The whole line of a fatal line's single-text form: the time stamp and `text`, with a line
// feed added only when `text` does not end with one.
std::string formatTextLine(const platform::LocalTime& time, std::string_view text);

}  // namespace reqlog::log
