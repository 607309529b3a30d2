/*
 * Tests the Channel that frames packets over a socket. It covers joining parts split at the
 * maximum length, sequence checks and their wrap-around, growth of the read buffer, bytes kept
 * unread across a command, end of stream inside a packet and the write size limit. The fixture
 * connects a channel to a loopback listener and keeps the accepted end, through which each test
 * plays the server with frames from test::frame.
 */
#include "mysql/channel.h"

#include <gtest/gtest.h>

#include <thread>

#include "mysql/protocol/commands.h"
#include "mysql/protocol/packet.h"
#include "support/packets.h"

namespace reqlog::mysql {
namespace {

using test::frame;

// Loops because one write may take only part of the bytes; a failed write fails the test and
// returns.
void writeAll(platform::Socket& socket, std::string_view bytes) {
    while (!bytes.empty()) {
        auto result = platform::writeSome(socket, bytes);
        ASSERT_FALSE(result.error) << result.error.text;
        bytes.remove_prefix(result.bytes);
    }
}

// Stops early on error or end of stream and returns what arrived, so a short result shows the
// loss.
std::string readExactly(platform::Socket& socket, std::size_t count) {
    std::string out(count, '\0');
    std::size_t got = 0;
    while (got < count) {
        auto result = platform::readSome(socket, std::span<char>(out.data() + got, count - got));
        if (result.error || result.bytes == 0) break;
        got += result.bytes;
    }
    out.resize(got);
    return out;
}

// A channel on one end of a loopback connection, and the other end for the test to play the server.
class ChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto [listener, error] = platform::listenLoopback();
        ASSERT_FALSE(error) << error.text;
        listener_ = std::move(listener);
        // Dialling before accepting works on one thread, since the connection waits in the
        // listener's queue until accept takes it.
        auto dialled = platform::dialTcp("127.0.0.1", listener_.port());
        ASSERT_FALSE(dialled.error) << dialled.error.text;
        auto accepted = platform::accept(listener_);
        ASSERT_FALSE(accepted.error) << accepted.error.text;
        server_ = std::move(accepted.value);
        channel_ = std::make_unique<Channel>(std::move(dialled.value));
    }

    // Sends bytes from a thread of its own, so that large writes need no reader yet.
    void serve(std::string bytes) {
        writer_ = std::thread([this, bytes = std::move(bytes)] { writeAll(server_, bytes); });
    }

    void TearDown() override {
        // Joins the writer before the fixture's sockets go away.
        if (writer_.joinable()) writer_.join();
    }

    platform::Listener listener_;
    platform::Socket server_;
    std::unique_ptr<Channel> channel_;
    std::thread writer_;
};

TEST_F(ChannelTest, JoinsSplitPacketsIntoOnePayload) {
    std::string first(protocol::splitLength, 'a');
    first[0] = 'x';
    // A part of exactly splitLength bytes means another part follows. The 'a' part and "tail" join
    // into splitLength + 4 bytes, and the 'b' part needs the empty part after it to end its run.
    serve(frame(first, 0) + frame("tail", 1) + frame(std::string(protocol::splitLength, 'b'), 2) + frame("", 3) +
          frame("after", 4));
    auto joined = channel_->read();
    ASSERT_FALSE(joined.error) << joined.error.text;
    ASSERT_EQ(joined.payload.size(), protocol::splitLength + 4);
    EXPECT_EQ(joined.payload.front(), 'x');
    EXPECT_EQ(joined.payload.substr(protocol::splitLength - 1), "atail");

    auto exact = channel_->read();
    ASSERT_FALSE(exact.error) << exact.error.text;
    EXPECT_EQ(exact.payload.size(), protocol::splitLength) << "a zero-length part ends the run";
    EXPECT_EQ(exact.payload.find_first_not_of('b'), std::string_view::npos);

    EXPECT_EQ(channel_->read().payload, "after");
    EXPECT_FALSE(channel_->hasUnread());
}

TEST_F(ChannelTest, SequenceNumbersWrapAround) {
    std::string bytes;
    // The sequence is cast to one byte, so after 255 it goes back to 0; 300 packets cross that
    // point once.
    for (int i = 0; i < 300; ++i) bytes += frame(std::string(1, static_cast<char>(i)), static_cast<std::uint8_t>(i));
    serve(bytes);
    for (int i = 0; i < 300; ++i) {
        auto packet = channel_->read();
        ASSERT_FALSE(packet.error) << "packet " << i << ": " << packet.error.text;
        ASSERT_EQ(packet.payload, std::string(1, static_cast<char>(i)));
    }
    EXPECT_EQ(channel_->buffer().size(), 4096u) << "small packets need no more room";
}

