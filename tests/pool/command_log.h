#pragma once

// Readable names for the commands a scripted peer received, for the pool's and the mapping
// layer's tests: "QUERY <text>", "PREPARE <text>", "EXECUTE", "LONG DATA", "CLOSE STATEMENT",
// "PING", "QUIT".

#include <string>
#include <vector>

#include "support/peer.h"

namespace reqlog::test {

inline std::string commandName(const Received& packet) {
    const std::string& payload = packet.payload;
    if (payload.empty()) return "EMPTY";
    std::string rest = payload.substr(1);
    switch (static_cast<unsigned char>(payload[0])) {
    case 0x01: return "QUIT";
    case 0x03: return "QUERY " + rest;
    case 0x0E: return "PING";
    case 0x16: return "PREPARE " + rest;
    case 0x17: return "EXECUTE";
    case 0x18: return "LONG DATA";
    case 0x19: return "CLOSE STATEMENT";
    default: return "COMMAND " + std::to_string(static_cast<unsigned char>(payload[0]));
    }
}

// The commands of every connection, in the order received, or of one connection only.
inline std::vector<std::string> commandNames(const Peer& peer, int connection = -1) {
    std::vector<std::string> names;
    for (const Received& packet : peer.commands()) {
        if (connection < 0 || packet.connection == connection) names.push_back(commandName(packet));
    }
    return names;
}

// The connection that received each command, in order.
inline std::vector<int> commandConnections(const Peer& peer) {
    std::vector<int> connections;
    for (const Received& packet : peer.commands()) connections.push_back(packet.connection);
    return connections;
}

}  // namespace reqlog::test
