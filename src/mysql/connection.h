#pragma once

// The contract between the MySQL client and the connection pool above it.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "mysql/value.h"

namespace reqlog::mysql {

// The connection settings, used exactly as given.
struct Config {
    std::string user;
    std::string password;
    std::string host;
    std::uint16_t port = 3306;
    std::string database;
};

// The outcome of a statement without rows, from the server's OK packet.
struct ExecResult {
    std::int64_t affectedRows = 0;
    std::int64_t lastInsertId = 0;
};

class Connection;

// A prepared statement on one connection; it lives for one execution.
struct Statement {
    std::uint32_t id = 0;
    std::uint16_t paramCount = 0;
    std::uint16_t columnCount = 0;
};

// The rows of a result set, read one at a time from the connection. While rows are open,
// their connection runs no other command. Must not outlive the connection.
class Rows {
public:
    Rows();
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;
    ~Rows();

    // Moves to the next row: true with a row, false at the end of the result or on an
    // error (then error() tells). At the end the rows close themselves.
    bool next();

    // The current row; valid until the next call of next() or close().
    std::span<const Field> fields() const;

    // The result's columns (name, type, flags), in the order of the fields.
    std::span<const Column> columns() const;

    const Error& error() const;

    // Reads and drops what is left of the result and, for a query with values, closes its
    // statement. Closing twice does nothing.
    [[nodiscard]] Error close();

private:
    friend class Connection;
    struct State;
    std::unique_ptr<State> state_;
};

// One authenticated connection to the server. Not thread-safe: one caller at a time.
// Every command fails with an error value whose text is exact (see the failure rules of
// the client); ErrorKind::badConnection marks a command that did not reach the server on a
// broken connection, and isClosed() tells whether the client gave the connection up.
class Connection {
public:
    // Dials, reads the greeting and authenticates. Nothing else is sent. Fails with the dial
    // error, the server's error, the client's error texts, or the bad-connection error when
    // the greeting cannot be read (the caller may then try again).
    [[nodiscard]] static Result<std::unique_ptr<Connection>> open(const Config& config);

    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool isClosed() const;

    // A statement without values as a text command; result sets are read and dropped. The
    // result holds the affected rows and last insert id of the latest OK packet.
    [[nodiscard]] Result<ExecResult> exec(std::string_view sql);

    // A statement without values as a text command, its rows read through `rows` (whatever
    // `rows` held before is closed first). A reply without a result set gives rows that end
    // at once.
    [[nodiscard]] Error query(std::string_view sql, Rows& rows);

    [[nodiscard]] Error ping();

    // "START TRANSACTION", "COMMIT" and "ROLLBACK", each with its own failure rules.
    [[nodiscard]] Error begin();
    [[nodiscard]] Error commit();
    [[nodiscard]] Error rollback();

    // A prepared statement: prepare, then execute or query once, then close. A value at or
    // above the long-value threshold is sent ahead of the execution. The parameter and column
    // definitions of the prepare are read and dropped; a failed prepare leaves nothing to close.
    [[nodiscard]] Result<Statement> prepare(std::string_view sql);
    // Executes and reads the whole reply (a result set in it is dropped); the caller closes
    // the statement afterwards, whether this succeeded or not.
    [[nodiscard]] Result<ExecResult> execute(const Statement& statement, std::span<const Value> values);
    // Executes with the rows of its reply read through `rows`, which close the statement when
    // they end or are closed. When this fails, the statement has already been closed.
    [[nodiscard]] Error query(const Statement& statement, std::span<const Value> values, Rows& rows);
    // Sends COM_STMT_CLOSE; no reply comes. On a closed connection: the bad-connection error.
    [[nodiscard]] Error closeStatement(const Statement& statement);

    // Sends COM_QUIT unless the connection is already closed or a reply is still unread
    // (then the "busy buffer" line), and closes the socket.
    // Destroying a connection sends nothing: the socket is just released.
    void close();

private:
    Connection();
    friend class Rows;
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace reqlog::mysql