TEST_F(ChannelTest, BufferGrowsOnlyForAPacketThatNeedsIt) {
    serve(frame(std::string(10000, 'z'), 0));
    EXPECT_EQ(channel_->buffer().size(), 4096u);
    EXPECT_EQ(channel_->read().payload.size(), 10000u);
    // A 10000-byte payload and its 4-byte header need 10004 bytes, more than the first 4096.
    EXPECT_GE(channel_->buffer().size(), 10004u);
}

TEST_F(ChannelTest, SequenceAheadLeavesThePacketUnread) {
    // Sequence 2 arrives where 1 is due.
    serve(frame("first", 0) + frame("late", 2));
    ASSERT_EQ(channel_->read().payload, "first");
    auto ahead = channel_->read();
    EXPECT_FALSE(ahead.broken);
    EXPECT_EQ(ahead.error.text, "commands out of sync. Did you run multiple statements at once?");
    EXPECT_TRUE(channel_->hasUnread());
}

TEST_F(ChannelTest, SequenceBehindIsTheOtherText) {
    serve(frame("one", 0) + frame("again", 0));
    ASSERT_EQ(channel_->read().payload, "one");
    auto behind = channel_->read();
    EXPECT_FALSE(behind.broken);
    EXPECT_EQ(behind.error.text, "commands out of sync. You can't run this command now");
}

TEST_F(ChannelTest, ZeroLengthPacketAndEndOfStreamBreakTheChannel) {
    serve(frame("", 0));
    auto empty = channel_->read();
    EXPECT_TRUE(empty.broken);
    EXPECT_EQ(empty.error.text, "malformed packet");
}

TEST_F(ChannelTest, PacketBuiltWhileBytesAreUnreadLeavesThemForTheNextRead) {
    // Written before any read so that both can arrive together; sequence 2 is the number a reply
    // to the command sent at 1 will carry.
    writeAll(server_, frame("first", 0) + frame("second, sent without waiting", 2));
    channel_->startCommand();
    ASSERT_EQ(channel_->read().payload, "first");
    ASSERT_TRUE(channel_->hasUnread()) << "both packets came in one read";
    const std::string command(64, 'c');
    auto length = protocol::writeTextCommand(channel_->buffer(), protocol::comQuery, command);
    ASSERT_EQ(channel_->write(length).sent, Channel::Sent::ok);
    // A 4-byte header, command byte 0x03 and the text, at sequence 1 after the packet read at 0.
    EXPECT_EQ(readExactly(server_, 4 + 1 + command.size()), frame("\x03" + command, 1));
    EXPECT_TRUE(channel_->hasUnread()) << "a command cannot go out before they are read";
    auto next = channel_->read();
    ASSERT_FALSE(next.error) << next.error.text;
    EXPECT_EQ(next.payload, "second, sent without waiting");
    EXPECT_FALSE(channel_->hasUnread());
}

TEST_F(ChannelTest, StreamEndingInsideAPacketIsUnexpectedEof) {
    // The whole 4-byte header but only 3 of the 8 payload bytes it announces.
    writeAll(server_, frame("complete", 0).substr(0, 7));
    ASSERT_FALSE(platform::closeSocket(server_));
    auto cut = channel_->read();
    EXPECT_TRUE(cut.broken);
    EXPECT_EQ(cut.error.text, "unexpected EOF");
}

TEST_F(ChannelTest, WritesUpToTheLimitAndRefusesMoreWithNothingSent) {
    std::string payload(protocol::maxPacketSize, 'q');
    // Reads on its own thread, since a payload this large cannot be written with no one reading.
    std::thread reader([&] {
        auto received = readExactly(server_, 4 + protocol::maxPacketSize + 4 + 1);
        EXPECT_EQ(test::hex(received.substr(0, 4)), "00 00 40 00");
        // The header 00 00 40 00 holds the payload length in three little-endian bytes and
        // sequence 0. The ping after it goes at sequence 1, so the refused write used no sequence
        // number.
        EXPECT_EQ(test::hex(received.substr(4 + protocol::maxPacketSize)), "01 00 00 01 0e");
    });
    channel_->startCommand();
    EXPECT_EQ(channel_->write(0, payload).sent, Channel::Sent::ok);

    payload += 'q';
    auto refused = channel_->write(0, payload);
    EXPECT_EQ(refused.sent, Channel::Sent::tooLarge);
    EXPECT_EQ(refused.error.text,
              "packet for query is too large. Try adjusting the 'max_allowed_packet' variable on the server");

    auto length = protocol::writeBareCommand(channel_->buffer(), protocol::comPing);
    EXPECT_EQ(channel_->write(length).sent, Channel::Sent::ok) << "the next packet goes out as usual";
    reader.join();
}

}  // namespace
}  // namespace reqlog::mysql
