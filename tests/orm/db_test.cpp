// The opening of the handle against a scripted server: what it sends, its three states,
// its error line, and what a later insert does in each state.
#include "orm/db.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "orm/orm_fixture.h"
#include "pool/command_log.h"
#include "support/peer.h"

namespace reqlog::orm {
namespace {

using namespace test;

// Settings for the given server with no error, the form open() takes.
Result<mysql::Config> settingsOf(const reqlog::test::Peer& peer) { return {peer.config(), {}}; }

// The expected error line after its stamp: the location on its own row, then the message naming
// the failed initialization and the error text.
std::string errorLineText(const std::string& location, const std::string& error) {
    return "\x1b[35m" + location + "\n\x1b[0m\x1b[31m[error] \x1b[0mfailed to initialize database, got error " +
           error + "\n";
}

// A default server reports a version under which returning() is true; the opening sends the
// version query and a PING on one connection, leaves it idle in the pool, and writes no line.
TEST(DbTest, SuccessfulOpeningAsksTheVersionAndPingsOnOneConnection) {
    CaughtLines lines;
    reqlog::test::Peer peer;
    OpenResult opened = open(settingsOf(peer));
    ASSERT_FALSE(opened.error) << opened.error.text;
    EXPECT_EQ(opened.db.serverVersion(), "10.11.6-MariaDB");
    EXPECT_TRUE(opened.db.returning());
    EXPECT_EQ(peer.accepted(), 1);
    EXPECT_EQ(commandNames(peer), (Names{"QUERY SELECT VERSION()", "PING"}));
    EXPECT_EQ(opened.db.pool().idleCount(), 1u);
    EXPECT_TRUE(lines.lines().empty());
}

// A rejected version query: the idle connection is told to quit before the line is written.
TEST(DbTest, RejectedVersionQueryClosesThePoolAndLeavesTheFailedState) {
    reqlog::test::PeerOptions options;
    options.handler = [](Exchange& exchange) {
        if (exchange.packet().payload != "\x03SELECT VERSION()") return false;
        exchange.error(1142, "42000", "SELECT command denied to user 'zekfat'");
        return true;
    };
    reqlog::test::Peer peer(options);
    // Static because the sink given to setLineSink is a captureless lambda; beforeLine runs when
    // the opening writes its line.
    static std::function<void()> beforeLine;
    static Names sentBeforeLine;
    beforeLine = [&] {
        // Waits up to two seconds for the first connection to end, so a QUIT sent before the line
        // is already recorded.
        peer.waitForEnded(1, std::chrono::seconds(2));
        sentBeforeLine = commandNames(peer);
    };
    setLineSink([](std::string_view) { beforeLine(); });
    OpenResult opened = open(settingsOf(peer));
    setLineSink(nullptr);
    EXPECT_EQ(sentBeforeLine, (Names{"QUERY SELECT VERSION()", "QUIT"}));
    const std::string text = "Error 1142 (42000): SELECT command denied to user 'zekfat'";
    EXPECT_EQ(opened.error.text, text);
    // The failed state: no version and no RETURNING.
    EXPECT_EQ(opened.db.serverVersion(), "");
    EXPECT_FALSE(opened.db.returning());

    CaughtLines lines;
    // In this state 1000 records, one batch, succeed with no rows and no command, while 1001
    // records fail with the closed-database error; neither writes a line or opens a connection.
    Records fits(1000);
    InsertResult stored = opened.db.createInBatches(test::recordModel(), fits.span(), 1000);
    EXPECT_FALSE(stored.error) << stored.error.text;
    EXPECT_EQ(stored.rowsAffected, 0);
    Records over(1001);
    EXPECT_EQ(opened.db.createInBatches(test::recordModel(), over.span(), 1000).error.text,
              "sql: database is closed");
    EXPECT_EQ(commandNames(peer), (Names{"QUERY SELECT VERSION()", "QUIT"}));
    EXPECT_EQ(peer.accepted(), 1);
    EXPECT_TRUE(lines.lines().empty());
}

TEST(DbTest, FailedOpeningsWriteTheErrorLineNamingTheCall) {
    struct Case {
        const char* name;
        reqlog::test::PeerOptions options;
        bool settingsFail;
        std::string error;
    };
    // The settings below carry a different password, so this peer refuses authentication.
    reqlog::test::PeerOptions wrongPassword;
    wrongPassword.password = "other";
    reqlog::test::PeerOptions pingRefused;
    pingRefused.handler = [](Exchange& exchange) {
        if (exchange.command() != 0x0E) return false;
        exchange.error(1053, "08S01", "Server shutdown in progress");
        return true;
    };
    const Case cases[] = {
        {"settings", {}, true, "REQLOG_DB_PORT: not a port"},
        {"authentication", wrongPassword, false,
         "Error 1045 (28000): Access denied for user 'zekfat'@'localhost' (using password: YES)"},
        {"ping", pingRefused, false, "Error 1053 (08S01): Server shutdown in progress"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reqlog::test::Peer peer(c.options);
        CaughtLines lines;
        Result<mysql::Config> settings = settingsOf(peer);
        settings.value.password = "secret";
        // The settings error is set by hand; open() reports it without connecting, as accepted()
        // being 0 shows.
        if (c.settingsFail) settings.error = makeError(c.error);
        // The line names the call of open(), on the same line as here().
        std::string location = test::here(); OpenResult opened = open(settings);
        EXPECT_EQ(opened.error.text, c.error);
        ASSERT_EQ(lines.lines().size(), 1u);
        EXPECT_EQ(afterStamp(lines.lines()[0]), errorLineText(location, c.error));
        // Every line starts with "\r\n" before its 20-byte stamp, the 22 bytes afterStamp skips.
        EXPECT_EQ(lines.lines()[0].substr(0, 2), "\r\n");
        if (c.settingsFail) {
            EXPECT_EQ(peer.accepted(), 0);
        }
    }
}

// When only the ping failed, the handle inserts as after a successful opening.
TEST(DbTest, FailedPingLeavesTheInsertStepsInPlace) {
    reqlog::test::PeerOptions options;
    options.handler = [](Exchange& exchange) {
        if (exchange.command() != 0x0E) return false;
        exchange.error(1053, "08S01", "Server shutdown in progress");
        return true;
    };
    reqlog::test::Peer peer(options);
    CaughtLines lines;
    OpenResult opened = open(settingsOf(peer));
    ASSERT_TRUE(opened.error);
    // The version was read before the refused command, so returning() stays true and the insert
    // reuses the opening's connection, its records getting ids 1 and 2.
    EXPECT_TRUE(opened.db.returning());
    Records records(2);
    InsertResult stored = opened.db.createInBatches(test::recordModel(), records.span(), 1000);
    EXPECT_FALSE(stored.error) << stored.error.text;
    EXPECT_EQ(stored.rowsAffected, 2);
    EXPECT_EQ(records.ids(), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(peer.accepted(), 1);
    EXPECT_EQ(lines.errorLines().size(), 1u) << "only the opening's line";
}

}  // namespace
}  // namespace reqlog::orm
