/*
 * Tests Connection against a scripted peer from the PeerConnectionTest fixture. Each test opens a
 * connection and registers replies with on(), keyed by the command text. It then runs commands and
 * checks the returned Error's text and kind, whether the connection is closed, what the peer
 * received, and the console lines collected in lines_. The cases cover well-formed replies, server
 * errors, sequence mismatches, malformed and broken replies, writes refused by a vanished peer,
 * local file requests, multiple results, the packet size limit and unread reply data.
 */
#include "mysql/connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "peer_fixture.h"

namespace reqlog::mysql {
namespace {

using test::Exchange;
using test::frame;

// Adds one helper that two tests share: a connection whose peer has gone away after a successful
// COMMIT.
class ConnectionTest : public PeerConnectionTest {
protected:
    void commitThenLoseThePeer();
};

// No on() reply is registered here, so the peer's default answers serve every command, including
// the version string checked below.
TEST_F(ConnectionTest, TextCommandsPingAndTheVersionQuery) {
    open();
    Rows rows;
    // query returns an Error that is false on success; the rows are then pulled one at a time with
    // next(), and a read failure is reported by rows.error().
    ASSERT_FALSE(connection_->query("SELECT VERSION()", rows));
    ASSERT_TRUE(rows.next()) << rows.error().text;
    ASSERT_EQ(rows.fields().size(), 1u);
    EXPECT_EQ(rows.fields()[0].bytes, "10.11.6-MariaDB");
    EXPECT_EQ(rows.columns()[0].name, "VERSION()");
    EXPECT_FALSE(rows.next());
    EXPECT_FALSE(rows.error());
    EXPECT_FALSE(connection_->ping());
    EXPECT_FALSE(connection_->begin());
    EXPECT_FALSE(connection_->commit());
    EXPECT_FALSE(connection_->rollback());
    EXPECT_FALSE(connection_->exec("DO 1").error);
    // Each payload starts with its command byte: 0x03 before query text, a lone 0x0e for the ping;
    // begin, commit and rollback go out as ordinary text queries. The literal is split after
    // "\x03" before COMMIT and DO because C and D are hex digits, and an unsplit escape would
    // swallow them.
    EXPECT_EQ(commandPayloads(), (std::vector<std::string>{"\x03SELECT VERSION()", "\x0e", "\x03START TRANSACTION",
                                                           "\x03" "COMMIT", "\x03ROLLBACK", "\x03" "DO 1"}));
    // Every command starts a new exchange, so each command packet carries sequence 0.
    for (const auto& packet : peer_->commands()) EXPECT_EQ(packet.sequence, 0);
    // None of these successful commands may write a console line.
    EXPECT_TRUE(lines_.lines().empty());
}

TEST_F(ConnectionTest, ExecTakesAffectedRowsAndLastInsertIdOfTheOkPacket) {
    open();
    // The arguments are affected rows, last insert id and status; the id fills all eight bytes, so
    // the length-encoded read must keep its full 64-bit value.
    on("UPDATE t SET a = 1", [](Exchange& e) { e.ok(7, 0x1122334455667788, 0x0002); });
    auto [result, error] = connection_->exec("UPDATE t SET a = 1");
    ASSERT_FALSE(error) << error.text;
    EXPECT_EQ(result.affectedRows, 7);
    EXPECT_EQ(result.lastInsertId, 0x1122334455667788);
}

TEST_F(ConnectionTest, ServerErrorsInBothFormsLeaveTheConnectionUsable) {
    open();
    // With an SQL state the text reads "Error code (state): message"; with an empty state the
    // parentheses are dropped, as checked a few lines below.
    on("BAD", [](Exchange& e) { e.error(1064, "42000", "You have an error in your SQL syntax"); });
    auto withState = connection_->exec("BAD");
    EXPECT_EQ(withState.error.text, "Error 1064 (42000): You have an error in your SQL syntax");
    EXPECT_EQ(withState.error.kind, ErrorKind::server);
    EXPECT_EQ(withState.error.code, 1064);
    on("BAD", [](Exchange& e) { e.error(1317, "", "Query execution was interrupted"); });
    EXPECT_EQ(connection_->exec("BAD").error.text, "Error 1317: Query execution was interrupted");
    // A server error is an ordinary reply, so the connection stays open and a ping afterwards
    // still succeeds.
    EXPECT_FALSE(connection_->isClosed());
    EXPECT_FALSE(connection_->ping());
}

TEST_F(ConnectionTest, ReplyOutOfSequence) {
    struct Case {
        const char* name;
        std::uint8_t sequence;
        const char* text;
    };
    // The reply to a command sent at sequence 0 should arrive at 1. Sequence 2 is one ahead and 0
    // is one behind, and each gets its own text; neither closes the connection nor writes a line.
    const Case cases[] = {
        {"one ahead", 2, "commands out of sync. Did you run multiple statements at once?"},
        {"one behind", 0, "commands out of sync. You can't run this command now"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // open() runs again in every iteration, so each case starts on a fresh connection.
        open();
        on("COMMIT", [&c](Exchange& e) { e.sendAt(c.sequence, test::okPacket()); });
        EXPECT_EQ(connection_->commit().text, c.text);
        EXPECT_FALSE(connection_->isClosed());
        EXPECT_TRUE(lines_.lines().empty());
    }
}

TEST_F(ConnectionTest, ColumnCountWithExtraBytesIsMalformed) {
    open();
    // The column count 0x01 is complete but an extra zero byte follows it in the packet. The reply
    // is malformed, yet the connection is not closed.
    on("SELECT 1", [](Exchange& e) { e.send(std::string("\x01\x00", 2)); });
    Rows rows;
    EXPECT_EQ(connection_->query("SELECT 1", rows).text, "malformed packet");
    EXPECT_FALSE(connection_->isClosed());
}

// Once a length-encoded value runs past its packet, the rest of the reply cannot be found:
// the statement fails and the connection is not used again, whichever packet it was in.
TEST_F(ConnectionTest, LengthEncodedValueRunningPastItsPacketGivesTheConnectionUp) {
    struct Case {
        const char* name;
        std::string reply;  // framed, from sequence 1
    };
    // frame(payload, sequence) builds the packets that come before the broken one, so every case's
    // reply starts at sequence 1. In each case the 0xFC prefix announces a two-byte length, but
    // only one byte follows before the packet ends.
    const std::string header = frame(test::columnCountPacket(1), 1);
    const std::string definitions = header + frame(test::columnDefinition("a", 0xFD), 2) + frame(test::eofPacket(), 3);
    // In the OK case 0x00 opens the OK packet and the broken value is its affected-rows field. In
    // the definition case "\x03" "def" is a complete three-byte string and the broken value comes
    // right after it.
    const Case cases[] = {
        {"column count", frame("\xFC\x01", 1)},
        {"affected rows of the OK packet", frame(std::string("\x00\xFC\x01", 3), 1)},
        {"column definition", header + frame("\x03" "def" "\xFC\x01", 2)},
        {"text row", definitions + frame("\xFC\x01", 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        on("SELECT 1", [reply = c.reply](Exchange& e) { e.sendRaw(reply); });
        Rows rows;
        Error error = connection_->query("SELECT 1", rows);
        // The broken value can be found by query itself (count, OK packet, definitions) or only
        // while the rows are read, so the error is taken from whichever step reports it.
        if (!error) {
            while (rows.next()) {}
            error = rows.error();
        }
        EXPECT_EQ(error.text, "malformed packet");
        EXPECT_TRUE(connection_->isClosed());
        // Once the connection has been given up, later commands fail at once as badConnection, and
        // the check below confirms that only the first command reached the peer.
        EXPECT_EQ(connection_->ping().kind, ErrorKind::badConnection);
        EXPECT_EQ(peer_->commands().size(), 1u) << "nothing more went out";
    }
}

TEST_F(ConnectionTest, ShortOkPacketFailsAndTheConnectionIsGivenUp) {
    open();
    // A two-byte OK packet, 0x00 and one affected-rows byte, lacks the fields after it; unlike the
    // trailing bytes at the column count, this closes the connection.
    on("COMMIT", [](Exchange& e) { e.send(std::string("\x00\x01", 2)); });
    EXPECT_EQ(connection_->commit().text, "malformed packet");
    EXPECT_TRUE(connection_->isClosed());
}

TEST_F(ConnectionTest, ZeroLengthPacketBreaksTheConnection) {
    open();
    // A packet header announcing zero bytes. The caller gets "invalid connection" of kind other,
    // while "malformed packet" appears only as a console line.
    on("COMMIT", [](Exchange& e) { e.sendRaw(frame("", 1)); });
    auto error = connection_->commit();
    EXPECT_EQ(error.text, "invalid connection");
    EXPECT_EQ(error.kind, ErrorKind::other);
    EXPECT_TRUE(connection_->isClosed());
    EXPECT_EQ(lines_.messages(), std::vector<std::string>{"malformed packet"});
    ASSERT_TRUE(peer_->waitForEnded(1));
    EXPECT_EQ(commandPayloads(), (std::vector<std::string>{"\x03" "COMMIT", "\x01"})) << "COMMIT, then COM_QUIT";
}

TEST_F(ConnectionTest, BreakWhileAReplyIsAwaitedAndWhatFollowsOnTheClosedConnection) {
    open();
    // The peer hangs up instead of answering. The begin had already gone out, so the error is not
    // of kind badConnection.
    on("START TRANSACTION", [](Exchange& e) { e.close(); });
    auto error = connection_->begin();
    EXPECT_EQ(error.text, "invalid connection");
    EXPECT_NE(error.kind, ErrorKind::badConnection);
    EXPECT_TRUE(connection_->isClosed());
    ASSERT_EQ(lines_.messages().size(), 1u);
    // Records how much the peer had received. The final check compares against it to show that
    // neither the refused commands nor close() sent anything, not even a quit.
    const auto sentBefore = peer_->received().size();

    struct Case {
        const char* name;
        std::function<Error(Connection&)> command;
        const char* text;
        ErrorKind kind;
        bool line;
    };
    // On the closed connection, query, ping, prepare and execute fail as badConnection and log
    // "invalid connection". begin and closeStatement fail the same way without a line, while
    // commit and rollback return "invalid connection" of kind other, also without a line.
    const Case cases[] = {
        {"query", [](Connection& c) { return c.exec("SELECT 1").error; }, "driver: bad connection",
         ErrorKind::badConnection, true},
        {"ping", [](Connection& c) { return c.ping(); }, "driver: bad connection", ErrorKind::badConnection, true},
        {"prepare", [](Connection& c) { return c.prepare("SELECT ?").error; }, "driver: bad connection",
         ErrorKind::badConnection, true},
        {"execute", [](Connection& c) { return c.execute(Statement{1, 0, 0}, {}).error; }, "driver: bad connection",
         ErrorKind::badConnection, true},
        {"begin", [](Connection& c) { return c.begin(); }, "driver: bad connection", ErrorKind::badConnection, false},
        {"close statement", [](Connection& c) { return c.closeStatement(Statement{1, 0, 0}); },
         "driver: bad connection", ErrorKind::badConnection, false},
        {"commit", [](Connection& c) { return c.commit(); }, "invalid connection", ErrorKind::other, false},
        {"rollback", [](Connection& c) { return c.rollback(); }, "invalid connection", ErrorKind::other, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A ClientLines made per case keeps each case's expected lines apart from the fixture's
        // lines_.
        ClientLines lines;
        auto refused = c.command(*connection_);
        EXPECT_EQ(refused.text, c.text);
        EXPECT_EQ(refused.kind, c.kind);
        EXPECT_EQ(lines.messages(), c.line ? std::vector<std::string>{"invalid connection"} : std::vector<std::string>{});
    }
    connection_->close();
    EXPECT_EQ(peer_->received().size(), sentBefore) << "nothing goes out on a closed connection";
}

// The peer answers a COMMIT and then hangs up: the connection lies idle with its peer gone.
void ConnectionTest::commitThenLoseThePeer() {
    open();
    on("COMMIT", [](Exchange& e) {
        e.ok();
        e.close();
    });
    ASSERT_FALSE(connection_->commit());
    // Waits until the peer's session has ended, so the socket is known to be closed on the far
    // side before the next command.
    ASSERT_TRUE(peer_->waitForEnded(1));
}

TEST_F(ConnectionTest, IdleConnectionClosedByTheServerBetweenTwoCommands) {
    ASSERT_NO_FATAL_FAILURE(commitThenLoseThePeer());
    // The begin is written before the read finds the peer gone, so this is a read failure:
    // "invalid connection", the connection closed and one console line.
    auto error = connection_->begin();
    EXPECT_EQ(error.text, "invalid connection") << "the begin went out, so this is no bad-connection error";
    EXPECT_TRUE(connection_->isClosed());
    ASSERT_EQ(lines_.messages().size(), 1u) << "the read error's line";
}

// A peer that has gone resets the connection once a packet reaches it; from then on the system
// refuses every write at once, and nothing of the command goes out.
TEST_F(ConnectionTest, WriteRefusedBeforeAnyByteIsTheBadConnectionError) {
    ASSERT_NO_FATAL_FAILURE(commitThenLoseThePeer());
    // A close gets no reply, so its packet only provokes the reset; retry until a write is refused.
    Error refused;
    // Tries at most 100 times, 20 ms apart, for about two seconds in all; the first writes after
    // the hang-up may still succeed, because the reset arrives only after a packet has reached the
    // peer.
    for (int i = 0; i < 100 && !refused; ++i) {
        refused = connection_->closeStatement(Statement{1, 0, 0});
        if (!refused) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A write refused outright is a badConnection error and, unlike the read failure above, leaves
    // no console line.
    ASSERT_EQ(refused.kind, ErrorKind::badConnection) << refused.text;
    EXPECT_TRUE(lines_.lines().empty());

    struct Case {
        const char* name;
        std::function<Error(Connection&)> command;
        std::vector<std::string> lines;
    };
    // After the refused write, ping and begin fail silently, while prepare logs "bad connection";
    // all three return badConnection and leave the connection open.
    const Case cases[] = {
        {"ping", [](Connection& c) { return c.ping(); }, {}},
        {"begin", [](Connection& c) { return c.begin(); }, {}},
        {"prepare", [](Connection& c) { return c.prepare("SELECT ?").error; }, {"bad connection"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClientLines lines;
        auto error = c.command(*connection_);
        EXPECT_EQ(error.text, "driver: bad connection");
        EXPECT_EQ(error.kind, ErrorKind::badConnection);
        EXPECT_EQ(lines.messages(), c.lines);
        EXPECT_FALSE(connection_->isClosed()) << "the connection is left open";
    }
}

TEST_F(ConnectionTest, LocalFileRequestIsRefusedWithAnEmptyPacket) {
    open();
    // 0xFB followed by a path is the server asking for a local file. The client answers with an
    // empty packet at sequence 2 and returns its own error, not the 1086 that follows; that reply
    // is read and dropped, so the ping afterwards succeeds.
    on("LOAD DATA LOCAL INFILE '/etc/passwd' INTO TABLE t", [](Exchange& e) {
        e.send("\xFB/etc/passwd");
        e.receive();
        e.error(1086, "HY000", "no data");
    });
    auto error = connection_->exec("LOAD DATA LOCAL INFILE '/etc/passwd' INTO TABLE t").error;
    EXPECT_EQ(error.text, "local file '/etc/passwd' is not registered");
    auto packets = peer_->commands();
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[1].payload, "");
    EXPECT_EQ(packets[1].sequence, 2);
    EXPECT_FALSE(connection_->ping()) << "the reply was read and dropped";
}

TEST_F(ConnectionTest, MoreResultsAreReadAndDropped) {
    open();
    // The first two replies carry status 0x000A and the last carries 0x0002. exec reads until that
    // last one and reports its affected rows, 3, not the 1 of the first OK.
    on("CALL p()", [](Exchange& e) {
        e.ok(1, 0, 0x000A);
        e.textResult({"a"}, {{"1"}, {std::nullopt}}, 0x000A);
        e.ok(3, 9, 0x0002);
    });
    auto [result, error] = connection_->exec("CALL p()");
    ASSERT_FALSE(error) << error.text;
    EXPECT_EQ(result.affectedRows, 3) << "the latest OK packet";
    EXPECT_FALSE(connection_->ping()) << "nothing is left unread";

    // After the single row, next() returns false only once the trailing OK has been consumed, so
    // the ping that follows gets a clean reply.
    on("CALL q()", [](Exchange& e) {
        e.textResult({"v"}, {{"x"}}, 0x000A);
        e.ok(0, 0, 0x0002);
    });
    Rows rows;
    ASSERT_FALSE(connection_->query("CALL q()", rows));
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.fields()[0].bytes, "x");
    EXPECT_FALSE(rows.next());
    EXPECT_FALSE(rows.error());
    EXPECT_FALSE(connection_->ping());
}

TEST_F(ConnectionTest, TextCommandAtThePacketLimit) {
    open();
    // 1 command byte plus "DO " (3 bytes) plus 4194300 digits gives a payload of exactly 4194304
    // bytes. One byte more is refused before anything is sent.
    const std::string atLimit = "DO " + std::string(4194304 - 1 - 3, '1');
    EXPECT_FALSE(connection_->exec(atLimit).error);
    auto packets = peer_->commands();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].payload.size(), 4194304u);

    auto [result, error] = connection_->exec(atLimit + "1");
    EXPECT_EQ(error.text, "packet for query is too large. Try adjusting the 'max_allowed_packet' variable on the server");
    EXPECT_FALSE(connection_->isClosed());
    EXPECT_FALSE(connection_->ping());
    // Only the first exec and the ping reached the peer, two commands in all.
    EXPECT_EQ(commandPayloads().back(), "\x0e") << "nothing went out for the refused command";
    EXPECT_EQ(peer_->commands().size(), 2u);
}

TEST_F(ConnectionTest, UnreadReplyDataIsABusyBuffer) {
    open();
    // Two OK packets, at sequences 1 and 2, answer one COMMIT. commit reads the first, and the
    // second stays unread; begin then finds that data, logs "busy buffer" and fails as
    // badConnection without sending anything.
    on("COMMIT", [](Exchange& e) { e.sendRaw(frame(test::okPacket(), 1) + frame(test::okPacket(), 2)); });
    ASSERT_FALSE(connection_->commit());
    auto error = connection_->begin();
    EXPECT_EQ(error.kind, ErrorKind::badConnection);
    EXPECT_EQ(lines_.messages(), std::vector<std::string>{"busy buffer"});
    EXPECT_EQ(peer_->commands().size(), 1u);
}

TEST_F(ConnectionTest, OpenRowsKeepOtherCommandsOut) {
    // While the rows are open their reply is still unread, so a ping is refused as busy;
    // rows.close() reads the rest and frees the connection.
    open();
    Rows rows;
    ASSERT_FALSE(connection_->query("SELECT VERSION()", rows));
    EXPECT_EQ(connection_->ping().kind, ErrorKind::badConnection);
    EXPECT_EQ(lines_.messages(), std::vector<std::string>{"busy buffer"});
    EXPECT_FALSE(rows.close()) << "closing reads the rest";
    EXPECT_FALSE(connection_->ping());
}

TEST_F(ConnectionTest, CloseSendsQuitOnceAndCommandsAfterItSendNothing) {
    // close() sends the quit once. A commit afterwards fails with "invalid connection" and sends
    // nothing, and a second close() adds nothing either, so the peer saw only the single 0x01
    // payload.
    open();
    connection_->close();
    EXPECT_TRUE(connection_->isClosed());
    EXPECT_EQ(connection_->commit().text, "invalid connection");
    connection_->close();
    ASSERT_TRUE(peer_->waitForEnded(1));
    EXPECT_EQ(commandPayloads(), std::vector<std::string>{"\x01"});
}

}  // namespace
}  // namespace reqlog::mysql
