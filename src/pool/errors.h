#pragma once

#include <cstddef>

#include "base/error.h"

namespace reqlog::pool {

// The pool's own error texts.

// The bad-connection error as the pool hands it on when it drops a connection itself.
Error badConnection();
// Every operation on a closed handle.
Error databaseClosed();
// A commit, rollback or statement on a transaction that has ended.
Error transactionDone();
// A statement given another number of values than it has placeholders.
Error argumentCount(std::size_t expected, std::size_t got);
// A query for one row that returned none.
Error noRows();

}  // namespace reqlog::pool
