#include "log/logger.h"

#include <charconv>
#include <string>

#include "log/line_writer.h"
#include "log/timestamp.h"
#include "platform/process.h"

namespace reqlog::log {
namespace {

std::string startLine() {
    std::string out;
    appendTimestamp(out, platform::localNow());
    return out;
}

void finish(std::string& out) {
    if (out.empty() || out.back() != '\n') out += '\n';
    writeLine(platform::Stream::err, out);
}

}  // namespace

void line(const Error& error) {
    std::string out = startLine();
    out += error.text;
    out += '\n';
    finish(out);
}

void line(std::string_view text, const Error& error) {
    std::string out = startLine();
    out += text;
    out += ' ';
    out += error.text;
    out += '\n';
    finish(out);
}

void line(std::string_view text, std::int64_t number) {
    std::string out = startLine();
    out += text;
    out += ' ';
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, number);
    (void)ec;
    out.append(digits, end);
    out += '\n';
    finish(out);
}

void fatal(const Error& error) {
    line(error);
    platform::exitNow(1);
}

void fatalText(const Error& error) {
    std::string out = startLine();
    out += error.text;
    finish(out);
    platform::exitNow(1);
}

}  // namespace reqlog::log
