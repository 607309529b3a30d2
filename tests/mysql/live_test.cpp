// Against the real MariaDB of the test environment; skipped without REQLOG_TEST_DB.

#include <gtest/gtest.h>

#include "mysql/connection.h"
#include "platform/process.h"

namespace reqlog::mysql {
namespace {

// An unset variable becomes an empty string.
std::string setting(const char* name) { return platform::environmentVariable(name).value_or(""); }

// The port defaults to 3306 when REQLOG_DB_PORT is empty; std::stoi throws on text that is not a
// number.
Config liveConfig() {
    auto port = setting("REQLOG_DB_PORT");
    return {setting("REQLOG_DB_USER"), setting("REQLOG_DB_PASSWORD"), setting("REQLOG_DB_HOST"),
            static_cast<std::uint16_t>(port.empty() ? 3306 : std::stoi(port)), setting("REQLOG_DB_NAME")};
}

// A connection and a scratch table of this test's own, dropped at the end.
class LiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test is skipped unless REQLOG_TEST_DB is set. The table name includes the test's
        // name, so each test gets its own table, dropped first in case an earlier run left it
        // behind.
        if (setting("REQLOG_TEST_DB").empty()) GTEST_SKIP() << "REQLOG_TEST_DB is not set";
        auto [connection, error] = Connection::open(liveConfig());
        ASSERT_FALSE(error) << error.text;
        connection_ = std::move(connection);
        table_ = "mysql_live_scratch_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
        exec("DROP TABLE IF EXISTS `" + table_ + "`");
        // request_time is VARCHAR(19), exactly the length of "2024-01-02 03:04:05" used by
        // valuesOf.
        exec("CREATE TABLE `" + table_ +
             "` (`id` BIGINT AUTO_INCREMENT PRIMARY KEY, `request_time` VARCHAR(19) NOT NULL, "
             "`duration_ms` BIGINT NOT NULL, `uri` LONGTEXT NOT NULL, `request_params` TEXT NOT NULL, "
             "`response_data` TEXT NOT NULL)");
    }

    void TearDown() override {
        // gtest still calls TearDown after a skip or a failed SetUp, when connection_ may be null,
        // hence both checks.
        if (connection_ && !connection_->isClosed()) exec("DROP TABLE IF EXISTS `" + table_ + "`");
        if (connection_) connection_->close();
    }

    // The ASSERT ends only this helper; the caller carries on after a failed statement.
    void exec(const std::string& sql) {
        auto [result, error] = connection_->exec(sql);
        ASSERT_FALSE(error) << sql << ": " << error.text;
    }

    // The first column of every row of a text query.
    std::vector<std::string> column(const std::string& sql) {
        Rows rows;
        std::vector<std::string> out;
        auto error = connection_->query(sql, rows);
        EXPECT_FALSE(error) << error.text;
        while (rows.next()) out.emplace_back(rows.fields()[0].bytes);
        EXPECT_FALSE(rows.error()) << rows.error().text;
        return out;
    }

    // Adds one placeholder group per row; rows = 2 gives "VALUES (?,?,?,?,?),(?,?,?,?,?)".
    // RETURNING makes the statement give back the generated ids as rows.
    std::string insertSql(std::size_t rows, bool returning) const {
        std::string sql = "INSERT INTO `" + table_ +
                          "` (`request_time`,`duration_ms`,`uri`,`request_params`,`response_data`) VALUES ";
        for (std::size_t r = 0; r < rows; ++r) sql += r == 0 ? "(?,?,?,?,?)" : ",(?,?,?,?,?)";
        if (returning) sql += " RETURNING `id`";
        return sql;
    }

