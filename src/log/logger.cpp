/*
 * Turns messages into log lines on standard error. Each overload formats the line with the current
 * local time and hands it whole to writeLine. The fatal forms then end the process with status 1.
 */
#include "log/logger.h"

#include "log/line_format.h"
#include "log/line_writer.h"
#include "platform/clock.h"
#include "platform/process.h"

namespace reqlog::log {

void line(const Error& error) {
    writeLine(platform::Stream::err, formatLine(platform::localNow(), {error}));
}

void line(std::string_view text, const Error& error) {
    writeLine(platform::Stream::err, formatLine(platform::localNow(), {text, error}));
}

void line(std::string_view text, std::int64_t number) {
    writeLine(platform::Stream::err, formatLine(platform::localNow(), {text, number}));
}

void fatal(const Error& error) {
    // The line is written first, because nothing after exitNow runs.
    line(error);
    platform::exitNow(1);
}

void fatalText(const Error& error) {
    writeLine(platform::Stream::err, formatTextLine(platform::localNow(), error.text));
    platform::exitNow(1);
}

}  // namespace reqlog::log
