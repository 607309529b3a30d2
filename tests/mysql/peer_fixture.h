#pragma once

// A connection to a scripted peer, with the client's console lines caught, for the tests of
// the connection's commands and prepared statements. The peer and the connection belong to
// the fixture; TearDown ends the connection before the peer.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client_lines.h"
#include "mysql/connection.h"
#include "support/peer.h"

namespace reqlog::mysql {

class PeerConnectionTest : public ::testing::Test {
protected:
    // A new peer with `options` and a connection to it; a failed open fails the test.
    void open(test::PeerOptions options = {}) {
        peer_ = std::make_unique<test::Peer>(std::move(options));
        auto [connection, error] = Connection::open(peer_->config());
        ASSERT_FALSE(error) << error.text;
        connection_ = std::move(connection);
    }

    // Answers commands whose text is `sql` with `answer`; everything else by default.
    void on(std::string sql, std::function<void(test::Exchange&)> answer) {
        peer_->setHandler([sql = std::move(sql), answer = std::move(answer)](test::Exchange& e) {
            if (e.packet().payload.substr(1) != sql) return false;
            answer(e);
            return true;
        });
    }

    // The payloads of the command phase, in the order received.
    std::vector<std::string> commandPayloads() const {
        std::vector<std::string> out;
        for (const auto& packet : peer_->commands()) out.push_back(packet.payload);
        return out;
    }

    // The command packets whose first byte is `command`.
    std::vector<test::Received> byCommand(std::uint8_t command) const {
        std::vector<test::Received> out;
        for (const auto& packet : peer_->commands()) {
            if (!packet.payload.empty() && static_cast<std::uint8_t>(packet.payload[0]) == command) out.push_back(packet);
        }
        return out;
    }

    // The first byte of each command packet, '-' for an empty one.
    std::string commandBytes() const {
        std::string out;
        for (const auto& packet : peer_->commands()) out += packet.payload.empty() ? '-' : packet.payload[0];
        return out;
    }

    void TearDown() override {
        connection_.reset();
        peer_.reset();
    }

    ClientLines lines_;
    std::unique_ptr<test::Peer> peer_;
    std::unique_ptr<Connection> connection_;
};

}  // namespace reqlog::mysql
