#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <source_location>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "mysql/connection.h"
#include "mysql/value.h"
#include "orm/model.h"
#include "orm/schema.h"
#include "pool/pool.h"

namespace reqlog::orm {

struct OpenResult;

// The outcome of a batch insert: the error, if any (several joined as "a; b"), and the rows
// affected by the batches that succeeded.
struct [[nodiscard]] InsertResult {
    std::int64_t rowsAffected = 0;
    Error error;
};

// The mapping layer's handle for MySQL: its connection pool, the server's version text, the
// returning choice and the insert steps. Its state is fixed by the opening (see open()).
// Used from one thread: the insert reuses one statement buffer and one value list.
class Db {
public:
    // A handle that was never opened: its pool is closed and it has no insert steps.
    Db();
    Db(Db&&) noexcept;
    Db& operator=(Db&&) noexcept;
    ~Db();

    const std::string& serverVersion() const { return version_; }
    bool returning() const { return returning_; }
    pool::Pool& pool() { return *pool_; }

    // Inserts the records in batches of `batchSize` (at least 1) as views of the span, in
    // order. With at most `batchSize` records their one batch runs in a transaction of its
    // own; with more, one transaction holds every batch, the first failed batch rolls it
    // back and ends the insert, and the later ones are not sent. The server's keys are
    // written back into the records. A failed or slow batch writes the statement line
    // naming `where`. Without insert steps (a failed opening) a single batch stores
    // nothing and fails nothing; more records fail at the begin.
    template <class T>
    InsertResult createInBatches(const Model<T>& model, std::span<T> records, std::size_t batchSize,
                                 std::source_location where = std::source_location::current()) {
        ModelRecords<T> set(model, records);
        return insertInBatches(model.schema(), set, batchSize, where);
    }

private:
    friend OpenResult open(const Result<mysql::Config>& settings, std::source_location where);

    InsertResult insertInBatches(const Schema& schema, RecordSet& records, std::size_t batchSize,
                                 const std::source_location& where);
    // The insert steps of the records [begin, end); `outer` is the file's transaction, or
    // null for a transaction of the batch's own.
    InsertResult insertBatch(const Schema& schema, RecordSet& records, std::size_t begin, std::size_t end,
                             pool::Tx* outer, const std::source_location& where);
    InsertResult execInsert(pool::Tx& tx, RecordSet& records, std::size_t begin, std::size_t end);
    InsertResult queryInsert(pool::Tx& tx, RecordSet& records, std::size_t begin, std::size_t end);

    std::unique_ptr<pool::Pool> pool_;
    std::string version_;
    bool returning_ = false;
    bool insertSteps_ = false;
    std::string sql_;                    // the batch's INSERT text, rebuilt in place
    std::vector<mysql::Value> values_;   // the batch's values, views into its records
};

// The handle and the error of its opening; the handle is there also when the opening failed.
struct [[nodiscard]] OpenResult {
    Db db;
    Error error;
};

// Opens the handle: the pool (no connection yet), "SELECT VERSION()" read as text, the
// returning choice, the insert steps, then a ping. States:
//   ready                every step succeeded;
//   ready, ping failed   the insert steps stand, the error is the ping's;
//   failed               the settings, the connection or the version query failed: the pool
//                        is closed (its idle connection told to quit), no insert steps.
// A failure writes the error line "failed to initialize database, got error <text>" naming
// `where`. A settings error fails the opening before anything is sent.
OpenResult open(const Result<mysql::Config>& settings,
                std::source_location where = std::source_location::current());

}  // namespace reqlog::orm
