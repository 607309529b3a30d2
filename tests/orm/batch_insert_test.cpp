// The batch insert against a scripted server: what goes out for a file, the ids written
// back, the errors and their joining, and the mapping layer's lines for a batch.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <numeric>
#include <string>
#include <vector>

#include "orm/db.h"
#include "orm/orm_fixture.h"
#include "pool/command_log.h"
#include "support/packets.h"
#include "support/peer.h"

namespace reqlog::orm {
namespace {

using namespace test;

// Every file that sends anything starts with this one START TRANSACTION, before its first batch,
// whether that batch has a transaction of its own or shares the file's.
const Names startBatch = {"QUERY START TRANSACTION"};

// Builds the expected INSERT text: one group of five placeholders for the first row, 12 bytes
// ",(?,?,?,?,?)" for each further row, and " RETURNING `id`" (15 bytes) when asked.
std::string insertText(int rows, bool returning) {
    std::string sql = "INSERT INTO `log_record` (`request_time`,`duration_ms`,`uri`,`request_params`,`response_data`) "
                      "VALUES (?,?,?,?,?)";
    for (int i = 1; i < rows; ++i) sql += ",(?,?,?,?,?)";
    return returning ? sql + " RETURNING `id`" : sql;
}

// The three commands one batch costs, as commandNames names them: the statement prepared with its
// text, one execution, and its close; a refused execution still shows all three before the
// ROLLBACK.
Names insertCommands(int rows, bool returning) {
    return {"PREPARE " + insertText(rows, returning), "EXECUTE", "CLOSE STATEMENT"};
}

// Joins expected command lists end to end in the order given, so a whole file reads as begin,
// batches, end.
Names concat(std::initializer_list<Names> parts) {
    Names all;
    for (const Names& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// True only for a command with code 0x03 whose payload after that code byte is exactly sql;
// handlers use it to pick out one transaction statement and leave every other command to the
// server's default answer.
bool isText(Exchange& exchange, std::string_view sql) {
    return exchange.command() == 0x03 && std::string_view(exchange.packet().payload).substr(1) == sql;
}

// A handle opened on a scripted server; the commands of the opening are left out of sent().
class BatchInsertTest : public testing::Test {
protected:
    // Starts a fresh scripted server and opens a handle on it, stopping the test if opening fails;
    // the count of commands the opening sent is kept so sent() starts after them. Called again
    // inside a loop, it replaces server, handle and count together.
    void openOn(reqlog::test::PeerOptions options) {
        peer_ = std::make_unique<reqlog::test::Peer>(std::move(options));
        OpenResult opened = open(Result<mysql::Config>{peer_->config(), {}});
        ASSERT_FALSE(opened.error) << opened.error.text;
        db_ = std::move(opened.db);
        openingCommands_ = commandNames(*peer_).size();
    }

    // The opening's commands are cut off by count, so only what the tests themselves caused
    // remains.
    Names sent() const {
        Names all = commandNames(*peer_);
        return Names(all.begin() + static_cast<std::ptrdiff_t>(openingCommands_), all.end());
    }

    // The caller's source location is the default argument, so an error or slow line names the
    // test line that called insert, not this one.
    InsertResult insert(Records& records, std::source_location where = std::source_location::current()) {
        return db_.createInBatches(test::recordModel(), records.span(), 1000, where);
    }

    // Keeps the statement clock still for the whole test, so only handlers that call advance make
    // a statement slow.
    StillStatementClock clock_;
    std::unique_ptr<reqlog::test::Peer> peer_;
    Db db_;
    std::size_t openingCommands_ = 0;
};

// Server options whose greeting carries a version under which the handle opens with returning()
// false, as the tests using it assert, plus the last insert id the scripted server reports.
reqlog::test::PeerOptions mysqlServer(std::int64_t lastInsertId) {
    reqlog::test::PeerOptions options;
    options.greeting.serverVersion = "8.0.36";
    options.lastInsertId = lastInsertId;
    return options;
}

// Each case's handler answers every execution with its own counts; the records get lastInsertId,
// lastInsertId + 1 and so on, so 41 gives 41, 42, 43, while a zero id or zero affected rows leaves
// every record at 0, and no line is written.
TEST_F(BatchInsertTest, WithoutReturningTheIdsCountOnFromTheLastInsertId) {
    struct Case {
        const char* name;
        std::uint64_t affectedRows;
        std::uint64_t lastInsertId;
        std::vector<std::int64_t> written;
    };
    const Case cases[] = {
        {"counted_on_from_the_first_row", 3, 41, {41, 42, 43}},
        {"no_id_changes_nothing", 3, 0, {0, 0, 0}},
        {"no_rows_changes_nothing", 0, 41, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lastInsertId of 1 given here is not what the records get: the handler below answers
        // every execution with the case's numbers.
        reqlog::test::PeerOptions options = mysqlServer(1);
        options.handler = [c](Exchange& exchange) {
            // Only executions are scripted; the transaction statements, the prepare and the close
            // get the server's default answers.
            if (exchange.command() != 0x17) return false;
            exchange.ok(c.affectedRows, c.lastInsertId);
            return true;
        };
        openOn(options);
        // Without RETURNING the ids can only come from the last insert id in the execution's OK
        // answer.
        ASSERT_FALSE(db_.returning());
        CaughtLines lines;
        Records records(3);
        InsertResult result = insert(records);
        ASSERT_FALSE(result.error) << result.error.text;
        EXPECT_EQ(result.rowsAffected, static_cast<std::int64_t>(c.affectedRows));
        EXPECT_EQ(records.ids(), c.written);
        EXPECT_EQ(sent(), concat({startBatch, insertCommands(3, false), {"QUERY COMMIT"}}));
        EXPECT_TRUE(lines.lines().empty());
    }
}

// Default options give a server under which returning() is true, so the INSERT carries RETURNING
// `id`; with the server's last insert id of 100 the three records get 100, 101 and 102.
TEST_F(BatchInsertTest, WithReturningTheRowsGiveTheIds) {
    reqlog::test::PeerOptions options;
    options.lastInsertId = 100;
    openOn(options);
    ASSERT_TRUE(db_.returning());
    Records records(3);
    InsertResult result = insert(records);
    ASSERT_FALSE(result.error) << result.error.text;
    EXPECT_EQ(result.rowsAffected, 3);
    EXPECT_EQ(records.ids(), (std::vector<std::int64_t>{100, 101, 102}));
    // Three rows with RETURNING: 113 + 2 × 12 + 15 = 152 bytes, the length buildInsert gives for
    // the same build.
    EXPECT_EQ(insertText(3, true).size(), 152u);
    EXPECT_EQ(sent(), concat({startBatch, insertCommands(3, true), {"QUERY COMMIT"}}));
}

// Answers every execution with a result set of these ids, ended by an EOF packet, or by an
// error packet in its place.
reqlog::test::Handler returnIds(std::vector<std::int64_t> ids, bool endWithError) {
    // Each execution gets a one-column header, its definition and an EOF, then one binary row per
    // id, then an EOF or, in its place, an error packet.
    return [=](Exchange& exchange) {
        if (exchange.command() != 0x17) return false;
        exchange.send(reqlog::test::columnCountPacket(1));
        exchange.send(reqlog::test::columnDefinition("id", 0x08, 0x4223));
        exchange.send(reqlog::test::eofPacket());
        for (std::int64_t id : ids) exchange.send(reqlog::test::binaryIntRow(id));
        if (endWithError) {
            exchange.error(1644, "45000", "refused");
        } else {
            exchange.send(reqlog::test::eofPacket());
        }
        return true;
    };
}

// A batch of three records whose INSERT returns other rows than one per record.
TEST_F(BatchInsertTest, ReturnedRowsAreTakenInOrderUpToOnePerRecord) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> ids;
        bool endWithError;
        std::vector<std::int64_t> written;
        std::string error;
        std::string rowsShown;
    };
    // Rows go to records in order: a fourth row reaches no record, a missing row leaves its record
    // at 0, and when the error packet comes the ids already read stay written and the error line
    // counts them, 1 after one row and 3 after four.
    const Case cases[] = {
        {"extra_row_dropped", {5, 6, 7, 8}, false, {5, 6, 7}, "", ""},
        {"fewer_rows_leave_zero", {5, 6}, false, {5, 6, 0}, "", ""},
        {"error_while_reading", {5}, true, {5, 0, 0}, "Error 1644 (45000): refused", "[rows:1]"},
        {"error_while_closing", {5, 6, 7, 8}, true, {5, 6, 7}, "Error 1644 (45000): refused", "[rows:3]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reqlog::test::PeerOptions options;
        options.handler = returnIds(c.ids, c.endWithError);
        openOn(options);
        ASSERT_TRUE(db_.returning());
        CaughtLines lines;
        Records records(3);
        InsertResult result = insert(records);
        EXPECT_EQ(result.error.text, c.error);
        EXPECT_EQ(records.ids(), c.written);
        // Any error rolls the batch back; in every case the prepared statement is closed before
        // the ROLLBACK or COMMIT.
        EXPECT_EQ(sent(), concat({startBatch, insertCommands(3, true), {c.error.empty() ? "QUERY COMMIT" : "QUERY ROLLBACK"}}));
        if (c.error.empty()) {
            EXPECT_TRUE(lines.lines().empty());
        } else {
            ASSERT_EQ(lines.lines().size(), 1u);
            // The error text sits on the line's first row, right after its escape sequence and
            // before a newline.
            EXPECT_NE(lines.lines()[0].find("\x1b[35;1m" + c.error + "\n"), std::string::npos);
            EXPECT_NE(lines.lines()[0].find(c.rowsShown), std::string::npos) << lines.lines()[0];
        }
    }
}

// Records go out as full batches of 1000 and one last, shorter batch, all between one START
// TRANSACTION and one COMMIT: 2500 records give 1000, 1000 and 500, and zero records send nothing
// at all, not even the transaction.
TEST_F(BatchInsertTest, FilesAreCutIntoBatchesOfAThousandInOneTransaction) {
    openOn(mysqlServer(1));
    struct Case {
        int records;
        Names sent;
    };
    const Case cases[] = {
        {0, {}},
        {1, concat({startBatch, insertCommands(1, false), {"QUERY COMMIT"}})},
        {1000, concat({startBatch, insertCommands(1000, false), {"QUERY COMMIT"}})},
        {1001, concat({startBatch, insertCommands(1000, false), insertCommands(1, false), {"QUERY COMMIT"}})},
        {2500, concat({startBatch, insertCommands(1000, false), insertCommands(1000, false),
                       insertCommands(500, false), {"QUERY COMMIT"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        // Handle and connection are reused across cases, so each case compares only the commands
        // it added.
        std::size_t before = sent().size();
        Records records(c.records);
        InsertResult result = insert(records);
        ASSERT_FALSE(result.error) << result.error.text;
        EXPECT_EQ(result.rowsAffected, c.records);
        Names now = sent();
        EXPECT_EQ(Names(now.begin() + static_cast<std::ptrdiff_t>(before), now.end()), c.sent);
    }
    // Every file went out on the one connection the opening made.
    EXPECT_EQ(peer_->accepted(), 1);
}

// Answers the nth execution (from 1) of the run with an error, or by closing the connection.
reqlog::test::Handler failExecution(int nth, bool breakConnection) {
    // The counter is shared by every copy of the handler and is atomic; because the command check
    // comes first, only executions advance it, and every execution after the nth falls back to the
    // server's default answer.
    auto seen = std::make_shared<std::atomic<int>>(0);
    return [=](Exchange& exchange) {
        if (exchange.command() != 0x17 || ++*seen != nth) return false;
        if (breakConnection) {
            exchange.close();
        } else {
            exchange.error(1644, "45000", "refused");
        }
        return true;
    };
}

// 2500 records in batches of 1000: the first execution succeeds with a last insert id of 1, giving
// records 0 to 999 the ids 1 to 1000; the second is refused, so the file is rolled back and the
// third batch of 500 is never prepared.
TEST_F(BatchInsertTest, RefusedSecondBatchRollsTheFileBackAndSendsNoThird) {
    reqlog::test::PeerOptions options = mysqlServer(1);
    options.handler = failExecution(2, false);
    openOn(options);
    CaughtLines lines;
    Records records(2500);
    // here() and insert() share one source line, so the location captured by insert's default
    // argument is the one the line must start with.
    std::string location = test::here(); InsertResult result = insert(records);
    EXPECT_EQ(result.error.text, "Error 1644 (45000): refused");
    EXPECT_EQ(sent(), concat({startBatch, insertCommands(1000, false), insertCommands(1000, false),
                              {"QUERY ROLLBACK"}}));
    // Ids written by the first batch stay in the records after the file's ROLLBACK.
    EXPECT_EQ(records.ids()[999], 1000) << "the first batch's records have their ids";
    EXPECT_EQ(records.ids()[1000], 0);
    ASSERT_EQ(lines.errorLines().size(), 1u);
    const std::string line = afterStamp(lines.errorLines()[0]);
    const std::string head = "\x1b[31;1m" + location + " \x1b[35;1mError 1644 (45000): refused\n\x1b[0m\x1b[33m[";
    EXPECT_EQ(line.substr(0, head.size()), head);
    // The error line shows [rows:0] and the refused batch's statement with its values in place,
    // starting at record 1000, whose duration is also 1000 and URI /r/1000.
    const std::string rows = "ms] \x1b[34;1m[rows:0]\x1b[0m INSERT INTO `log_record` (`request_time`,`duration_ms`,`uri`,"
                             "`request_params`,`response_data`) VALUES ('2024-01-02 03:04:05',1000,'/r/1000','',''),";
    EXPECT_NE(line.find(rows), std::string::npos) << line.substr(0, 300);
    // The values end with record 1999, the refused batch's last.
    EXPECT_TRUE(line.ends_with(",('2024-01-02 03:04:05',1999,'/r/1999','','')\n"));
}

// A COMMIT answered with an error ends the file with no ROLLBACK after it.
TEST_F(BatchInsertTest, FailedCommitIsNotRolledBack) {
    reqlog::test::PeerOptions options = mysqlServer(1);
    options.handler = [](Exchange& exchange) {
        if (!isText(exchange, "COMMIT")) return false;
        exchange.error(1180, "HY000", "Got error 1 during COMMIT");
        return true;
    };
    openOn(options);
    const std::string commitError = "Error 1180 (HY000): Got error 1 during COMMIT";
    // The result's rows are those of the batches that succeeded: the COMMIT of a batch's own
    // transaction is part of the batch, the file's COMMIT is not part of any.
    struct Case {
        int records;
        Names sent;
        std::size_t lines;
        std::int64_t rowsAffected;
    };
    // 500 records make one batch with its own transaction, so the failed COMMIT fails that batch:
    // 0 rows and one error line with [rows:500]. 1500 records make two batches in the file's
    // transaction, both of which succeeded: 1500 rows and no line, though the result still carries
    // the error.
    const Case cases[] = {
        {500, concat({startBatch, insertCommands(500, false), {"QUERY COMMIT"}}), 1, 0},
        {1500, concat({startBatch, insertCommands(1000, false), insertCommands(500, false), {"QUERY COMMIT"}}), 0,
         1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        CaughtLines lines;
        std::size_t before = sent().size();
        Records records(c.records);
        InsertResult result = insert(records);
        EXPECT_EQ(result.error.text, commitError);
        EXPECT_EQ(result.rowsAffected, c.rowsAffected);
        Names now = sent();
        EXPECT_EQ(Names(now.begin() + static_cast<std::ptrdiff_t>(before), now.end()), c.sent);
        // Each batch counts on from the last insert id of 1, so the last record ends at 500 in
        // both cases: 1 to 500 for one batch, 1 to 1000 then 1 to 500 for 1000 plus 500.
        EXPECT_EQ(records.ids().back(), 500) << "the records keep their ids";
        ASSERT_EQ(lines.errorLines().size(), c.lines);
        if (c.lines == 1) {
            EXPECT_NE(lines.errorLines()[0].find("\x1b[35;1m" + commitError + "\n"), std::string::npos);
            EXPECT_NE(lines.errorLines()[0].find("[rows:500]"), std::string::npos);
        }
    }
}

TEST_F(BatchInsertTest, FailedRollbackIsJoinedToTheInsertsError) {
    reqlog::test::PeerOptions options = mysqlServer(1);
    // The first execution is refused by failExecution; every ROLLBACK is refused here before that
    // handler is asked.
    auto refuse = failExecution(1, false);
    options.handler = [refuse](Exchange& exchange) {
        if (isText(exchange, "ROLLBACK")) {
            exchange.error(1213, "40001", "Deadlock found");
            return true;
        }
        return refuse(exchange);
    };
    openOn(options);
    CaughtLines lines;
    Records records(500);
    InsertResult result = insert(records);
    // The INSERT's error comes first and the ROLLBACK's after it, joined by "; ", in both the
    // result and the one error line.
    const std::string joined = "Error 1644 (45000): refused; Error 1213 (40001): Deadlock found";
    EXPECT_EQ(result.error.text, joined);
    EXPECT_EQ(result.rowsAffected, 0);
    ASSERT_EQ(lines.errorLines().size(), 1u);
    EXPECT_NE(lines.errorLines()[0].find("\x1b[35;1m" + joined + "\n"), std::string::npos);
    EXPECT_NE(lines.errorLines()[0].find("[rows:0]"), std::string::npos);
}

// The connection breaks while the INSERT waits for its reply; the next file gets a new one.
TEST_F(BatchInsertTest, BrokenConnectionFailsTheFileAndTheNextOneConnectsAnew) {
    struct Case {
        int records;
        std::string error;
    };
    // 500 records make one batch in its own transaction and the text is "invalid connection"
    // twice, joined; 1500 records put the first batch in the file's transaction and the text
    // appears once.
    const Case cases[] = {{500, "invalid connection; invalid connection"}, {1500, "invalid connection"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        reqlog::test::PeerOptions options = mysqlServer(1);
        options.handler = failExecution(1, true);
        openOn(options);
        CaughtLines lines;
        Records broken(c.records);
        EXPECT_EQ(insert(broken).error.text, c.error);
        EXPECT_EQ(lines.errorLines().size(), 1u);
        // The broken connection is not kept as idle in the pool.
        EXPECT_EQ(db_.pool().idleCount(), 0u);

        Records next(2);
        InsertResult result = insert(next);
        EXPECT_FALSE(result.error) << result.error.text;
        // The second file opened a second connection; commandNames with index 1 gives that
        // connection's commands, a whole normal file.
        EXPECT_EQ(peer_->accepted(), 2);
        EXPECT_EQ(commandNames(*peer_, 1), concat({startBatch, insertCommands(2, false), {"QUERY COMMIT"}}));
    }
}

// A refused START TRANSACTION ends the file at once and writes no line, both for 10 records, one
// batch with its own transaction, and for 1001, two batches in the file's.
TEST_F(BatchInsertTest, FailedBeginSendsNoInsertAndWritesNoLine) {
    reqlog::test::PeerOptions options = mysqlServer(1);
    options.handler = [](Exchange& exchange) {
        if (!isText(exchange, "START TRANSACTION")) return false;
        exchange.error(1205, "HY000", "Lock wait timeout exceeded");
        return true;
    };
    openOn(options);
    for (int count : {10, 1001}) {
        SCOPED_TRACE(count);
        CaughtLines lines;
        std::size_t before = sent().size();
        Records records(count);
        EXPECT_EQ(insert(records).error.text, "Error 1205 (HY000): Lock wait timeout exceeded");
        // Only the START TRANSACTION was added: no batch was prepared.
        EXPECT_EQ(sent().size(), before + 1);
        EXPECT_TRUE(lines.lines().empty());
    }
}

// Each execution moves the still clock on by 250 ms, over the 200 ms limit, so this successful
// batch writes a slow-statement line.
TEST_F(BatchInsertTest, SlowBatchWritesTheSlowStatementLine) {
    reqlog::test::PeerOptions options = mysqlServer(7);
    options.handler = [](Exchange& exchange) {
        if (exchange.command() != 0x17) return false;
        StillStatementClock::advance(std::chrono::milliseconds(250));
        exchange.ok(2, 7);
        return true;
    };
    openOn(options);
    CaughtLines lines;
    Records records(2);
    std::string location = test::here(); InsertResult result = insert(records);
    ASSERT_FALSE(result.error) << result.error.text;
    ASSERT_EQ(lines.lines().size(), 1u);
    const std::string line = afterStamp(lines.lines()[0]);
    const std::string head = "\x1b[32m" + location + " \x1b[33mSLOW SQL >= 200ms\n\x1b[0m\x1b[31;1m[";
    EXPECT_EQ(line.substr(0, head.size()), head);
    // insertText(2, false) without its last 23 bytes, the groups "(?,?,?,?,?),(?,?,?,?,?)", is the
    // INSERT up to "VALUES "; the line puts the two records' values there instead.
    EXPECT_TRUE(line.ends_with("ms] \x1b[33m[rows:2]\x1b[35m " +
                               insertText(2, false).substr(0, insertText(2, false).size() - 23) +
                               "('2024-01-02 03:04:05',0,'/r/0','',''),('2024-01-02 03:04:05',1,'/r/1','','')"
                               "\x1b[0m\n"))
        << line;
}

// What a batch's time covers: with a transaction of its own its START TRANSACTION and COMMIT,
// inside the file's transaction (here batches of 2) neither.
TEST_F(BatchInsertTest, TheTransactionStatementsCountOnlyForABatchOfItsOwn) {
    struct Case {
        const char* name;
        const char* slowStatement;
        std::size_t batchSize;
        std::size_t slowLines;
    };
    // With three records, a batch size of 1000 gives one batch with its own transaction, whose
    // START TRANSACTION and COMMIT fall inside its timing, so 250 ms on either makes one slow
    // line; a size of 2 gives two batches in the file's transaction, and the same 250 ms makes
    // none.
    const Case cases[] = {
        {"own_begin", "START TRANSACTION", 1000, 1},
        {"own_commit", "COMMIT", 1000, 1},
        {"file_begin", "START TRANSACTION", 2, 0},
        {"file_commit", "COMMIT", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reqlog::test::PeerOptions options = mysqlServer(1);
        std::string slow = c.slowStatement;
        // Only the chosen statement takes time; every other command gets the server's default
        // answer.
        options.handler = [slow](Exchange& exchange) {
            if (!isText(exchange, slow)) return false;
            StillStatementClock::advance(std::chrono::milliseconds(250));
            exchange.ok();
            return true;
        };
        openOn(options);
        CaughtLines lines;
        Records records(3);
        InsertResult result = db_.createInBatches(test::recordModel(), records.span(), c.batchSize);
        ASSERT_FALSE(result.error) << result.error.text;
        EXPECT_EQ(lines.lines().size(), c.slowLines);
        for (const std::string& line : lines.lines()) EXPECT_NE(line.find("SLOW SQL >= 200ms"), std::string::npos);
    }
}

// The error line of a failed batch comes after the ROLLBACK of a transaction of the batch's
// own, and before the ROLLBACK of the file's transaction (here batches of 2).
TEST_F(BatchInsertTest, TheErrorLineFollowsOnlyTheBatchsOwnRollback) {
    struct Case {
        const char* name;
        std::size_t batchSize;
        bool rolledBackBeforeLine;
    };
    const Case cases[] = {{"own_transaction", 1000, true}, {"file_transaction", 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reqlog::test::PeerOptions options = mysqlServer(1);
        options.handler = failExecution(1, false);
        openOn(options);
        // Static so the captureless sink given to setLineSink can reach them; the pointer is set
        // again in each case because openOn replaced the server.
        static reqlog::test::Peer* watched;
        static std::vector<Names> sentAtLines;
        watched = peer_.get();
        sentAtLines.clear();
        // At the moment a line is written, takes a snapshot of the commands sent so far.
        setLineSink([](std::string_view) { sentAtLines.push_back(commandNames(*watched)); });
        Records records(3);
        InsertResult result = db_.createInBatches(test::recordModel(), records.span(), c.batchSize);
        // Removed before the checks, so a failed ASSERT returning early cannot leave this sink in
        // place.
        setLineSink(nullptr);
        EXPECT_EQ(result.error.text, "Error 1644 (45000): refused");
        ASSERT_EQ(sentAtLines.size(), 1u);
        const Names& atLine = sentAtLines[0];
        // One ROLLBACK already sent at the line means the batch's own transaction was rolled back
        // first; none means the file's ROLLBACK came after the line, as the last command sent
        // shows.
        EXPECT_EQ(std::count(atLine.begin(), atLine.end(), "QUERY ROLLBACK"), c.rolledBackBeforeLine ? 1 : 0);
        EXPECT_EQ(sent().back(), "QUERY ROLLBACK");
    }
}

}  // namespace
}  // namespace reqlog::orm
