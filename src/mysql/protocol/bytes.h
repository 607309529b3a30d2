#pragma once

// Reading and writing the protocol's little-endian integers and length-encoded values.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace reqlog::mysql::protocol {

// A cursor over borrowed bytes. Reading past the end yields zeros and sets failed(), so a
// decoder can read every field and test once; a failed reader never recovers.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    bool failed() const { return failed_; }
    bool atEnd() const { return pos_ == bytes_.size(); }
    std::size_t remaining() const { return failed_ ? 0 : bytes_.size() - pos_; }

    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u24();
    std::uint32_t u32();
    std::uint64_t u64();
    std::string_view bytes(std::size_t count);
    void skip(std::size_t count) { (void)bytes(count); }
    // The bytes up to a zero byte, which is consumed; fails when there is none.
    std::string_view zeroTerminated();
    // Everything that is left.
    std::string_view rest();

    // A length-encoded integer. `isNull` reports the 0xFB marker of an absent value, which
    // only rows use; elsewhere 0xFB and 0xFF are malformed and fail the reader.
    std::uint64_t lenenc(bool* isNull = nullptr);
    std::string_view lenencString(bool* isNull = nullptr);

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

// Appends to a byte buffer that the caller owns and reuses: the buffer's size is its
// capacity, and `size()` counts the bytes written so far. It grows only when a write needs
// more room, so the bytes of a packet are built in place with no allocation per value.
class Writer {
public:
    Writer(std::vector<char>& buffer, std::size_t start) : buffer_(buffer), pos_(start) {}

    std::size_t size() const { return pos_; }

    void u8(std::uint8_t value);
    void u16(std::uint16_t value);
    void u24(std::uint32_t value);
    void u32(std::uint32_t value);
    void u64(std::uint64_t value);
    void bytes(std::string_view value);
    void zeros(std::size_t count);
    void lenenc(std::uint64_t value);
    void lenencString(std::string_view value);

    // The next `count` bytes of the payload, to be filled by the caller. Inline: the execute
    // payload takes thousands of these per batch.
    char* room(std::size_t count) {
        if (buffer_.size() - pos_ < count) grow(count);
        char* out = buffer_.data() + pos_;
        pos_ += count;
        return out;
    }

private:
    void grow(std::size_t count);

    std::vector<char>& buffer_;
    std::size_t pos_;
};

// The bytes that a length-encoded integer of `value` takes.
std::size_t lenencSize(std::uint64_t value);

}  // namespace reqlog::mysql::protocol
