#pragma once

#include "support/peer.h"

namespace reqlog::test {

// The peer's own server side of the authentication, run after the handshake response in
// `exchange` unless the test scripts one: it checks the client's responses the way a server
// does (the scrambles worked out here, not taken from the client's code), switches methods and
// hands out its RSA key as the options say, and ends with an OK or an access-denied error.
// False when the connection is to end.
bool authenticateByDefault(Exchange& exchange);

}  // namespace reqlog::test
