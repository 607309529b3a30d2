#pragma once

// The state of one connection and the failure rules that every command shares: what the client
// does, which console line it writes and which error it returns when a read or a write fails.

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "mysql/channel.h"
#include "mysql/protocol/replies.h"
#include "mysql/value.h"

namespace reqlog::mysql {

inline constexpr std::string_view invalidConnectionText = "invalid connection";
inline constexpr std::string_view badConnectionText = "driver: bad connection";

Error invalidConnection();
Error badConnection();

struct Session {
    explicit Session(platform::Socket socket) : channel(std::move(socket)) {}

    Channel channel;
    bool closed = false;    // given up: final
    bool rowsOpen = false;  // a result set is being read by its rows
    protocol::Ok last;      // of the latest OK packet; the status also of the latest 5-byte EOF
};

// How a command meets a connection that is already closed (the rules differ per command).
enum class CommandKind { query, prepare, begin, endTransaction, closeStatement };

// Refuses a command on a closed connection or while reply data is unread; sends nothing.
[[nodiscard]] Error checkReady(Session& session, CommandKind kind);

// Sends the payload built in the channel's buffer (and `tail`) as a packet: a refused payload
// gives the too-large text; a write of which nothing went out the bad-connection error; a
// write that failed part-way a console line, the socket closed and "invalid connection".
struct Sent {
    Error error;
    Channel::Sent how = Channel::Sent::ok;
};
Sent send(Session& session, std::size_t length, std::string_view tail = {});

// Reads a reply packet. A broken stream writes its console line, sends COM_QUIT where it can,
// closes the socket and gives "invalid connection"; a packet out of sequence gives its text.
[[nodiscard]] Result<std::string_view> readReply(Session& session);

// Closes the socket and marks the connection closed, after a reply that cannot be decoded;
// returns `error`.
Error giveUp(Session& session, Error error);

// Closes the socket, writing a console line when that fails.
void closeSocket(Session& session);

// Reads the first reply to a text command or an execution: an OK packet (stored in `last`),
// the server's error, a refused local-file request, or the column count of a result set.
struct ResultHeader {
    std::uint64_t columnCount = 0;  // 0 for an OK packet
    Error error;
};
ResultHeader readResultHeader(Session& session);

// Reads a run of definitions up to its EOF packet. When `columns` is given it receives the
// name, type and flags of each; otherwise the packets are read and dropped in place.
[[nodiscard]] Error readDefinitions(Session& session, std::vector<Column>* columns = nullptr);

// Reads the rows of a result set up to its EOF packet and drops them.
[[nodiscard]] Error skipRows(Session& session);

// After a result whose status has the more-results flag: reads each further result and drops it.
[[nodiscard]] Error dropMoreResults(Session& session);

// The server's error in an error packet; a malformed one gives the connection up.
[[nodiscard]] Error errorReply(Session& session, std::string_view payload);

// Sends COM_STMT_CLOSE, which gets no reply.
[[nodiscard]] Error sendStmtClose(Session& session, std::uint32_t statementId);

// Stores the status of an EOF packet; a malformed one gives the connection up.
[[nodiscard]] Error takeEof(Session& session, std::string_view payload);

}  // namespace reqlog::mysql
