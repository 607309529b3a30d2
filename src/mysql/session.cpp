/*
 * Holds the reply rules every command shares on a Session: reads go through readReply, and a reply
 * that cannot be decoded calls giveUp, which closes the socket and marks the session closed for
 * good. A result is read as a header, column definitions, rows and an EOF; each OK and 5-byte EOF
 * updates session.last, whose more-results flag makes dropMoreResults read and discard further
 * results. checkReady keeps new commands off a closed connection or one with reply data pending.
 */
#include "mysql/session.h"

#include <string>

#include "mysql/client_log.h"
#include "mysql/protocol/commands.h"
#include "mysql/protocol/packet.h"
#include "mysql/protocol/rows.h"

namespace reqlog::mysql {
namespace {

std::uint8_t firstByte(std::string_view payload) {
    return payload.empty() ? 0 : static_cast<std::uint8_t>(payload[0]);
}

// After a failed read the server may still be listening: tell it we are leaving.
void quitQuietly(Session& session) {
    // Unread bytes are discarded so COM_QUIT goes out as a fresh command; its write outcome is
    // ignored because the socket is closed right after.
    session.channel.discardUnread();
    session.channel.startCommand();
    auto length = protocol::writeBareCommand(session.channel.buffer(), protocol::comQuit);
    (void)session.channel.write(length);
}

Error refuseLocalFile(Session& session, std::string_view request) {
    // Copied before anything else is sent or read, since `request` is a view into the received
    // reply.
    std::string name(request.substr(1));
    // The system registers no file: an empty packet tells the server that none follows.
    auto sent = session.channel.write(0);
    // A failed write gives the connection up; otherwise the server's reply to the empty packet is
    // read and dropped. The refusal is the error either way.
    if (sent.sent != Channel::Sent::ok) {
        (void)giveUp(session, {});
    } else {
        (void)readReply(session);
    }
    return makeError("local file '" + name + "' is not registered");
}

}  // namespace

Error invalidConnection() { return makeError(std::string(invalidConnectionText)); }
Error badConnection() { return makeError(std::string(badConnectionText), ErrorKind::badConnection); }

Error checkReady(Session& session, CommandKind kind) {
    if (session.closed) {
        switch (kind) {
        case CommandKind::query:
        case CommandKind::prepare:
            clientLog({invalidConnectionText});
            return badConnection();
        case CommandKind::begin:
        case CommandKind::closeStatement: return badConnection();
        case CommandKind::endTransaction: return invalidConnection();
        }
    }
    // Pending rows or unread bytes mean the last reply is unfinished, and a new command would
    // misread it.
    if (session.rowsOpen || session.channel.hasUnread()) {
        clientLog({"busy buffer"});
        return badConnection();
    }
    return {};
}

void closeSocket(Session& session) {
    session.closed = true;
    if (auto error = session.channel.close()) clientLog({error.text});
}

Error giveUp(Session& session, Error error) {
    closeSocket(session);
    return error;
}

Sent send(Session& session, std::size_t length, std::string_view tail) {
    auto outcome = session.channel.write(length, tail);
    switch (outcome.sent) {
    case Channel::Sent::ok: return {};
    case Channel::Sent::tooLarge: return {std::move(outcome.error), outcome.sent};
    case Channel::Sent::nothingSent: return {badConnection(), outcome.sent};
    // Only a write that broke part-way closes the socket, since the stream is then out of step
    // with the server.
    case Channel::Sent::broken: break;
    }
    clientLog({outcome.error.text});
    closeSocket(session);
    return {invalidConnection(), outcome.sent};
}

Result<std::string_view> readReply(Session& session) {
    auto packet = session.channel.read();
    if (!packet.broken) return {packet.payload, std::move(packet.error)};
    clientLog({packet.error.text});
    quitQuietly(session);
    closeSocket(session);
    return {{}, invalidConnection()};
}

Error errorReply(Session& session, std::string_view payload) {
    auto error = protocol::parseErrorPacket(payload);
    // Any kind other than server means the packet itself could not be decoded.
    if (error.kind != ErrorKind::server) return giveUp(session, std::move(error));
    return error;
}

Error sendStmtClose(Session& session, std::uint32_t statementId) {
    if (auto error = checkReady(session, CommandKind::closeStatement)) return error;
    session.channel.startCommand();
    return send(session, protocol::writeStmtClose(session.channel.buffer(), statementId)).error;
}

Error takeEof(Session& session, std::string_view payload) {
    auto [status, error] = protocol::parseEof(payload);
    if (error) return giveUp(session, std::move(error));
    // A bare 0xFE EOF carries no status, so the previous status stays in `last`.
    if (payload.size() > 1) session.last.status = status;
    return {};
}

ResultHeader readResultHeader(Session& session) {
    auto [payload, error] = readReply(session);
    if (error) return {0, std::move(error)};
    switch (firstByte(payload)) {
    case protocol::okPacketByte: {
        auto ok = protocol::parseOk(payload);
        if (ok.error) return {0, giveUp(session, std::move(ok.error))};
        session.last = ok.value;
        return {};
    }
    case protocol::errPacketByte: return {0, errorReply(session, payload)};
    case protocol::localFileByte: return {0, refuseLocalFile(session, payload)};
    default: break;
    }
    auto count = protocol::parseColumnCount(payload);
    // A cut integer leaves the rest of the reply untrusted, so the connection is given up; extra
    // trailing bytes only return the error.
    if (count.cut) return {0, giveUp(session, std::move(count.error))};
    return {count.value, std::move(count.error)};
}

Error readDefinitions(Session& session, std::vector<Column>* columns) {
    if (columns) columns->clear();
    for (;;) {
        auto [payload, error] = readReply(session);
        if (error) return error;
        if (protocol::isEof(payload)) return takeEof(session, payload);
        if (firstByte(payload) == protocol::errPacketByte) return errorReply(session, payload);
        // Without a vector the definitions are still read, so the stream moves past them.
        if (columns) {
            columns->emplace_back();
            if (auto bad = protocol::parseColumnDefinition(payload, columns->back())) return giveUp(session, bad);
        }
    }
}

Error skipRows(Session& session) {
    for (;;) {
        auto [payload, error] = readReply(session);
        if (error) return error;
        if (protocol::isEof(payload)) return takeEof(session, payload);
        if (firstByte(payload) == protocol::errPacketByte) return errorReply(session, payload);
    }
}

Error dropMoreResults(Session& session) {
    // Each OK or 5-byte EOF read below rewrites last.status, so the loop stops at the first result
    // without the flag; a header with no columns was an OK packet with nothing more to read.
    while (session.last.status & protocol::moreResultsFlag) {
        auto header = readResultHeader(session);
        if (header.error) return header.error;
        if (header.columnCount == 0) continue;
        if (auto error = readDefinitions(session)) return error;
        if (auto error = skipRows(session)) return error;
    }
    return {};
}

}  // namespace reqlog::mysql
