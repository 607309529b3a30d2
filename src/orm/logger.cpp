/*
 * Formats and writes the mapping layer's console lines for plain errors and for failed or slow
 * statements. traceStatement times a statement with the replaceable clock, and chooseLine decides
 * whether anything is written. Only then are the source location and the statement text rendered
 * through a StatementTrace into one coloured line, which goes whole to the replaceable sink. The
 * sink and the clock are file-level function pointers shared by every caller; their setters
 * restore the defaults when given null.
 */
#include "orm/logger.h"

#include <charconv>
#include <initializer_list>

#include "log/line_writer.h"
#include "log/timestamp.h"
#include "orm/explain.h"

namespace reqlog::orm {
namespace {

// ANSI escape sequences for the line colours; reset ends each coloured span.
constexpr std::string_view reset = "\x1b[0m";
constexpr std::string_view red = "\x1b[31m";
constexpr std::string_view green = "\x1b[32m";
constexpr std::string_view yellow = "\x1b[33m";
constexpr std::string_view magenta = "\x1b[35m";
constexpr std::string_view blueBold = "\x1b[34;1m";
constexpr std::string_view magentaBold = "\x1b[35;1m";
constexpr std::string_view redBold = "\x1b[31;1m";

constexpr std::string_view slowText = "SLOW SQL >= 200ms";

void appendNumber(std::string& out, std::int64_t number) {
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, number);
    (void)ec;  // 24 bytes hold every 64-bit integer
    out.append(digits, end);
}

void writeToStandardOutput(std::string_view line) { log::writeLine(platform::Stream::out, line); }

LineSink sink = writeToStandardOutput;
StatementClock clock = platform::monotonicNanos;

// Every line begins with CR LF and then the time stamp, and the caller appends the rest.
std::string startLine(const platform::LocalTime& time) {
    std::string out = "\r\n";
    log::appendTimestamp(out, time);
    return out;
}

void appendPieces(std::string& out, std::initializer_list<std::string_view> pieces) {
    for (std::string_view piece : pieces) out += piece;
}

// Writes "[elapsed ms] ", then "[rows:N]" in the given colour; the caller decides the colour that
// follows.
void appendElapsedAndRows(std::string& out, const StatementTrace& trace, std::string_view rowsColour) {
    out += '[';
    appendElapsed(out, trace.elapsedNanos);
    out += "ms] ";
    out += rowsColour;
    out += "[rows:";
    appendNumber(out, trace.rows);
    out += ']';
}

}  // namespace

StatementLine chooseLine(std::int64_t elapsedNanos, const Error& error) {
    if (error) return StatementLine::error;
    // The comparison is strict: exactly 200000000 ns gives none, and 200000001 ns gives slow.
    return elapsedNanos > slowThresholdNanos ? StatementLine::slow : StatementLine::none;
}

std::string sourceLocation(const std::source_location& where) {
    std::string out = where.file_name();
    out += ':';
    appendNumber(out, where.line());
    return out;
}

void appendElapsed(std::string& out, std::int64_t nanos) {
    // Rounds to the nearest microsecond before splitting: 2500 ns gives 3 µs, printed as "0.003".
    std::int64_t micros = (nanos + 500) / 1000;
    appendNumber(out, micros / 1000);
    out += '.';
    std::int64_t fraction = micros % 1000;
    // Pads the fraction to three digits, so 7 becomes "007" and 45 becomes "045".
    if (fraction < 100) out += '0';
    if (fraction < 10) out += '0';
    appendNumber(out, fraction);
}

std::string errorLine(const platform::LocalTime& time, std::string_view location, std::string_view message) {
    std::string out = startLine(time);
    appendPieces(out, {magenta, location, "\n", reset, red, "[error] ", reset, message, "\n"});
    return out;
}

std::string statementErrorLine(const platform::LocalTime& time, const StatementTrace& trace,
                               std::string_view errorText) {
    std::string out = startLine(time);
    appendPieces(out, {redBold, trace.location, " ", magentaBold, errorText, "\n", reset, yellow});
    appendElapsedAndRows(out, trace, blueBold);
    appendPieces(out, {reset, " "});
    appendExplained(out, trace.sql, trace.values);
    out += '\n';
    return out;
}

std::string slowStatementLine(const platform::LocalTime& time, const StatementTrace& trace) {
    std::string out = startLine(time);
    appendPieces(out, {green, trace.location, " ", yellow, slowText, "\n", reset, redBold});
    appendElapsedAndRows(out, trace, yellow);
    appendPieces(out, {magenta, " "});
    appendExplained(out, trace.sql, trace.values);
    appendPieces(out, {reset, "\n"});
    return out;
}

// Null falls back to the default writer, so sink never holds a null pointer.
void setLineSink(LineSink replacement) { sink = replacement ? replacement : writeToStandardOutput; }

void setStatementClock(StatementClock replacement) { clock = replacement ? replacement : platform::monotonicNanos; }

std::int64_t statementNanos() { return clock(); }

void logError(const std::source_location& where, std::string_view message) {
    sink(errorLine(platform::localNow(), sourceLocation(where), message));
}

void traceStatement(const std::source_location& where, std::int64_t startNanos, std::string_view sql,
                    std::span<const mysql::Value> values, std::int64_t rows, const Error& error) {
    // startNanos has to come from statementNanos, because only readings of the same clock give a
    // meaningful difference.
    std::int64_t elapsed = statementNanos() - startNanos;
    StatementLine choice = chooseLine(elapsed, error);
    // Fast statements that succeeded return here, before any string is built.
    if (choice == StatementLine::none) return;
    // The location is kept in a local string because StatementTrace holds only a view of it, so
    // the trace must not outlive this call.
    std::string location = sourceLocation(where);
    StatementTrace trace{location, elapsed, rows, sql, values};
    // Only the error line carries error.text; the slow line shows a fixed label instead.
    std::string line = choice == StatementLine::error ? statementErrorLine(platform::localNow(), trace, error.text)
                             : slowStatementLine(platform::localNow(), trace);
    sink(line);
}

}  // namespace reqlog::orm
