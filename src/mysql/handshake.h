#pragma once

// Reading the greeting and authenticating on a freshly dialled connection.

#include "base/error.h"
#include "mysql/connection.h"
#include "mysql/session.h"

namespace reqlog::mysql {

// Runs the handshake to its end. On failure the socket is closed and the error is the
// server's, the client's text, "invalid connection" when a reply after the handshake response
// cannot be read, or the bad-connection error when the greeting cannot be read.
[[nodiscard]] Error handshake(Session& session, const Config& config);

}  // namespace reqlog::mysql