    // Five values per URI in column order: the fixed time, the duration (INT64_MAX for the first
    // row, the row index for the rest), the URI and two empty strings.
    static std::vector<Value> valuesOf(const std::vector<std::string>& uris) {
        std::vector<Value> values;
        for (std::size_t r = 0; r < uris.size(); ++r) {
            values.push_back(textValue("2024-01-02 03:04:05"));
            values.push_back(intValue(r == 0 ? INT64_MAX : static_cast<std::int64_t>(r)));
            values.push_back(textValue(uris[r]));
            values.push_back(textValue(""));
            values.push_back(textValue(""));
        }
        return values;
    }

    std::unique_ptr<Connection> connection_;
    std::string table_;
};

TEST_F(LiveTest, VersionQueryAndPing) {
    auto version = column("SELECT VERSION()");
    ASSERT_EQ(version.size(), 1u);
    EXPECT_NE(version[0].find("MariaDB"), std::string::npos) << version[0];
    EXPECT_FALSE(connection_->ping());
}

TEST_F(LiveTest, PreparedInsertOfAThousandRows) {
    std::vector<std::string> uris(1000, "/api/v1/items?page=1");
    auto [statement, error] = connection_->prepare(insertSql(1000, false));
    ASSERT_FALSE(error) << error.text;
    // 1000 rows of five placeholders each give 5000 parameters in one statement.
    EXPECT_EQ(statement.paramCount, 5000);
    auto values = valuesOf(uris);
    auto [result, execError] = connection_->execute(statement, values);
    ASSERT_FALSE(execError) << execError.text;
    EXPECT_EQ(result.affectedRows, 1000);
    EXPECT_GT(result.lastInsertId, 0);
    EXPECT_FALSE(connection_->closeStatement(statement));
    EXPECT_EQ(column("SELECT COUNT(*) FROM `" + table_ + "`"), std::vector<std::string>{"1000"});
    // For a multi-row insert, the last insert id is the first id generated, so it equals MIN(id).
    // The first row's INT64_MAX reads back as 9223372036854775807.
    EXPECT_EQ(column("SELECT MIN(`id`) FROM `" + table_ + "`"), std::vector<std::string>{std::to_string(result.lastInsertId)});
    EXPECT_EQ(column("SELECT `duration_ms` FROM `" + table_ + "` ORDER BY `id` LIMIT 1"),
              std::vector<std::string>{"9223372036854775807"});
}

TEST_F(LiveTest, PreparedInsertReturningIds) {
    std::vector<std::string> uris(1000, "/r");
    auto [statement, error] = connection_->prepare(insertSql(1000, true));
    ASSERT_FALSE(error) << error.text;
    auto values = valuesOf(uris);
    Rows rows;
    // Run through the prepared statement, the ids come back as int64 fields rather than text, and
    // they must be consecutive from the first.
    ASSERT_FALSE(connection_->query(statement, values, rows));
    std::vector<std::int64_t> ids;
    while (rows.next()) {
        ASSERT_EQ(rows.fields()[0].kind, Field::Kind::int64);
        ids.push_back(rows.fields()[0].int64);
    }
    ASSERT_FALSE(rows.error()) << rows.error().text;
    ASSERT_EQ(ids.size(), 1000u);
    for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_EQ(ids[i], ids[0] + static_cast<std::int64_t>(i));
    EXPECT_FALSE(rows.close());
    EXPECT_FALSE(connection_->ping());
}

