#pragma once

// What the rows of one result set hold while they are read.

#include <optional>
#include <vector>

#include "mysql/connection.h"
#include "mysql/session.h"

namespace reqlog::mysql {

struct RowsState {
    RowsState(Session& session, bool binary) : session(session), binary(binary) {}

    Session& session;
    bool binary;                           // rows of an execution, else of a text command
    std::optional<Statement> statement;    // closed once the rows end
    std::vector<Column> columns;
    std::vector<Field> fields;             // the current row, reused
    std::vector<char> scratch;             // texts made from binary numbers, reused
    bool streamDone = false;               // the result has been read to its end
    bool ended = false;                    // next() gives no more rows
    Error error;

    // Sizes the row's storage for the columns.
    void prepareFields();
    // Once the result has been read to its end: frees the connection and closes the statement.
    void finish();
};

struct Rows::State : RowsState {
    using RowsState::RowsState;
};

}  // namespace reqlog::mysql
