// Transactions of the pool against a scripted server: statements with values on the
// transaction's connection, the count check, and how an ended transaction behaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pool/command_log.h"
#include "pool/pool.h"
#include "mysql/client_log.h"
#include "support/line_catcher.h"
#include "support/packets.h"
#include "support/peer.h"

namespace reqlog::pool {
namespace {

using test::commandNames;
using Names = std::vector<std::string>;

// Values for five placeholders; the default peer answers an execute with placeholders divided by
// five rows, so a statement with five placeholders reports one row.
const std::vector<mysql::Value> fiveValues = {mysql::textValue("2024-01-02 03:04:05"), mysql::intValue(7),
                                              mysql::textValue("/a"), mysql::textValue(""), mysql::textValue("")};

// With no handler the peer answers by default, and lastInsertId is passed through in the execute's
// OK packet.
TEST(TxTest, ExecPreparesExecutesAndClosesOnItsConnection) {
    test::PeerOptions options;
    options.lastInsertId = 41;
    test::Peer peer(options);
    Pool pool(peer.config());
    auto tx = pool.begin();
    ASSERT_FALSE(tx.error);
    auto done = tx.value.exec("INSERT INTO t VALUES (?,?,?,?,?)", fiveValues);
    ASSERT_FALSE(done.error) << done.error.text;
    EXPECT_EQ(done.value.affectedRows, 1);
    EXPECT_EQ(done.value.lastInsertId, 41);
    EXPECT_FALSE(tx.value.commit());
    // The statement is closed right after its execution, on the transaction's connection, before
    // the commit.
    EXPECT_EQ(commandNames(peer), (Names{"QUERY START TRANSACTION", "PREPARE INSERT INTO t VALUES (?,?,?,?,?)",
                                         "EXECUTE", "CLOSE STATEMENT", "QUERY COMMIT"}));
    EXPECT_EQ(pool.idleCount(), 1u);
}

// The RETURNING text makes the default peer answer the execute with a result set of ids instead of
// an OK.
TEST(TxTest, QueryRowsCloseTheStatement) {
    test::Peer peer;
    Pool pool(peer.config());
    auto tx = pool.begin();
    ASSERT_FALSE(tx.error);
    std::vector<std::int64_t> ids;
    {
        mysql::Rows rows;
        ASSERT_FALSE(tx.value.query("INSERT INTO t VALUES (?,?,?,?,?) RETURNING `id`", fiveValues, rows));
        while (rows.next()) ids.push_back(rows.fields()[0].int64);
        EXPECT_FALSE(rows.error()) << rows.error().text;
        EXPECT_FALSE(rows.close());
    }
    // The log shows CLOSE STATEMENT before the rollback, so the statement is closed once its rows
    // are done, not at the end of the transaction.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1}));
    EXPECT_FALSE(tx.value.rollback());
    EXPECT_EQ(commandNames(peer),
              (Names{"QUERY START TRANSACTION", "PREPARE INSERT INTO t VALUES (?,?,?,?,?) RETURNING `id`", "EXECUTE",
                     "CLOSE STATEMENT", "QUERY ROLLBACK"}));
}

// The argument count is checked against the count in the prepare reply, so the statement is
// prepared first, then closed, and no EXECUTE goes out.
TEST(TxTest, CountCheckClosesTheStatementAndSendsNoExecution) {
    test::Peer peer;
    Pool pool(peer.config());
    auto tx = pool.begin();
    ASSERT_FALSE(tx.error);
    const std::vector<mysql::Value> two(fiveValues.begin(), fiveValues.begin() + 2);
    // The SQL has three placeholders and two values are given; the error names both numbers.
    EXPECT_EQ(tx.value.exec("INSERT INTO t VALUES (?,?,?)", two).error.text, "sql: expected 3 arguments, got 2");
    mysql::Rows rows;
    EXPECT_EQ(tx.value.query("SELECT ?", fiveValues, rows).text, "sql: expected 1 arguments, got 5");
    EXPECT_FALSE(tx.value.commit());
    EXPECT_EQ(commandNames(peer), (Names{"QUERY START TRANSACTION", "PREPARE INSERT INTO t VALUES (?,?,?)",
                                         "CLOSE STATEMENT", "PREPARE SELECT ?", "CLOSE STATEMENT", "QUERY COMMIT"}));
}

// Once the transaction has ended, each call returns the same error, and the connection stays with
// the pool.
TEST(TxTest, AnEndedTransactionSendsNothing) {
    const std::string done = "sql: transaction has already been committed or rolled back";
    for (bool committed : {true, false}) {
        SCOPED_TRACE(committed ? "committed" : "rolled back");
        test::Peer peer;
        Pool pool(peer.config());
        auto tx = pool.begin();
        ASSERT_FALSE(tx.error);
        ASSERT_FALSE(committed ? tx.value.commit() : tx.value.rollback());
        EXPECT_EQ(tx.value.commit().text, done);
        EXPECT_EQ(tx.value.rollback().text, done);
        EXPECT_EQ(tx.value.exec("SELECT ?", fiveValues).error.text, done);
        mysql::Rows rows;
        EXPECT_EQ(tx.value.query("SELECT ?", fiveValues, rows).text, done);
        // Only START TRANSACTION and the commit or rollback were sent; none of the later calls
        // reached the server.
        EXPECT_EQ(commandNames(peer).size(), 2u);
        EXPECT_EQ(pool.idleCount(), 1u);
    }
}

TEST(TxTest, AFailedCommitStillEndsTheTransaction) {
    test::PeerOptions options;
    options.handler = [](test::Exchange& exchange) {
        // Matches the QUERY command byte 0x03 followed by exactly COMMIT.
        if (exchange.packet().payload != "\x03" "COMMIT") return false;
        exchange.error(1213, "40001", "Deadlock found");
        return true;
    };
    test::Peer peer(options);
    Pool pool(peer.config());
    auto tx = pool.begin();
    ASSERT_FALSE(tx.error);
    // The server's error is returned, yet the transaction counts as ended, as the next rollback
    // shows.
    EXPECT_EQ(tx.value.commit().text, "Error 1213 (40001): Deadlock found");
    EXPECT_EQ(tx.value.rollback().text, "sql: transaction has already been committed or rolled back");
    EXPECT_EQ(pool.idleCount(), 1u) << "a server error leaves the connection usable";
}

// The peer drops the connection on the command byte 0x17, which commandName lists as EXECUTE.
TEST(TxTest, ABrokenConnectionIsDroppedWhenTheTransactionEnds) {
    test::PeerOptions options;
    options.handler = [](test::Exchange& exchange) {
        if (exchange.command() != 0x17) return false;
        exchange.close();
        return true;
    };
    test::Peer peer(options);
    Pool pool(peer.config());
    auto tx = pool.begin();
    ASSERT_FALSE(tx.error);
    EXPECT_EQ(tx.value.exec("SELECT ?,?,?,?,?", fiveValues).error.text, "invalid connection");
    // The rollback gets the same error, and the broken connection is not given back.
    EXPECT_EQ(tx.value.rollback().text, "invalid connection");
    EXPECT_EQ(pool.idleCount(), 0u);

    // The next transaction needs a new connection, the second one accepted.
    auto next = pool.begin();
    ASSERT_FALSE(next.error) << next.error.text;
    EXPECT_FALSE(next.value.commit());
    EXPECT_EQ(peer.accepted(), 2);
}

// The bad-connection error on a transaction's statement ends it there: no other connection
// is tried, since the transaction lives on this one.
TEST(TxTest, StatementsOnATransactionAreNeverTriedAgain) {
    test::PeerOptions options;
    // Stray bytes after the begin's reply make the client refuse the next command unsent.
    options.handler = [](test::Exchange& exchange) {
        if (exchange.packet().payload != "\x03" "START TRANSACTION") return false;
        exchange.sendRaw(test::frame(test::okPacket(), 1) + test::frame(test::okPacket(), 2));
        return true;
    };
    test::Peer peer(options);
    // Catches the client layer's log lines while the test runs, instead of letting them reach the
    // console.
    test::LineCatcher<&mysql::setClientLogSink> clientLines;
    Pool pool(peer.config());
    auto tx = pool.begin();
    ASSERT_FALSE(tx.error);
    auto done = tx.value.exec("SELECT ?,?,?,?,?", fiveValues);
    EXPECT_EQ(done.error.text, "driver: bad connection");
    EXPECT_EQ(done.error.kind, ErrorKind::badConnection);
    // The rollback reports an error too, since the transaction's connection is unusable.
    EXPECT_TRUE(tx.value.rollback());
    // One connection only: the statement was not retried elsewhere.
    EXPECT_EQ(peer.accepted(), 1);
    const Names sent = commandNames(peer);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), "QUERY START TRANSACTION");
    // The prepare was refused before it was sent, so it never appears in the log.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "PREPARE SELECT ?,?,?,?,?"), 0);
    EXPECT_EQ(pool.idleCount(), 0u) << "the broken connection is dropped";
}

}  // namespace
}  // namespace reqlog::pool
