// The start-up seen from outside against a scripted server: one connection for the whole
// run, a failed ping that leaves the import working, and no quit at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/runner.h"
#include "pool/command_log.h"
#include "support/peer.h"
#include "support/temp_dir.h"

namespace reqlog::e2e {
namespace {

using Names = std::vector<std::string>;

// The prepared insert for the two records of the file written below: one group of five
// placeholders per record, both in a single statement.
std::string insertOfTwo() {
    return "PREPARE INSERT INTO `log_record` (`request_time`,`duration_ms`,`uri`,`request_params`,`response_data`) "
           "VALUES (?,?,?,?,?),(?,?,?,?,?) RETURNING `id`";
}

Outcome runAgainst(const test::Peer& peer, const test::TempDir& dir) {
    return runProgram({.args = {programPath(dir.root())},
                       .environment = {{"REQLOG_DB_PORT", std::to_string(peer.port())},
                                       {"REQLOG_DB_USER", peer.options().user},
                                       {"REQLOG_DB_PASSWORD", peer.options().password},
                                       {"REQLOG_DB_NAME", peer.options().database}}});
}

TEST(DbStartupTest, FailedPingIsReportedAndTheFilesAreStillInserted) {
    test::PeerOptions options;
    options.handler = [](test::Exchange& exchange) {
        // The handler answers only command 0x0E, with the error below; for any other command it
        // returns false.
        if (exchange.command() != 0x0E) return false;
        exchange.error(1053, "08S01", "Server shutdown in progress");
        return true;
    };
    test::Peer peer(options);
    test::TempDir dir;
    dir.write("requestTime.log", "[2024-01-02 03:04:05] 请求耗时：1 ms, uri=/a\n"
                                 "[2024-01-02 03:04:06] 请求耗时：2 ms, uri=/b\n");
    Outcome outcome = runAgainst(peer, dir);
    EXPECT_EQ(outcome.status, 0);
    const std::string error = "Error 1053 (08S01): Server shutdown in progress";
    EXPECT_NE(outcome.out.find("\x1b[0m\x1b[31m[error] \x1b[0mfailed to initialize database, got error " + error + "\n"),
              std::string::npos)
        << outcome.out;
    ASSERT_TRUE(outcome.err.find('\n') != std::string::npos) << outcome.err;
    // The connect failure is the first line on standard error. Skipping its 20-byte time stamp
    // leaves the message, which quotes the same error as standard output.
    EXPECT_EQ(outcome.err.substr(20, outcome.err.find('\n') - 20), "failed to connect database： " + error);
    // messages() drops the connect-failure line, so the count of the two imported records is the
    // only message left.
    EXPECT_EQ(messages(outcome.err), Names{"新增入库： 2"});

    // One connection serves the run, and it ends with the process, without a quit.
    ASSERT_TRUE(peer.waitForEnded(1));
    EXPECT_EQ(peer.accepted(), 1);
    // The ping's error stops nothing: both records go in one transaction through one prepared
    // statement, and the list ends at the commit with no quit command.
    EXPECT_EQ(test::commandNames(peer), (Names{"QUERY SELECT VERSION()", "PING", "QUERY START TRANSACTION",
                                               insertOfTwo(), "EXECUTE", "CLOSE STATEMENT", "QUERY COMMIT"}));
}

}  // namespace
}  // namespace reqlog::e2e
