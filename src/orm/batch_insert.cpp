/*
 * Inserts records in batches inside the pool's transactions. insertInBatches chooses the
 * transaction layout, insertBatch builds one multi-row INSERT over a record range and runs it, and
 * execInsert or queryInsert writes the server's keys back, from the last insert id or from
 * returned rows depending on the server's support. The statement text and the value list are
 * members rebuilt for every batch.
 */
#include <algorithm>
#include <utility>

#include "orm/db.h"
#include "orm/insert_sql.h"
#include "orm/logger.h"

namespace reqlog::orm {

InsertResult Db::insertInBatches(const Schema& schema, RecordSet& records, std::size_t batchSize,
                                 const std::source_location& where) {
    std::size_t count = records.size();
    if (count == 0) return {};
    if (count <= batchSize) {
        InsertResult single = insertBatch(schema, records, 0, count, nullptr, where);
        // Only a batch that succeeded counts: rows of a failed COMMIT are in its line alone.
        if (single.error) single.rowsAffected = 0;
        return single;
    }

    auto tx = pool_->begin();
    if (tx.error) return {0, std::move(tx.error)};
    InsertResult total;
    // With 250 records and batchSize 100 the ranges are [0,100), [100,200) and [200,250).
    for (std::size_t begin = 0; begin < count; begin += batchSize) {
        std::size_t end = std::min(begin + batchSize, count);
        InsertResult batch = insertBatch(schema, records, begin, end, &tx.value, where);
        if (batch.error) {
            // The batch's error is the file's; a failed rollback adds nothing to it.
            (void)tx.value.rollback();
            total.error = std::move(batch.error);
            return total;
        }
        total.rowsAffected += batch.rowsAffected;
    }
    total.error = tx.value.commit();
    return total;
}

InsertResult Db::insertBatch(const Schema& schema, RecordSet& records, std::size_t begin, std::size_t end,
                             pool::Tx* outer, const std::source_location& where) {
    // Without insert steps nothing is sent: the result has no rows and no error.
    if (!insertSteps_) return {};
    std::int64_t start = statementNanos();
    pool::Tx own;
    pool::Tx* tx = outer;
    if (!outer) {
        auto begun = pool_->begin();
        if (begun.error) return {0, std::move(begun.error)};
        own = std::move(begun.value);
        tx = &own;
    }

    buildInsert(sql_, schema, end - begin, returning_);
    values_.clear();
    // values_ is reused across batches, so it is cleared before each record appends its values in
    // order.
    for (std::size_t i = begin; i < end; ++i) records.appendValues(i, values_);
    InsertResult result = returning_ ? queryInsert(*tx, records, begin, end) : execInsert(*tx, records, begin, end);

    if (!outer) {
        if (result.error) {
            joinError(result.error, own.rollback());
        } else {
            result.error = own.commit();
        }
    }
    // Traced after the commit or rollback, so the statement line carries that error too.
    traceStatement(where, start, sql_, values_, result.rowsAffected, result.error);
    return result;
}

InsertResult Db::execInsert(pool::Tx& tx, RecordSet& records, std::size_t begin, std::size_t end) {
    auto executed = tx.exec(sql_, values_);
    if (executed.error) return {0, std::move(executed.error)};
    InsertResult result{executed.value.affectedRows, {}};
    std::int64_t id = executed.value.lastInsertId;
    // With a last insert id of 41 and three records, the keys become 41, 42 and 43.
    if (result.rowsAffected != 0 && id > 0) {
        // The last insert id is that of the statement's first row; the key counts on by 1.
        for (std::size_t i = begin; i < end; ++i) records.setKey(i, id++);
    }
    return result;
}

InsertResult Db::queryInsert(pool::Tx& tx, RecordSet& records, std::size_t begin, std::size_t end) {
    mysql::Rows rows;
    Error error = tx.query(sql_, values_, rows);
    if (error) return {0, std::move(error)};
    InsertResult result;
    // Rows past the range are not read here; close() below drains them.
    for (std::size_t i = begin; i < end && rows.next(); ++i) {
        std::span<const mysql::Field> fields = rows.fields();
        if (!fields.empty()) records.setKey(i, fields[0].int64);
        ++result.rowsAffected;
    }
    // The rows' error and close's error are both joined, so neither hides the other.
    joinError(result.error, rows.error());
    joinError(result.error, rows.close());
    return result;
}

}  // namespace reqlog::orm