TEST_F(LiveTest, LongValuesReadBackIntact) {
    std::vector<std::string> uris(1000, "/short");
    auto patterned = [](std::size_t length, char seed) {
        std::string text(length, ' ');
        for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + (seed + i) % 26);
        return text;
    };
    // Rows 1 and 2 hold 837 and 838 characters and row 999 holds 70000; the other rows keep
    // "/short".
    uris[1] = patterned(837, 1);
    uris[2] = patterned(838, 2);
    uris[999] = patterned(70000, 3);
    auto [statement, error] = connection_->prepare(insertSql(1000, false));
    ASSERT_FALSE(error) << error.text;
    auto values = valuesOf(uris);
    ASSERT_FALSE(connection_->execute(statement, values).error);
    EXPECT_FALSE(connection_->closeStatement(statement));

    // 4194296 + 1000 = 4195296 characters, more than 4194304, in a single value inserted on its
    // own.
    std::vector<std::string> one{patterned(4194296 + 1000, 4)};
    auto single = connection_->prepare(insertSql(1, false));
    ASSERT_FALSE(single.error) << single.error.text;
    auto oneValues = valuesOf(one);
    ASSERT_FALSE(connection_->execute(single.value, oneValues).error);
    EXPECT_FALSE(connection_->closeStatement(single.value));

    auto stored = column("SELECT `uri` FROM `" + table_ + "` ORDER BY `id`");
    ASSERT_EQ(stored.size(), 1001u);
    EXPECT_EQ(stored[0], "/short");
    EXPECT_EQ(stored[1], uris[1]);
    EXPECT_EQ(stored[2], uris[2]);
    EXPECT_EQ(stored[999], uris[999]);
    EXPECT_EQ(stored[1000].size(), one[0].size());
    // Compared with == rather than EXPECT_EQ, so a mismatch does not print millions of characters.
    EXPECT_TRUE(stored[1000] == one[0]);
    // All 1001 rows must keep empty strings in both text columns.
    EXPECT_EQ(column("SELECT COUNT(*) FROM `" + table_ + "` WHERE `request_params` = '' AND `response_data` = ''"),
              std::vector<std::string>{"1001"});
}

TEST_F(LiveTest, ServerErrors) {
    // A syntax error and a missing table are server errors, and the connection still answers a
    // ping. The pinned text of the missing-table error names the database as well as the table.
    auto syntax = connection_->exec("SELEC 1");
    EXPECT_EQ(syntax.error.kind, ErrorKind::server);
    EXPECT_EQ(syntax.error.code, 1064);
    EXPECT_EQ(syntax.error.text.rfind("Error 1064 (42000): You have an error in your SQL syntax", 0), 0u)
        << syntax.error.text;
    auto missing = connection_->prepare("SELECT * FROM `mysql_live_no_such_table` WHERE `id` = ?");
    EXPECT_EQ(missing.error.text, "Error 1146 (42S02): Table 'zek_fat.mysql_live_no_such_table' doesn't exist");
    EXPECT_FALSE(connection_->ping());

    auto config = liveConfig();
    // A wrong password on a second connection gives 1045; only the start of the text is checked,
    // because the host part follows.
    config.password += "-wrong";
    auto denied = Connection::open(config);
    EXPECT_EQ(denied.error.kind, ErrorKind::server);
    EXPECT_EQ(denied.error.code, 1045);
    EXPECT_EQ(denied.error.text.rfind("Error 1045 (28000): Access denied for user '" + config.user + "'@", 0), 0u)
        << denied.error.text;
}

TEST_F(LiveTest, Transactions) {
    // Each insert prepares, executes and closes its own statement inside the open transaction.
    auto insertOne = [this](const std::string& uri) {
        std::vector<std::string> uris{uri};
        auto [statement, error] = connection_->prepare(insertSql(1, false));
        ASSERT_FALSE(error) << error.text;
        auto values = valuesOf(uris);
        ASSERT_FALSE(connection_->execute(statement, values).error);
        EXPECT_FALSE(connection_->closeStatement(statement));
    };
    ASSERT_FALSE(connection_->begin());
    insertOne("/kept");
    ASSERT_FALSE(connection_->commit());
    ASSERT_FALSE(connection_->begin());
    insertOne("/undone");
    ASSERT_FALSE(connection_->rollback());
    // Only the committed row remains; the rolled-back insert left nothing behind.
    EXPECT_EQ(column("SELECT `uri` FROM `" + table_ + "`"), std::vector<std::string>{"/kept"});
}

}  // namespace
}  // namespace reqlog::mysql
