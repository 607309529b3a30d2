/*
 * Builds the pool's fixed error texts; only the bad-connection error carries a kind, which the
 * pool's retry and give-back checks test.
 */
#include "pool/errors.h"

#include <string>

namespace reqlog::pool {

Error badConnection() { return makeError("driver: bad connection", ErrorKind::badConnection); }

Error databaseClosed() { return makeError("sql: database is closed"); }

Error transactionDone() { return makeError("sql: transaction has already been committed or rolled back"); }

Error argumentCount(std::size_t expected, std::size_t got) {
    // argumentCount(2, 3) gives "sql: expected 2 arguments, got 3".
    return makeError("sql: expected " + std::to_string(expected) + " arguments, got " + std::to_string(got));
}

Error noRows() { return makeError("sql: no rows in result set"); }

}  // namespace reqlog::pool
