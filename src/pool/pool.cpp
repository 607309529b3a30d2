/*
 * Lends connections, keeps a few idle and retries operations failing with the bad-connection
 * error. withRetry runs each operation as a lambda with a strategy: lend takes the newest idle
 * connection or opens one, the operation uses it, and giveBack keeps it idle unless it failed as
 * bad, is closed, the pool is closed or the idle list is full. The mutex guards only the idle list
 * and the closed flag; connections are opened, used and closed outside it.
 */
#include "pool/pool.h"

#include <utility>

#include "pool/errors.h"

namespace reqlog::pool {
namespace {

constexpr std::size_t maxIdle = 2;
constexpr int triesOnIdle = 2;

// Lets withRetry read the error of an operation that returns either a bare Error or a Result.
const Error& errorOf(const Error& error) { return error; }

template <class T>
const Error& errorOf(const Result<T>& result) {
    return result.error;
}

// Reads the first value of the first row and ends the rows; the error is the first one met.
Result<std::string> readFirstValue(mysql::Rows& rows) {
    Result<std::string> result;
    if (rows.next()) {
        std::span<const mysql::Field> fields = rows.fields();
        if (!fields.empty()) result.value = std::string(fields[0].bytes);
    } else {
        // A rows error wins over "no rows"; the close error is kept only when nothing failed
        // before it.
        result.error = rows.error() ? rows.error() : noRows();
    }
    Error closed = rows.close();
    if (!result.error) result.error = closed;
    return result;
}

}  // namespace

Pool::Pool(mysql::Config config) : config_(std::move(config)) {}

Pool::~Pool() = default;

template <class Operation>
auto Pool::withRetry(Operation operation) {
    // For example, an idle connection found closed makes lend fail as bad, so the next try takes
    // the other idle one or opens a new one.
    for (int i = 0; i < triesOnIdle; ++i) {
        auto result = operation(Strategy::cachedOrNew);
        if (errorOf(result).kind != ErrorKind::badConnection) return result;
    }
    return operation(Strategy::alwaysNew);
}

Result<std::unique_ptr<mysql::Connection>> Pool::lend(Strategy strategy) {
    std::unique_ptr<mysql::Connection> connection;
    {
        std::lock_guard guard(mutex_);
        if (closed_) return {nullptr, databaseClosed()};
        // alwaysNew leaves the idle list as it is for other callers.
        if (strategy == Strategy::cachedOrNew && !idle_.empty()) {
            connection = std::move(idle_.back());
            idle_.pop_back();
        }
    }
    if (connection) {
        // Nothing is sent to test it: a connection the client gave up is dropped here.
        if (!connection->isClosed()) return {std::move(connection), {}};
        connection->close();
        return {nullptr, badConnection()};
    }
    // Opened outside the lock, so a slow connect does not hold up other threads.
    auto opened = mysql::Connection::open(config_);
    if (opened.error) return {nullptr, std::move(opened.error)};
    return {std::move(opened.value), {}};
}

void Pool::giveBack(std::unique_ptr<mysql::Connection> connection, const Error& error) {
    // A connection whose operation failed with any other error is still kept.
    bool keep = error.kind != ErrorKind::badConnection && !connection->isClosed();
    if (keep) {
        std::lock_guard guard(mutex_);
        // Checked under the lock: a pool closed meanwhile, or a full idle list, closes the
        // connection instead.
        if (!closed_ && idle_.size() < maxIdle) {
            idle_.push_back(std::move(connection));
            return;
        }
    }
    connection->close();
}

Result<std::string> Pool::queryText(std::string_view sql) {
    return withRetry([&](Strategy strategy) -> Result<std::string> {
        auto lent = lend(strategy);
        if (lent.error) return {{}, std::move(lent.error)};
        Result<std::string> result;
        {
            // Scoped so the rows are destroyed before the connection is given back.
            mysql::Rows rows;
            result.error = lent.value->query(sql, rows);
            if (!result.error) result = readFirstValue(rows);
        }
        giveBack(std::move(lent.value), result.error);
        return result;
    });
}

Error Pool::ping() {
    return withRetry([&](Strategy strategy) -> Error {
        auto lent = lend(strategy);
        if (lent.error) return std::move(lent.error);
        Error error = lent.value->ping();
        giveBack(std::move(lent.value), error);
        return error;
    });
}

Result<Tx> Pool::begin() {
    return withRetry([&](Strategy strategy) -> Result<Tx> {
        auto lent = lend(strategy);
        if (lent.error) return {{}, std::move(lent.error)};
        Error error = lent.value->begin();
        if (error) {
            giveBack(std::move(lent.value), error);
            return {{}, std::move(error)};
        }
        // The connection goes into the Tx instead of back to the pool.
        return {Tx(this, std::move(lent.value)), {}};
    });
}

void Pool::close() {
    std::vector<std::unique_ptr<mysql::Connection>> idle;
    {
        std::lock_guard guard(mutex_);
        closed_ = true;
        // Swapped out so the connections are closed outside the lock.
        idle.swap(idle_);
    }
    for (auto& connection : idle) connection->close();
}

std::size_t Pool::idleCount() const {
    std::lock_guard guard(mutex_);
    return idle_.size();
}

}  // namespace reqlog::pool
