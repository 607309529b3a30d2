/*
 * Checks the mapping layer's line formats: elapsed time in milliseconds with three decimals,
 * whether a statement gets an error line, a slow line or none, and the full text of the error,
 * statement-error and slow-statement lines, each starting with "\r\n" and a local time stamp.
 */
#include "orm/logger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace reqlog::orm {
namespace {

const platform::LocalTime someTime{2024, 3, 9, 7, 5, 1};

std::string elapsed(std::int64_t nanos) {
    std::string out;
    appendElapsed(out, nanos);
    return out;
}

TEST(Elapsed, MillisecondsWithExactlyThreeDecimals) {
    EXPECT_EQ(elapsed(0), "0.000");
    EXPECT_EQ(elapsed(1'000), "0.001");
    // Nanoseconds round to the nearest microsecond: 1,234,567 ns is 1.234567 ms, shown as 1.235,
    // while 1,234,499 ns shows as 1.234.
    EXPECT_EQ(elapsed(1'234'567), "1.235");
    EXPECT_EQ(elapsed(1'234'499), "1.234");
    EXPECT_EQ(elapsed(200'000'000), "200.000");
    EXPECT_EQ(elapsed(200'001'000), "200.001");
    EXPECT_EQ(elapsed(12'345'678'901'234), "12345678.901");
}

TEST(ChooseLine, ErrorWinsAndSlowIsStrictlyOver200ms) {
    const Error failed = makeError("boom");
    EXPECT_EQ(chooseLine(150'000'000, {}), StatementLine::none);
    // Exactly 200 ms is not slow; one microsecond more is.
    EXPECT_EQ(chooseLine(200'000'000, {}), StatementLine::none);
    EXPECT_EQ(chooseLine(200'001'000, {}), StatementLine::slow);
    // An error gives the error line however fast or slow the statement was.
    EXPECT_EQ(chooseLine(10, failed), StatementLine::error);
    EXPECT_EQ(chooseLine(900'000'000, failed), StatementLine::error);
}

TEST(Lines, ErrorLineWithMessage) {
    EXPECT_EQ(errorLine(someTime, "/src/importer/db.cpp:12", "failed to initialize database, got error boom"),
              "\r\n2024/03/09 07:05:01 \x1b[35m/src/importer/db.cpp:12\n\x1b[0m\x1b[31m[error] \x1b[0m"
              "failed to initialize database, got error boom\n");
}

TEST(Lines, StatementErrorLineShowsTheValues) {
    std::vector<mysql::Value> values{mysql::textValue("it's"), mysql::intValue(5)};
    // Location, elapsed nanoseconds, rows, SQL and values: 1,500,000 ns shows as 1.500ms, and each
    // ? takes its value explained.
    StatementTrace trace{"c.cpp:9", 1'500'000, 0, "INSERT (?,?)", values};
    EXPECT_EQ(statementErrorLine(someTime, trace, "Error 1644 (45000): no; invalid connection"),
              "\r\n2024/03/09 07:05:01 \x1b[31;1mc.cpp:9 \x1b[35;1mError 1644 (45000): no; invalid connection\n"
              "\x1b[0m\x1b[33m[1.500ms] \x1b[34;1m[rows:0]\x1b[0m INSERT ('it''s',5)\n");
}

TEST(Lines, SlowStatementLine) {
    std::vector<mysql::Value> values{mysql::textValue("")};
    StatementTrace trace{"c.cpp:9", 250'000'000, 500, "INSERT (?)", values};
    EXPECT_EQ(slowStatementLine(someTime, trace),
              "\r\n2024/03/09 07:05:01 \x1b[32mc.cpp:9 \x1b[33mSLOW SQL >= 200ms\n"
              "\x1b[0m\x1b[31;1m[250.000ms] \x1b[33m[rows:500]\x1b[35m INSERT ('')\x1b[0m\n");
}

TEST(Lines, SourceLocationIsPathColonLine) {
    std::source_location here = std::source_location::current();
    EXPECT_EQ(sourceLocation(here), std::string(here.file_name()) + ":" + std::to_string(here.line()));
}

}  // namespace
}  // namespace reqlog::orm
