#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "mysql/connection.h"
#include "mysql/value.h"

namespace reqlog::pool {

class Pool;

// A transaction: one connection of the pool, held from its begin to its commit or rollback,
// which end it whether they succeed or not and give the connection back. Statements on it
// are never tried again. Move-only; must not outlive its pool. One dropped unfinished closes
// its connection, which makes the server roll it back.
class Tx {
public:
    Tx() = default;
    Tx(Tx&& other) noexcept = default;
    Tx& operator=(Tx&& other) noexcept;
    Tx(const Tx&) = delete;
    Tx& operator=(const Tx&) = delete;
    ~Tx();

    // Prepares `sql`, checks that it takes as many values as given ("sql: expected %d
    // arguments, got %d" otherwise), executes it once and closes it.
    [[nodiscard]] Result<mysql::ExecResult> exec(std::string_view sql, std::span<const mysql::Value> values);

    // As exec, but the result's rows are read through `rows`, which close the statement when
    // they end or are closed. The caller closes the rows before it commits or rolls back.
    [[nodiscard]] Error query(std::string_view sql, std::span<const mysql::Value> values, mysql::Rows& rows);

    [[nodiscard]] Error commit();
    [[nodiscard]] Error rollback();

private:
    friend class Pool;
    Tx(Pool* pool, std::unique_ptr<mysql::Connection> connection);

    // Gives the connection back with the error that ended the transaction.
    void finish(const Error& error);
    // Closes the connection of a transaction that was never ended.
    void abandon();

    Pool* pool_ = nullptr;
    std::unique_ptr<mysql::Connection> connection_;  // empty once the transaction has ended
};

// The connections of one database handle. Opening makes no connection: one is made when an
// operation finds no idle one. At most two stay idle, and the one given back last is lent
// first. An operation outside a transaction that fails with the bad-connection error is
// tried again: twice in all on an idle connection where there is one, then once on a new
// connection. Thread-safe.
class Pool {
public:
    explicit Pool(mysql::Config config);
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    // Drops the idle connections without telling the server: a handle is only dropped when
    // its process or its test is ending.
    ~Pool();

    // Runs a text query and returns the first value of its first row as text (empty when it
    // is absent); fails with the error of the connection, the query or the rows, or with
    // "sql: no rows in result set".
    [[nodiscard]] Result<std::string> queryText(std::string_view sql);

    [[nodiscard]] Error ping();

    // Begins a transaction ("START TRANSACTION") on a connection that it then holds.
    [[nodiscard]] Result<Tx> begin();

    // Closes every idle connection, COM_QUIT first. Afterwards every operation fails at once
    // with "sql: database is closed", and a connection given back is closed.
    void close();

    // The number of idle connections now.
    std::size_t idleCount() const;

private:
    friend class Tx;
    enum class Strategy { cachedOrNew, alwaysNew };

    [[nodiscard]] Result<std::unique_ptr<mysql::Connection>> lend(Strategy strategy);
    void giveBack(std::unique_ptr<mysql::Connection> connection, const Error& error);

    template <class Operation>
    auto withRetry(Operation operation);

    mysql::Config config_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<mysql::Connection>> idle_;  // the last one was given back last
    bool closed_ = false;
};

}  // namespace reqlog::pool
