/*
 * Checks that a Model built from field bindings yields a Schema with the record's table name,
 * lower-case underscore-separated column names, the integer ID column as key and every other
 * column as an insert field. It also checks that the model copies the non-key values out of a
 * record in column order and writes a key back into it. makeSchema is called directly on text
 * fields to show that an ID of text kind is no key.
 */
#include "orm/schema.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "orm/model.h"

namespace reqlog::orm {
namespace {

struct Sample {
    std::int64_t ID = 0;
    std::string_view RequestTime;
    std::int64_t DurationMs = 0;
    std::string_view URI;

    std::string_view TableName() const { return "sample_table"; }
};

// Built once on first call and shared by every test; the order of the field bindings fixes the
// column order and so the indices held in insertFields.
const Model<Sample>& sampleModel() {
    static const Model<Sample> model{field("ID", &Sample::ID), field("RequestTime", &Sample::RequestTime),
                                     field("DurationMs", &Sample::DurationMs), field("URI", &Sample::URI)};
    return model;
}

TEST(Schema, TableFromTheRecordAndEveryColumnButTheKeyInserted) {
    const Schema& schema = sampleModel().schema();
    EXPECT_EQ(schema.table, "sample_table");
    EXPECT_EQ(schema.columns, (std::vector<std::string>{"id", "request_time", "duration_ms", "uri"}));
    ASSERT_TRUE(schema.hasKey());
    EXPECT_EQ(schema.key, 0u);
    // Insert fields are indices into columns, so index 0, the key, is left out.
    EXPECT_EQ(schema.insertFields, (std::vector<std::size_t>{1, 2, 3}));
}

TEST(Schema, OnlyAnIntegerNamedIdIsTheKey) {
    const FieldInfo textId[] = {{"ID", FieldKind::text}, {"Name", FieldKind::text}};
    // The key needs both the name ID and the integer kind, so with text kind there is no key and
    // both fields, 0 and 1, are inserted.
    Schema schema = makeSchema("t", textId);
    EXPECT_FALSE(schema.hasKey());
    EXPECT_EQ(schema.insertFields, (std::vector<std::size_t>{0, 1}));
}

TEST(Model, ValuesInColumnOrderAsViewsAndKeyWrittenBack) {
    Sample record{0, "2024-01-02 03:04:05", 42, "/a?b=1"};
    std::vector<mysql::Value> values;
    // Only the three non-key fields are appended, in column order, so values[0] is RequestTime and
    // not ID.
    sampleModel().appendValues(record, values);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].kind, mysql::Value::Kind::text);
    // Equal data pointers show the text value refers to the record's own characters rather than
    // holding a copy, so the record has to outlive values.
    EXPECT_EQ(values[0].text.data(), record.RequestTime.data());
    EXPECT_EQ(values[1].kind, mysql::Value::Kind::int64);
    EXPECT_EQ(values[1].int64, 42);
    EXPECT_EQ(values[2].text, "/a?b=1");

    // setKey writes into ID, the field the schema marks as key.
    sampleModel().setKey(record, 77);
    EXPECT_EQ(record.ID, 77);
}

}  // namespace
}  // namespace reqlog::orm
