/*
 * A transaction holds one pooled connection. Commit or rollback hands it back to the pool along
 * with their result. Destruction or move-assignment closes it outright instead. exec and query
 * prepare each statement, check its placeholder count against the values, then run it. exec,
 * query, commit and rollback each return transactionDone() when no connection is held.
 */
#include "pool/pool.h"

#include <utility>

#include "pool/errors.h"

namespace reqlog::pool {

Tx::Tx(Pool* pool, std::unique_ptr<mysql::Connection> connection)
    : pool_(pool), connection_(std::move(connection)) {}

// The old connection is closed rather than handed back, so an unfinished transaction never goes
// back to the pool. The self-check keeps a self-move from closing the very connection it would
// keep.
Tx& Tx::operator=(Tx&& other) noexcept {
    if (this != &other) {
        abandon();
        pool_ = other.pool_;
        connection_ = std::move(other.connection_);
    }
    return *this;
}

Tx::~Tx() { abandon(); }

// Any transaction neither committed nor rolled back ends here. The early return lets the
// destructor call this after it has already run.
void Tx::abandon() {
    if (!connection_) return;
    connection_->close();
    connection_.reset();
}

// Hands the connection and the commit or rollback result to the pool's giveBack.
void Tx::finish(const Error& error) {
    pool_->giveBack(std::move(connection_), error);
}

Result<mysql::ExecResult> Tx::exec(std::string_view sql, std::span<const mysql::Value> values) {
    if (!connection_) return {{}, transactionDone()};
    auto prepared = connection_->prepare(sql);
    if (prepared.error) return {{}, std::move(prepared.error)};
    Result<mysql::ExecResult> result;
    // With 2 placeholders and 3 values, the result carries argumentCount(2, 3) and nothing is
    // executed, but the statement is still closed below.
    if (prepared.value.paramCount != values.size()) {
        result.error = argumentCount(prepared.value.paramCount, values.size());
    } else {
        result = connection_->execute(prepared.value, values);
    }
    // The close has no reply, and its failure changes nothing the caller could act on.
    (void)connection_->closeStatement(prepared.value);
    return result;
}

Error Tx::query(std::string_view sql, std::span<const mysql::Value> values, mysql::Rows& rows) {
    if (!connection_) return transactionDone();
    auto prepared = connection_->prepare(sql);
    if (prepared.error) return std::move(prepared.error);
    if (prepared.value.paramCount != values.size()) {
        (void)connection_->closeStatement(prepared.value);
        return argumentCount(prepared.value.paramCount, values.size());
    }
    // From here the statement is the client's to close: by the rows, or on a failed query.
    return connection_->query(prepared.value, values, rows);
}

Error Tx::commit() {
    if (!connection_) return transactionDone();
    // The connection goes back even when the commit fails, carrying that error, and the same error
    // reaches the caller.
    Error error = connection_->commit();
    finish(error);
    return error;
}

Error Tx::rollback() {
    if (!connection_) return transactionDone();
    Error error = connection_->rollback();
    finish(error);
    return error;
}

}  // namespace reqlog::pool
