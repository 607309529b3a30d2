/*
 * Frames packets over a socket through one growable buffer, whose unread bytes lie between start_
 * and end_. read() gets bytes through fill(), checks each header's sequence number, and joins
 * split parts by cutting later headers out of the payload. write() puts a header in front of a
 * payload built through buffer() and sends it, optionally followed by a tail. buffer() and write()
 * first move unread bytes into heldBack_, and the next read() copies them back to offset 0.
 */
#include "mysql/channel.h"

#include <cstring>
#include <span>
#include <string>

#include "mysql/protocol/handshake_response.h"
#include "mysql/protocol/packet.h"

namespace reqlog::mysql {
namespace {

using protocol::headerSize;

Error malformed() { return makeError(std::string(protocol::malformedPacketText)); }

}  // namespace

Channel::Channel(platform::Socket socket)
    : socket_(std::move(socket)), buffer_(protocol::connectionBufferSize) {}

Error Channel::fill(std::size_t count) {
    if (end_ - start_ >= count) return {};
    // Compacts only when the wanted bytes would run past the buffer's end, moving the unread bytes
    // to offset 0. Growth is at least a doubling, so a run of larger fills does not resize every
    // time.
    if (start_ + count > buffer_.size()) {
        std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
        if (count > buffer_.size()) buffer_.resize(std::max(count, buffer_.size() * 2));
    }
    while (end_ - start_ < count) {
        // Reads as much as fits after end_, which may exceed the request; the extra bytes stay for
        // later packets.
        auto got = platform::readSome(socket_, std::span<char>(buffer_.data() + end_, buffer_.size() - end_));
        if (got.error) return got.error;
        // A zero-byte read is the end of the stream before count bytes arrived.
        if (got.bytes == 0) return makeError("unexpected EOF");
        end_ += got.bytes;
    }
    return {};
}

void Channel::setAsideUnread() {
    if (start_ == end_) return;
    heldBack_.assign(buffer_.data() + start_, buffer_.data() + end_);
    start_ = end_ = 0;
}

std::vector<char>& Channel::buffer() {
    setAsideUnread();
    return buffer_;
}

Channel::Packet Channel::read() {
    if (!heldBack_.empty()) {
        // The buffer they came from has at least their size: it never shrinks.
        std::memcpy(buffer_.data(), heldBack_.data(), heldBack_.size());
        start_ = 0;
        end_ = heldBack_.size();
        heldBack_.clear();
    }
    std::size_t length = 0;
    for (bool first = true;; first = false) {
        // The first header opens the packet; a later one sits right behind the payload so far.
        const std::size_t at = first ? 0 : headerSize + length;
        if (auto error = fill(at + headerSize)) return {{}, std::move(error), true};
        auto header = protocol::readHeader(buffer_.data() + start_ + at);
        // A mismatched number leaves start_ where it was, so the packet stays in the buffer
        // unread.
        if (header.sequence != sequence_) {
            auto text = header.sequence > sequence_ ? protocol::sequenceAheadText : protocol::sequenceBehindText;
            return {{}, makeError(std::string(text)), false};
        }
        ++sequence_;
        // Only a first part may not be empty. An empty later part is below splitLength and simply
        // ends the run.
        if (first && header.length == 0) return {{}, malformed(), true};
        if (!first) {
            // Drop the part's header so that the payload stays in one piece.
            char* part = buffer_.data() + start_ + at;
            // Shifts everything received after this header back four bytes, so the joined payload
            // stays contiguous behind the first header.
            std::memmove(part, part + headerSize, end_ - (start_ + at + headerSize));
            end_ -= headerSize;
        }
        // Offsets count from start_: the one kept header, plus the payload joined so far, plus
        // this part.
        if (auto error = fill(headerSize + length + header.length)) return {{}, std::move(error), true};
        length += header.length;
        // A part of at least splitLength bytes means another part follows.
        if (header.length < protocol::splitLength) break;
    }
    std::string_view payload(buffer_.data() + start_ + headerSize, length);
    start_ += headerSize + length;
    // Resetting to 0 once everything is consumed lets later fills start at the front without a
    // memmove.
    if (start_ == end_) start_ = end_ = 0;
    return {payload, {}, false};
}

Channel::WriteOutcome Channel::write(std::size_t length, std::string_view tail) {
    const std::size_t payload = length + tail.size();
    if (payload > protocol::maxPacketSize) return {Sent::tooLarge, makeError(std::string(protocol::tooLargeText))};
    setAsideUnread();  // a payload from `tail` alone was not built through buffer()
    protocol::writeHeader(buffer_.data(), payload, sequence_++);
    // The header sits in the buffer's first headerSize bytes, ahead of the built payload; tail is
    // sent from the caller's memory without being copied.
    const std::span<const char> parts[] = {{buffer_.data(), headerSize + length}, {tail.data(), tail.size()}};
    std::size_t sent = 0;
    for (auto part : parts) {
        while (!part.empty()) {
            auto result = platform::writeSome(socket_, part);
            sent += result.bytes;
            // nothingSent only when no byte of this packet left; after a partial write the framing
            // is lost, so the stream counts as broken.
            if (result.error) return {sent == 0 ? Sent::nothingSent : Sent::broken, std::move(result.error)};
            // A write that neither progresses nor fails would otherwise loop forever.
            if (result.bytes == 0) return {Sent::broken, malformed()};
            part = part.subspan(result.bytes);
        }
    }
    return {};
}

Error Channel::close() { return platform::closeSocket(socket_); }

}  // namespace reqlog::mysql
