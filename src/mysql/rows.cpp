/*
 * Rows walks one result set packet by packet over the session, keeping its columns, current fields
 * and scratch in RowsState. next() reads a packet, tells the closing EOF from a row or an error
 * reply, and parses the row in place; stop() records why the rows ended. close() reads off
 * whatever the server still sends, so the connection can take its next command.
 */
#include "mysql/connection.h"

#include "mysql/protocol/packet.h"
#include "mysql/protocol/rows.h"
#include "mysql/rows_state.h"

namespace reqlog::mysql {
namespace {

bool endsRows(const RowsState& rows, std::string_view payload) {
    if (!rows.binary) return protocol::isEof(payload);
    // A binary row starts with 0x00, so only a full 5-byte EOF ends binary rows.
    return payload.size() == 5 && static_cast<std::uint8_t>(payload[0]) == protocol::eofPacketByte;
}

bool isRow(const RowsState& rows, std::string_view payload) {
    if (payload.empty()) return !rows.binary;
    auto first = static_cast<std::uint8_t>(payload[0]);
    return rows.binary ? first == protocol::okPacketByte : first != protocol::errPacketByte;
}

// Ends the rows with `error`; `streamDone` tells whether the result has been read to its end.
bool stop(RowsState& rows, Error error, bool streamDone) {
    rows.ended = true;
    rows.error = std::move(error);
    if (streamDone) {
        rows.streamDone = true;
        rows.finish();
    }
    return false;
}

}  // namespace

void RowsState::prepareFields() {
    fields.assign(columns.size(), Field{});
    if (binary) scratch.resize(columns.size() * protocol::binaryTextRoom);
}

void RowsState::finish() {
    // rowsOpen is cleared first because checkReady refuses COM_STMT_CLOSE while rows are open; the
    // statement is reset before sending so it is closed at most once.
    session.rowsOpen = false;
    if (!statement) return;
    auto id = statement->id;
    statement.reset();
    (void)sendStmtClose(session, id);
}

Rows::Rows() = default;

Rows::~Rows() { (void)close(); }

bool Rows::next() {
    if (!state_ || state_->ended) return false;
    auto& rows = *state_;
    auto [payload, error] = readReply(rows.session);
    if (error) return stop(rows, std::move(error), true);
    if (endsRows(rows, payload)) {
        Error end = takeEof(rows.session, payload);
        if (!end) end = dropMoreResults(rows.session);
        return stop(rows, std::move(end), true);
    }
    if (!isRow(rows, payload)) return stop(rows, errorReply(rows.session, payload), true);
    Error rowError = rows.binary ? protocol::parseBinaryRow(payload, rows.columns, rows.fields, rows.scratch)
                                 : protocol::parseTextRow(payload, rows.fields);
    if (!rowError) return true;
    // A row that cannot be decoded leaves the stream position unknown, so the connection is given
    // up; other row errors end the rows with the stream unread, for close() to drain.
    if (rowError.text == protocol::malformedPacketText)
        return stop(rows, giveUp(rows.session, std::move(rowError)), true);
    return stop(rows, std::move(rowError), false);
}

std::span<const Field> Rows::fields() const {
    if (!state_) return {};
    return state_->fields;
}

std::span<const Column> Rows::columns() const {
    if (!state_) return {};
    return state_->columns;
}

const Error& Rows::error() const {
    static const Error none;
    return state_ ? state_->error : none;
}

Error Rows::close() {
    if (!state_) return {};
    auto& rows = *state_;
    Error error;
    // A given-up connection has nothing left to drain.
    if (!rows.streamDone && !rows.session.closed) {
        error = skipRows(rows.session);
        if (!error) error = dropMoreResults(rows.session);
    }
    rows.streamDone = true;
    rows.finish();
    state_.reset();
    return error;
}

}  // namespace reqlog::mysql
