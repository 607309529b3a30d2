// The pool against a scripted server: when it makes, reuses, keeps and drops connections,
// and when it tries an operation again.
#include "pool/pool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pool/command_log.h"
#include "support/packets.h"
#include "support/peer.h"

namespace reqlog::pool {
namespace {

using test::commandConnections;
using test::commandNames;
using test::Exchange;
using Names = std::vector<std::string>;

// The command byte 0x03 is the one commandName lists as QUERY; the text after it must match the
// whole SQL, not just a prefix.
bool isQuery(Exchange& exchange, std::string_view sql) {
    return exchange.command() == 0x03 && std::string_view(exchange.packet().payload).substr(1) == sql;
}

// Answers COMMIT with an OK packet and a stray second one in the same write, which leaves the
// connection with unread bytes: the client refuses its next command as a bad connection.
bool strayBytesAfterCommit(Exchange& exchange) {
    if (!isQuery(exchange, "COMMIT")) return false;
    // Both frames go out in one write, numbered 1 and 2 as replies to the command; the commit
    // succeeds on the first, and the second stays unread in the client's buffer.
    exchange.sendRaw(test::frame(test::okPacket(), 1) + test::frame(test::okPacket(), 2));
    return true;
}

// Opening the pool dials nothing; the query makes the first connection, which is then kept idle
// rather than closed.
TEST(PoolTest, OpeningConnectsNothingAndTheFirstQueryConnectionStaysIdle) {
    test::Peer peer;
    Pool pool(peer.config());
    EXPECT_EQ(peer.accepted(), 0);

    auto version = pool.queryText("SELECT VERSION()");
    ASSERT_FALSE(version.error) << version.error.text;
    EXPECT_EQ(version.value, "10.11.6-MariaDB");
    EXPECT_EQ(pool.idleCount(), 1u);

    // An Error tests false when there is none. The ping reuses the idle connection, so only one
    // connection has been accepted.
    EXPECT_FALSE(pool.ping());
    EXPECT_EQ(peer.accepted(), 1);
    EXPECT_EQ(commandNames(peer), (Names{"QUERY SELECT VERSION()", "PING"}));
}

// Three transactions held at once force three connections, since none is idle while the others are
// lent out.
TEST(PoolTest, KeepsTwoIdleAndLendsTheOneGivenBackLast) {
    test::Peer peer;
    Pool pool(peer.config());
    std::vector<Tx> open;
    for (int i = 0; i < 3; ++i) {
        auto tx = pool.begin();
        ASSERT_FALSE(tx.error) << tx.error.text;
        open.push_back(std::move(tx.value));
    }
    ASSERT_EQ(peer.accepted(), 3);
    for (Tx& tx : open) EXPECT_FALSE(tx.commit());
    // Only two given-back connections are kept; the third one given back, index 2, is quit
    // instead.
    EXPECT_EQ(pool.idleCount(), 2u);
    ASSERT_TRUE(peer.waitForEnded(1)) << "the third connection given back is closed";
    EXPECT_EQ(commandNames(peer, 2), (Names{"QUERY START TRANSACTION", "QUERY COMMIT", "QUIT"}));

    EXPECT_FALSE(pool.ping());
    // Connections are lent last-in first-out: of 0 and 1, connection 1 came back last, and because
    // each ping gives it back again, the second ping lands on it too.
    EXPECT_EQ(commandConnections(peer).back(), 1) << "the last one given back of the idle two";
    EXPECT_FALSE(pool.ping());
    EXPECT_EQ(commandConnections(peer).back(), 1);
    EXPECT_EQ(peer.accepted(), 3);
}

// Each operation outside a transaction against a server that closes the first connections
// before their greetings: three attempts in all, the last on a new connection.
TEST(PoolTest, GreetingFailuresAreTriedThreeTimesInAll) {
    // The peer closes every connection whose index is below closedBeforeGreeting before greeting;
    // with 2, the third attempt reaches index 2 and gets through, and with 3 it fails as well.
    struct Case {
        const char* name;
        int closedBeforeGreeting;
        bool succeeds;
    };
    const Case cases[] = {{"third_attempt_succeeds", 2, true}, {"every_attempt_fails", 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh peer and pool per operation, so the accepted count starts at zero each time.
        for (const char* operation : {"query", "ping", "begin"}) {
            SCOPED_TRACE(operation);
            test::PeerOptions options;
            options.closeBeforeGreeting = c.closedBeforeGreeting;
            test::Peer peer(options);
            Pool pool(peer.config());
            Error error;
            if (std::string_view(operation) == "query") {
                error = pool.queryText("SELECT VERSION()").error;
            } else if (std::string_view(operation) == "ping") {
                error = pool.ping();
            } else {
                auto tx = pool.begin();
                error = tx.error;
                // When begin got through, the transaction is ended with a rollback, which must
                // also succeed on the new connection.
                if (!tx.error) {
                    EXPECT_FALSE(tx.value.rollback());
                }
            }
            // Three connections in both cases: the pool stops after its third attempt even when
            // that one fails too.
            EXPECT_EQ(peer.accepted(), 3);
            if (c.succeeds) {
                EXPECT_FALSE(error) << error.text;
            } else {
                EXPECT_EQ(error.text, "driver: bad connection");
                EXPECT_EQ(error.kind, ErrorKind::badConnection);
            }
        }
    }
}

TEST(PoolTest, BadIdleConnectionsAreDroppedAndTheThirdTryMakesANewOne) {
    test::PeerOptions options;
    // Both transactions commit fine, but each connection is left with a stray OK unread, so both
    // sit idle yet broken.
    options.handler = strayBytesAfterCommit;
    test::Peer peer(options);
    Pool pool(peer.config());
    auto first = pool.begin();
    auto second = pool.begin();
    ASSERT_FALSE(first.error || second.error);
    EXPECT_FALSE(first.value.commit());
    EXPECT_FALSE(second.value.commit());
    ASSERT_EQ(pool.idleCount(), 2u);

    // The ping tries the two idle connections first, each refused as bad, and its third attempt
    // dials connection 2.
    EXPECT_FALSE(pool.ping());
    EXPECT_EQ(peer.accepted(), 3);
    ASSERT_TRUE(peer.waitForEnded(2));
    // With the stray reply still unread, not even the quit is written to them.
    EXPECT_EQ(commandNames(peer, 0), (Names{"QUERY START TRANSACTION", "QUERY COMMIT"}));
    EXPECT_EQ(commandNames(peer, 1), (Names{"QUERY START TRANSACTION", "QUERY COMMIT"}));
    EXPECT_EQ(commandNames(peer, 2), (Names{"PING"}));
    // Only the new connection is kept; the two bad ones were dropped.
    EXPECT_EQ(pool.idleCount(), 1u);
}

// A server error is not a bad connection, so the query is not tried again and only one connection
// is accepted.
TEST(PoolTest, OtherErrorsEndTheOperationAtOnce) {
    test::PeerOptions options;
    options.handler = [](Exchange& exchange) {
        if (!isQuery(exchange, "SELECT VERSION()")) return false;
        exchange.error(1142, "42000", "SELECT command denied");
        return true;
    };
    test::Peer peer(options);
    Pool pool(peer.config());
    // The text has the form "Error <code> (<SQLSTATE>): <message>".
    EXPECT_EQ(pool.queryText("SELECT VERSION()").error.text, "Error 1142 (42000): SELECT command denied");
    EXPECT_EQ(peer.accepted(), 1);
    EXPECT_EQ(pool.idleCount(), 1u) << "a server error leaves the connection usable";
}

// The held transaction keeps connection 0 busy, so the ping has to dial connection 1, which then
// waits idle.
TEST(PoolTest, ClosingQuitsTheIdleConnectionsAndRefusesEverythingAfter) {
    test::Peer peer;
    Pool pool(peer.config());
    auto held = pool.begin();
    ASSERT_FALSE(held.error);
    ASSERT_FALSE(pool.ping());
    ASSERT_EQ(pool.idleCount(), 1u);

    // close quits only the idle connections; the one lent to the transaction is left alone.
    pool.close();
    ASSERT_TRUE(peer.waitForEnded(1));
    EXPECT_EQ(commandNames(peer, 1), (Names{"PING", "QUIT"}));
    // After close, every new operation fails with the same text.
    EXPECT_EQ(pool.queryText("SELECT VERSION()").error.text, "sql: database is closed");
    EXPECT_EQ(pool.ping().text, "sql: database is closed");
    EXPECT_EQ(pool.begin().error.text, "sql: database is closed");

    // A transaction that was open goes on; its connection is closed when it ends.
    EXPECT_FALSE(held.value.commit());
    // Ending the transaction hands connection 0 back to a closed pool, which quits it instead of
    // keeping it.
    ASSERT_TRUE(peer.waitForEnded(2));
    EXPECT_EQ(commandNames(peer, 0), (Names{"QUERY START TRANSACTION", "QUERY COMMIT", "QUIT"}));
    EXPECT_EQ(pool.idleCount(), 0u);
}

// Destroying the pool without close ends its connection without a QUIT; waiting for the end first
// ensures nothing more can still be logged.
TEST(PoolTest, DroppingThePoolTellsTheServerNothing) {
    test::Peer peer;
    {
        Pool pool(peer.config());
        ASSERT_FALSE(pool.ping());
    }
    ASSERT_TRUE(peer.waitForEnded(1));
    EXPECT_EQ(commandNames(peer), (Names{"PING"}));
}

}  // namespace
}  // namespace reqlog::pool
