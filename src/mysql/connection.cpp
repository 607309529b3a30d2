/*
 * Implements Connection on top of a Session, the state it shares with the handshake and
 * result-reading code. Each command first checks that the session is ready, then calls
 * startCommand() to reset the sequence, builds its payload in the channel's buffer and sends it.
 * readAndDrop consumes replies whose rows are ignored; startRows prepares a reply whose rows a
 * Rows object will stream. A Rows state is handed to the caller only after its column definitions
 * have been read. Prepared statements send long values in separate packets before the execute
 * packet.
 */
#include "mysql/connection.h"

#include "mysql/client_log.h"
#include "mysql/handshake.h"
#include "mysql/protocol/commands.h"
#include "mysql/protocol/packet.h"
#include "mysql/rows_state.h"

namespace reqlog::mysql {
namespace {

using protocol::Command;

// Reads session.last, which exec and execute reset to zero before sending.
ExecResult execResult(const Session& session) {
    return {static_cast<std::int64_t>(session.last.affectedRows), static_cast<std::int64_t>(session.last.lastInsertId)};
}

Error tooLarge() { return makeError(std::string(protocol::tooLargeText)); }

// Writes a command that carries a text, refusing it before it is built when it is too large.
Sent sendText(Session& session, Command command, std::string_view text) {
    // The 1 counts the command byte, so a text of exactly maxPacketSize bytes is refused here,
    // before startCommand or buffer() touch the channel.
    if (1 + text.size() > protocol::maxPacketSize) return {tooLarge(), Channel::Sent::tooLarge};
    session.channel.startCommand();
    return send(session, protocol::writeTextCommand(session.channel.buffer(), command, text));
}

// Reads a whole reply to a text command or an execution and drops any result set in it.
Error readAndDrop(Session& session) {
    auto header = readResultHeader(session);
    if (header.error) return header.error;
    // A zero column count means an OK reply with no definitions or rows.
    if (header.columnCount > 0) {
        if (auto error = readDefinitions(session)) return error;
        if (auto error = skipRows(session)) return error;
    }
    // Runs whether or not there were rows, so any result that follows in the same reply is read
    // too.
    return dropMoreResults(session);
}

// The replies to a result-set header: its column definitions into `rows`, or the end of the
// result when it was an OK packet.
Error startRows(Session& session, const ResultHeader& header, RowsState& rows) {
    if (header.columnCount == 0) {
        // Both flags are set for a reply with nothing left to read; query with a statement checks
        // streamDone to finish such rows at once.
        rows.streamDone = true;
        rows.ended = true;
        return dropMoreResults(session);
    }
    if (auto error = readDefinitions(session, &rows.columns)) return error;
    // When the definitions do not match the announced count, the stream no longer lines up with
    // the reply, so the session is given up.
    if (rows.columns.size() != header.columnCount) return giveUp(session, makeError(std::string(protocol::malformedPacketText)));
    rows.prepareFields();
    // Set only after the definitions check out, so a failed start never leaves rowsOpen on.
    session.rowsOpen = true;
    return {};
}

Error simpleText(Session& session, CommandKind kind, std::string_view sql) {
    if (auto error = checkReady(session, kind)) return error;
    if (auto sent = sendText(session, protocol::comQuery, sql); sent.error) return sent.error;
    return readAndDrop(session);
}

// Values of `threshold` bytes or more, sent ahead in as many long-data packets as they need.
Error sendLongValues(Session& session, const Statement& statement, std::span<const Value> values,
                     std::size_t threshold) {
    // The index i doubles as the parameter number in each long-data packet. Only text values at or
    // above the threshold are sent ahead.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i].kind != Value::Kind::text || values[i].text.size() < threshold) continue;
        // Each value is cut into longDataChunk pieces, and each piece is its own command starting
        // at sequence 0. No reply is read between pieces; a value of 2C+1 bytes with chunk C takes
        // three packets.
        for (auto rest = values[i].text; !rest.empty();) {
            auto piece = rest.substr(0, protocol::longDataChunk);
            rest.remove_prefix(piece.size());
            session.channel.startCommand();
            auto prefix = protocol::writeLongDataPrefix(session.channel.buffer(), statement.id, static_cast<std::uint16_t>(i));
            if (auto sent = send(session, prefix, piece); sent.error) return sent.error;
        }
    }
    return {};
}

Error sendExecute(Session& session, const Statement& statement, std::span<const Value> values) {
    if (auto error = checkReady(session, CommandKind::query)) return error;
    // Computed once so that sendLongValues and writeExecute agree on which values went ahead.
    const auto threshold = protocol::longValueThreshold(statement.paramCount);
    if (auto error = sendLongValues(session, statement, values, threshold)) return error;
    session.channel.startCommand();
    auto length = protocol::writeExecute(session.channel.buffer(), statement.id, values, threshold);
    return send(session, length).error;
}

}  // namespace

struct Connection::State {
    explicit State(platform::Socket socket) : session(std::move(socket)) {}
    Session session;
};

Connection::Connection() = default;
Connection::~Connection() = default;

Result<std::unique_ptr<Connection>> Connection::open(const Config& config) {
    auto [socket, dialError] = platform::dialTcp(config.host, config.port);
    if (dialError) return {nullptr, std::move(dialError)};
    // Uses new rather than make_unique because the constructor is private.
    std::unique_ptr<Connection> connection(new Connection());
    connection->state_ = std::make_unique<State>(std::move(socket));
    // On a failed handshake the connection is destroyed here, and nothing is sent.
    if (auto error = handshake(connection->state_->session, config)) return {nullptr, std::move(error)};
    return {std::move(connection), {}};
}

