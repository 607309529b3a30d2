#pragma once

#include <cstdint>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "mysql/value.h"
#include "platform/clock.h"

namespace reqlog::orm {

// The mapping layer's own console lines, on standard output. Each line is a carriage return
// and a line feed, the local time stamp, colour-coded pieces (always, whatever the stream
// is), and a line feed; it goes out in one write. It writes errors, warnings and statements
// slower than the threshold, nothing else.

// A statement is slow when it took strictly longer than this.
inline constexpr std::int64_t slowThresholdNanos = 200'000'000;

// A statement that a line reports: its outcome and its text with the values bound to it.
struct StatementTrace {
    std::string_view location;
    std::int64_t elapsedNanos = 0;
    std::int64_t rows = 0;
    std::string_view sql;
    std::span<const mysql::Value> values;
};

enum class StatementLine { none, error, slow };

// The line a finished statement calls for: an error line whenever it failed, however long it
// took; else a slow-statement line when it took longer than the threshold; else none.
StatementLine chooseLine(std::int64_t elapsedNanos, const Error& error);

// "path:line" of the call that led to a line.
std::string sourceLocation(const std::source_location& where);

// Milliseconds with exactly three decimals, rounded: 1234567 ns gives "1.235".
void appendElapsed(std::string& out, std::int64_t nanos);

// The lines, built whole for the given time stamp. (The mapping layer's warning line is
// written only for conflicting hooks, which this system never declares, so it has no builder.)
std::string errorLine(const platform::LocalTime& time, std::string_view location, std::string_view message);
std::string statementErrorLine(const platform::LocalTime& time, const StatementTrace& trace,
                               std::string_view errorText);
std::string slowStatementLine(const platform::LocalTime& time, const StatementTrace& trace);

// Where the lines go: by default one write each to standard output. A test may divert them;
// null restores the default. Not to be changed while lines are written.
using LineSink = void (*)(std::string_view line);
void setLineSink(LineSink sink);

// The monotonic clock that times statements, in nanoseconds: by default the platform's. A test
// may set one of its own; null restores the default. Not to be changed while statements run.
using StatementClock = std::int64_t (*)();
void setStatementClock(StatementClock clock);
std::int64_t statementNanos();

// Writes the error line with `message` for the call at `where`.
void logError(const std::source_location& where, std::string_view message);

// Writes the line that a statement finished now calls for (chooseLine), timed from
// `startNanos` (statementNanos). The statement is rendered only when a line is written.
void traceStatement(const std::source_location& where, std::int64_t startNanos, std::string_view sql,
                    std::span<const mysql::Value> values, std::int64_t rows, const Error& error);

}  // namespace reqlog::orm
