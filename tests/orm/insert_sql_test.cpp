#include "orm/insert_sql.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "orm/model.h"
#include "orm/schema.h"

namespace reqlog::orm {
namespace {

// The log record's mapping, as the importer declares it.
struct Record {
    std::int64_t ID = 0;
    std::string_view RequestTime;
    std::int64_t DurationMs = 0;
    std::string_view URI;
    std::string_view RequestParams;
    std::string_view ResponseData;

    std::string_view TableName() const { return "log_record"; }
};

const Schema& logRecordSchema() {
    static const Model<Record> model{field("ID", &Record::ID),
                                     field("RequestTime", &Record::RequestTime),
                                     field("DurationMs", &Record::DurationMs),
                                     field("URI", &Record::URI),
                                     field("RequestParams", &Record::RequestParams),
                                     field("ResponseData", &Record::ResponseData)};
    return model.schema();
}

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
    EXPECT_EQ(sql.size(), 101u + 12u * 1000u);
    EXPECT_EQ(sql.data(), before) << "the buffer should be rebuilt in place";
    EXPECT_EQ(sql.substr(sql.size() - 23), "(?,?,?,?,?),(?,?,?,?,?)");
    EXPECT_EQ(std::count(sql.begin(), sql.end(), '?'), 5000);
}

}  // namespace
}  // namespace reqlog::orm
