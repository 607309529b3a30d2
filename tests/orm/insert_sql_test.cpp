/*
 * Checks the INSERT text buildInsert writes for the log record's schema: the table and its five
 * columns in field order, one placeholder group per record, an optional RETURNING `id`, and that
 * building again reuses the string's buffer.
 */
#include "orm/insert_sql.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "orm/orm_fixture.h"
#include "orm/schema.h"

namespace reqlog::orm {
namespace {

const Schema& logRecordSchema() { return test::recordModel().schema(); }

TEST(InsertText, OneRecordIs113Bytes) {
    std::string sql;
    buildInsert(sql, logRecordSchema(), 1, false);
    EXPECT_EQ(sql,
              "INSERT INTO `log_record` (`request_time`,`duration_ms`,`uri`,`request_params`,`response_data`) "
              "VALUES (?,?,?,?,?)");
    EXPECT_EQ(sql.size(), 113u);
}

TEST(InsertText, ThreeRecordsWithReturningAre152Bytes) {
    std::string sql;
    buildInsert(sql, logRecordSchema(), 3, true);
    EXPECT_EQ(sql,
              "INSERT INTO `log_record` (`request_time`,`duration_ms`,`uri`,`request_params`,`response_data`) "
              "VALUES (?,?,?,?,?),(?,?,?,?,?),(?,?,?,?,?) RETURNING `id`");
    EXPECT_EQ(sql.size(), 152u);
}

TEST(InsertText, FullBatchReusesTheBufferAndEndsWithTheLastGroup) {
    std::string sql;
    buildInsert(sql, logRecordSchema(), 1000, true);
    const char* before = sql.data();
    buildInsert(sql, logRecordSchema(), 1000, false);
    // The head up to "VALUES " is 102 bytes; 1000 groups of 11 bytes and 999 commas add 11999,
    // giving 12101 = 101 + 12 × 1000.
    EXPECT_EQ(sql.size(), 101u + 12u * 1000u);
    // The first build, longer by " RETURNING `id`", leaves enough room for the second.
    EXPECT_EQ(sql.data(), before) << "the buffer should be rebuilt in place";
    EXPECT_EQ(sql.substr(sql.size() - 23), "(?,?,?,?,?),(?,?,?,?,?)");
    EXPECT_EQ(std::count(sql.begin(), sql.end(), '?'), 5000);
}

}  // namespace
}  // namespace reqlog::orm
