// Prepared statements on the connection: prepare, values sent ahead, execute, rows, close.

#include <gtest/gtest.h>

#include "peer_fixture.h"

namespace reqlog::mysql {
namespace {

using test::Exchange;
using test::frame;
using test::PeerOptions;

// Command bytes as commandBytes() and byCommand() record them; a ping shows as 0x0e.
constexpr std::uint8_t comPrepare = 0x16, comExecute = 0x17, comLongData = 0x18, comClose = 0x19;

// The INSERT of a batch and its values: five per record, the URI third.
struct Batch {
    std::string sql;
    std::vector<std::string> uris;
    std::vector<Value> values;

    // Builds one multi-row INSERT with five placeholders per row, and the values in the same
    // order: time text, row index, URI and two empty texts.
    Batch(std::size_t rows, std::size_t uriLength, bool returning = false) : uris(rows, std::string(uriLength, 'u')) {
        sql = "INSERT INTO `log_record` (`request_time`,`duration_ms`,`uri`,`request_params`,`response_data`) VALUES ";
        for (std::size_t r = 0; r < rows; ++r) sql += r == 0 ? "(?,?,?,?,?)" : ",(?,?,?,?,?)";
        if (returning) sql += " RETURNING `id`";
        for (std::size_t r = 0; r < rows; ++r) {
            values.push_back(textValue("2024-01-02 03:04:05"));
            values.push_back(intValue(static_cast<std::int64_t>(r)));
            values.push_back(textValue(uris[r]));
            values.push_back(textValue(""));
            values.push_back(textValue(""));
        }
    }
    // Makes the URI of `row` `length` bytes long.
    void setUri(std::size_t row, std::size_t length) {
        uris[row].assign(length, 'L');
        // Row r's URI is value 5r+2, since each row holds five values.
        values[5 * row + 2] = textValue(uris[row]);
    }
};

class StatementTest : public PeerConnectionTest {};

TEST_F(StatementTest, FullBatchOfFiftyByteUris) {
    PeerOptions options;
    options.lastInsertId = 41;
    open(options);
    Batch batch(1000, 50);
    auto [statement, error] = connection_->prepare(batch.sql);
    ASSERT_FALSE(error) << error.text;
    EXPECT_EQ(statement.paramCount, 5000) << "5000 definitions read, their sequence numbers wrapping";
    auto [result, execError] = connection_->execute(statement, batch.values);
    ASSERT_FALSE(execError) << execError.text;
    EXPECT_EQ(result.affectedRows, 1000);
    EXPECT_EQ(result.lastInsertId, 41);
    ASSERT_FALSE(connection_->closeStatement(statement));
    EXPECT_FALSE(connection_->ping());

    EXPECT_EQ(commandBytes(), "\x16\x17\x19\x0e");
    // 1 command byte, the 102-byte text up to VALUES, 11 bytes for the first row's placeholders
    // and 12 for each later row with its comma: 1+102+11+12*999 = 1+101+12*1000.
    EXPECT_EQ(byCommand(comPrepare)[0].payload.size(), 1 + 101 + 12 * 1000u);
    // 10 fixed bytes, a 625-byte null bitmap ((5000+7)/8), one byte before the types and 2 type
    // bytes per value. Each row then adds 20 for the time, 8 for the int, 51 for the URI and 1 for
    // each empty text, 81 in all.
    EXPECT_EQ(byCommand(comExecute)[0].payload.size(), 10 + 625 + 1 + 10000 + 81 * 1000u);
    auto close = byCommand(comClose)[0];
    // Header, command byte and 4-byte statement id.
    EXPECT_EQ(close.payload.size() + 4, 9u);
    EXPECT_EQ(close.payload.substr(1), test::le32(statement.id));
    // Each command starts its own exchange at sequence 0.
    for (const auto& packet : peer_->commands()) EXPECT_EQ(packet.sequence, 0);
}

TEST_F(StatementTest, UriAtTheThresholdGoesAhead) {
    struct Case {
        const char* name;
        std::size_t rows;
        std::size_t uri;
        bool ahead;
    };
    // The cut-off also depends on the row count: 838 bytes go ahead in 1000 rows but stay inline
    // in 999.
    const Case cases[] = {
        {"837 bytes in 1000 rows", 1000, 837, false},
        {"838 bytes in 1000 rows", 1000, 838, true},
        {"838 bytes in 999 rows", 999, 838, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        Batch batch(c.rows, 10);
        batch.setUri(3, c.uri);
        auto [statement, error] = connection_->prepare(batch.sql);
        ASSERT_FALSE(error) << error.text;
        ASSERT_FALSE(connection_->execute(statement, batch.values).error);
        auto longData = byCommand(comLongData);
        auto execute = byCommand(comExecute)[0].payload;
        // The execute payload without row 3's URI: 10 fixed bytes, the bitmap, one byte and 2 type
        // bytes per value. Each row adds 30 for time, int and empty texts, and each other 10-byte
        // URI adds 11. For 1000 rows: 10+625+1+10000+30000+10989 = 51625.
        const std::size_t base = 10 + (5 * c.rows + 7) / 8 + 1 + 10 * c.rows + 30 * c.rows + 11 * (c.rows - 1);
        if (c.ahead) {
            ASSERT_EQ(longData.size(), 1u);
            // Header 4, command 1, statement id 4, parameter index 2 and 838 value bytes make 849.
            EXPECT_EQ(longData[0].payload.size() + 4, 849u);
            // Parameter 17 is row 3's URI.
            EXPECT_EQ(longData[0].payload.substr(0, 7), "\x18" + test::le32(statement.id) + test::le16(5 * 3 + 2));
            EXPECT_EQ(longData[0].sequence, 0);
            EXPECT_EQ(commandBytes(), "\x16\x18\x17");
            EXPECT_EQ(execute.size(), base);
        } else {
            EXPECT_TRUE(longData.empty());
            // Inline, the URI adds a 0xFC marker and two length bytes before its text.
            EXPECT_EQ(execute.size(), base + 3 + c.uri);
            EXPECT_NE(execute.find("\xFC" + test::le16(static_cast<std::uint16_t>(c.uri)) + batch.uris[3]),
                      std::string::npos);
        }
    }
}

TEST_F(StatementTest, ValueLongerThanOnePacketGoesAheadInPieces) {
    open();
    Batch batch(1, 10);
    batch.setUri(0, 4194296 + 10);
    auto [statement, error] = connection_->prepare(batch.sql);
    ASSERT_FALSE(error) << error.text;
    ASSERT_FALSE(connection_->execute(statement, batch.values).error);
    auto pieces = byCommand(comLongData);
    ASSERT_EQ(pieces.size(), 2u);
    // The first piece is 4194303 bytes: 7 for command, id and index, and 4194296 of value. The
    // last 10 bytes go in a second piece, again at sequence 0.
    EXPECT_EQ(pieces[0].payload.size(), 4194303u);
    EXPECT_EQ(pieces[1].payload.size(), 7 + 10u);
    EXPECT_EQ(pieces[1].sequence, 0);
}

TEST_F(StatementTest, ReturningRowsGiveTheIdsAndCloseTheStatementAtTheirEnd) {
    // Runs with and without the returning column in the prepare reply; the ids must come out
    // either way.
    for (bool reported : {false, true}) {
        SCOPED_TRACE(reported ? "column in the prepare-OK" : "column only in the execution's reply");
        PeerOptions options;
        options.lastInsertId = 500;
        options.prepareReportsReturning = reported;
        open(options);
        Batch batch(1000, 20, true);
        auto [statement, error] = connection_->prepare(batch.sql);
        ASSERT_FALSE(error) << error.text;
        Rows rows;
        ASSERT_FALSE(connection_->query(statement, batch.values, rows));
        // Ids run from the peer's lastInsertId, one per row: 500 to 1499.
        std::int64_t expected = 500;
        while (rows.next()) {
            ASSERT_EQ(rows.fields().size(), 1u);
            ASSERT_EQ(rows.fields()[0].kind, Field::Kind::int64);
            EXPECT_EQ(rows.fields()[0].int64, expected++);
        }
        EXPECT_FALSE(rows.error()) << rows.error().text;
        EXPECT_EQ(expected, 1500);
        EXPECT_EQ(rows.columns()[0].name, "id");
        EXPECT_FALSE(rows.close());
        EXPECT_FALSE(connection_->ping());
        EXPECT_EQ(commandBytes(), "\x16\x17\x19\x0e") << "the close went out once, at the end of the rows";
    }
}

TEST_F(StatementTest, RowsClosedEarlyReadTheRestAndCloseTheStatement) {
    open();
    Batch batch(3, 5, true);
    auto [statement, error] = connection_->prepare(batch.sql);
    ASSERT_FALSE(error);
    Rows rows;
    ASSERT_FALSE(connection_->query(statement, batch.values, rows));
    ASSERT_TRUE(rows.next());
    // Closing after one row reads the rest and then closes the statement, so the ping that follows
    // gets its own reply.
    EXPECT_FALSE(rows.close());
    EXPECT_FALSE(rows.close()) << "twice does nothing";
    EXPECT_FALSE(connection_->ping());
    EXPECT_EQ(commandBytes(), "\x16\x17\x19\x0e");
}

TEST_F(StatementTest, UnknownFieldTypeFailsTheRowAndTheRestIsDrained) {
    open();
    peer_->setHandler([](Exchange& e) {
        if (e.command() != comExecute) return false;
        // One column of type 0x11, two rows and an end packet, numbered from 1 after the execute.
        std::string out = frame(test::columnCountPacket(1), 1) + frame(test::columnDefinition("x", 0x11), 2) +
                          frame(test::eofPacket(), 3) + frame(std::string(2, '\0') + "abcd", 4) +
                          frame(std::string(2, '\0') + "abcd", 5) + frame(test::eofPacket(), 6);
        e.sendRaw(out);
        return true;
    });
    auto [statement, error] = connection_->prepare("SELECT ?");
    ASSERT_FALSE(error);
    Rows rows;
    Value one = intValue(1);
    ASSERT_FALSE(connection_->query(statement, std::span(&one, 1), rows));
    EXPECT_FALSE(rows.next());
    EXPECT_EQ(rows.error().text, "unknown field type 17");
    // Close still reads the second row and the end packet, so the ping afterwards gets its own
    // reply.
    EXPECT_FALSE(rows.close());
    EXPECT_FALSE(connection_->ping());
    EXPECT_EQ(commandBytes(), "\x16\x17\x19\x0e");
}

TEST_F(StatementTest, ServerErrorsOnPrepareAndExecute) {
    open();
    peer_->setHandler([](Exchange& e) {
        if (e.command() == comPrepare && e.packet().payload.find("nope") != std::string::npos) {
            e.error(1146, "42S02", "Table 'zek_fat.nope' doesn't exist");
            return true;
        }
        if (e.command() == comExecute) {
            e.error(1406, "22001", "Data too long for column 'uri' at row 1");
            return true;
        }
        // Other commands fall back to the peer's usual replies.
        return false;
    });
    EXPECT_EQ(connection_->prepare("SELECT * FROM nope WHERE a = ?").error.text,
              "Error 1146 (42S02): Table 'zek_fat.nope' doesn't exist");
    auto [statement, error] = connection_->prepare("SELECT ?");
    ASSERT_FALSE(error);
    Value one = intValue(1);
    EXPECT_EQ(connection_->execute(statement, std::span(&one, 1)).error.text,
              "Error 1406 (22001): Data too long for column 'uri' at row 1");
    Rows rows;
    EXPECT_EQ(connection_->query(statement, std::span(&one, 1), rows).text,
              "Error 1406 (22001): Data too long for column 'uri' at row 1");
    EXPECT_FALSE(connection_->ping());
    EXPECT_EQ(commandBytes(), "\x16\x16\x17\x17\x19\x0e") << "a failed query closes its statement";
    // Server errors come back as errors and write no console line.
    EXPECT_TRUE(lines_.lines().empty());
}

TEST_F(StatementTest, PrepareThatCannotBeWrittenWritesItsLineAndIsABadConnection) {
    open();
    // A 4194304-byte text plus its command byte passes the packet limit, so nothing is sent.
    auto [statement, error] = connection_->prepare(std::string(4194304, 'x'));
    EXPECT_EQ(error.kind, ErrorKind::badConnection);
    EXPECT_EQ(lines_.messages(), std::vector<std::string>{"packet for query is too large. Try adjusting the "
                                                          "'max_allowed_packet' variable on the server"});
    // The connection stays open and usable: the ping that follows is the only command the peer
    // sees.
    EXPECT_FALSE(connection_->isClosed());
    EXPECT_FALSE(connection_->ping());
    EXPECT_EQ(commandBytes(), "\x0e");
}

}  // namespace
}  // namespace reqlog::mysql
