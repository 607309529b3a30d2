#pragma once

// The packet channel of one connection: framing and sequence numbers over a socket, through
// one buffer that serves reading and writing alike.

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/socket.h"

namespace reqlog::mysql {

class Channel {
public:
    explicit Channel(platform::Socket socket);

    // A received payload, or why there is none. `broken` means the stream cannot be trusted
    // any more (a failed read, the stream's end, a zero-length packet outside a split run);
    // `error` then holds the text for the console line: the read error's text, "unexpected
    // EOF" or "malformed packet". Without `broken`, the error is an out-of-sync sequence
    // number and the packet stays unread.
    struct Packet {
        std::string_view payload;  // valid until the next read or write
        Error error;
        bool broken = false;
    };

    // Reads one packet, joining the parts of a split one. Each part must carry the expected
    // sequence number, which is then advanced.
    Packet read();

    enum class Sent { ok, tooLarge, nothingSent, broken };
    struct WriteOutcome {
        Sent sent = Sent::ok;
        Error error;  // the write error's text, "malformed packet" for a short write, or the too-large text
    };

    // The buffer to build an outgoing payload in, from offset 4. Bytes that arrived ahead of
    // their turn (a peer that sends its next packet without waiting) are set aside first and
    // come back to the next read, so that no packet is built over them.
    std::vector<char>& buffer();

    // Sends the `length` payload bytes built in the buffer, then `tail` from the caller's
    // memory, as one packet with the next sequence number. A payload over 4 MiB is refused
    // before anything is written.
    WriteOutcome write(std::size_t length, std::string_view tail = {});

    // Bytes of a reply that no one has read yet.
    bool hasUnread() const { return start_ != end_ || !heldBack_.empty(); }

    // Forgets unread bytes, before a last command on a stream that is given up.
    void discardUnread() {
        start_ = end_ = 0;
        heldBack_.clear();
    }

    // A command starts its sequence at 0.
    void startCommand() { sequence_ = 0; }

    // Closes the socket; the error of the close, if any.
    [[nodiscard]] Error close();

private:
    Error fill(std::size_t count);
    void setAsideUnread();

    platform::Socket socket_;
    std::vector<char> buffer_;
    std::size_t start_ = 0;  // first unread byte
    std::size_t end_ = 0;    // end of the bytes received
    std::uint8_t sequence_ = 0;
    std::vector<char> heldBack_;  // unread bytes set aside while a packet is built and sent
};

}  // namespace reqlog::mysql