bool Connection::isClosed() const { return state_->session.closed; }

Result<ExecResult> Connection::exec(std::string_view sql) {
    auto& session = state_->session;
    // Cleared first so that the counts returned can only come from this command's reply.
    session.last = {};
    if (auto error = simpleText(session, CommandKind::query, sql)) return {{}, std::move(error)};
    return {execResult(session), {}};
}

Error Connection::query(std::string_view sql, Rows& rows) {
    auto& session = state_->session;
    (void)rows.close();
    if (auto error = checkReady(session, CommandKind::query)) return error;
    if (auto sent = sendText(session, protocol::comQuery, sql); sent.error) return sent.error;
    auto header = readResultHeader(session);
    if (header.error) return header.error;
    // false marks a text query, which has no statement for the rows to close.
    auto state = std::make_unique<Rows::State>(session, false);
    // On failure the new state is discarded and rows is not given it.
    if (auto error = startRows(session, header, *state)) return error;
    rows.state_ = std::move(state);
    return {};
}

Error Connection::ping() {
    auto& session = state_->session;
    if (auto error = checkReady(session, CommandKind::query)) return error;
    session.channel.startCommand();
    if (auto sent = send(session, protocol::writeBareCommand(session.channel.buffer(), protocol::comPing)); sent.error)
        return sent.error;
    return readAndDrop(session);
}

// The three share simpleText but pass different CommandKinds, which is how checkReady applies each
// one's own failure rules.
Error Connection::begin() { return simpleText(state_->session, CommandKind::begin, "START TRANSACTION"); }
Error Connection::commit() { return simpleText(state_->session, CommandKind::endTransaction, "COMMIT"); }
Error Connection::rollback() { return simpleText(state_->session, CommandKind::endTransaction, "ROLLBACK"); }

Result<Statement> Connection::prepare(std::string_view sql) {
    auto& session = state_->session;
    // The prepare logs "bad connection" itself while the session is open, then returns
    // checkReady's error unchanged.
    if (auto error = checkReady(session, CommandKind::prepare)) {
        // Unread data also keeps the prepare's packet from being written.
        if (!session.closed) clientLog({"bad connection"});
        return {{}, std::move(error)};
    }
    auto sent = sendText(session, protocol::comStmtPrepare, sql);
    if (sent.error) {
        // nothingSent logs the generic line and a partial send logs the write's own text; either
        // way the caller gets the bad-connection error.
        clientLog({sent.how == Channel::Sent::nothingSent ? std::string_view("bad connection") : sent.error.text});
        return {{}, badConnection()};
    }
    auto [payload, error] = readReply(session);
    if (error) return {{}, std::move(error)};
    // An empty payload falls through to parsePrepareOk; any first byte other than OK is read as an
    // error packet.
    if (!payload.empty() && static_cast<std::uint8_t>(payload[0]) != protocol::okPacketByte)
        return {{}, errorReply(session, payload)};
    auto ok = protocol::parsePrepareOk(payload);
    // A malformed prepare-OK gives up the session, since the definitions that follow can no longer
    // be counted.
    if (ok.error) return {{}, giveUp(session, std::move(ok.error))};
    Statement statement{ok.value.statementId, ok.value.paramCount, ok.value.columnCount};
    // Parameter definitions arrive before column definitions; each group is read and dropped only
    // when its count is nonzero.
    if (statement.paramCount > 0) {
        if (auto defError = readDefinitions(session)) return {{}, std::move(defError)};
    }
    if (statement.columnCount > 0) {
        if (auto defError = readDefinitions(session)) return {{}, std::move(defError)};
    }
    return {statement, {}};
}

Result<ExecResult> Connection::execute(const Statement& statement, std::span<const Value> values) {
    auto& session = state_->session;
    session.last = {};
    if (auto error = sendExecute(session, statement, values)) return {{}, std::move(error)};
    if (auto error = readAndDrop(session)) return {{}, std::move(error)};
    return {execResult(session), {}};
}

Error Connection::query(const Statement& statement, std::span<const Value> values, Rows& rows) {
    auto& session = state_->session;
    (void)rows.close();
    // Made before sending so it carries the statement; on any failure below it is discarded and
    // the statement is closed.
    auto state = std::make_unique<Rows::State>(session, true);
    state->statement = statement;
    Error error = sendExecute(session, statement, values);
    ResultHeader header;
    if (!error) {
        header = readResultHeader(session);
        error = std::move(header.error);
    }
    if (!error) error = startRows(session, header, *state);
    if (error) {
        (void)closeStatement(statement);
        return error;
    }
    rows.state_ = std::move(state);
    // When the reply held no result set, finish() ends the rows right away.
    if (rows.state_->streamDone) rows.state_->finish();
    return {};
}

Error Connection::closeStatement(const Statement& statement) { return sendStmtClose(state_->session, statement.id); }

void Connection::close() {
    auto& session = state_->session;
    // Closing twice does nothing.
    if (session.closed) return;
    // The quit is a command like any other: with a reply still unread it is not written
    // ("busy buffer"), and the socket is closed all the same.
    if (!checkReady(session, CommandKind::query)) {
        session.channel.startCommand();
        (void)send(session, protocol::writeBareCommand(session.channel.buffer(), protocol::comQuit));
    }
    // Checked again because the quit's send may itself have closed the session.
    if (!session.closed) closeSocket(session);
}

}  // namespace reqlog::mysql
