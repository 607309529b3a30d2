/*
 * Builds finished log lines. formatLine writes the time stamp, then each operand (numbers in
 * decimal via to_chars) separated by one blank, then a line feed. formatTextLine appends a single
 * text after the stamp.
 */
#include "log/line_format.h"

#include <charconv>

#include "log/timestamp.h"

namespace reqlog::log {
namespace {

void appendOperand(std::string& out, const Operand& operand) {
    if (!operand.isNumber) {
        out += operand.text;
        return;
    }
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, operand.number);
    (void)ec;  // 24 bytes hold every 64-bit value
    out.append(digits, end);
}

}  // namespace

std::string formatLine(const platform::LocalTime& time, std::initializer_list<Operand> operands) {
    std::string out;
    appendTimestamp(out, time);
    bool first = true;
    for (const Operand& operand : operands) {
        // The blank goes before every operand but the first, so {"a", 5} gives "a 5".
        if (!first) out += ' ';
        first = false;
        appendOperand(out, operand);
    }
    out += '\n';
    return out;
}

std::string formatTextLine(const platform::LocalTime& time, std::string_view text) {
    std::string out;
    appendTimestamp(out, time);
    out += text;
    // "x" gets a line feed, while "x\n" keeps its own.
    if (out.back() != '\n') out += '\n';
    return out;
}

}  // namespace reqlog::log
