/*
 * Splits a file into lines through one fixed buffer. fill slides the unhandled tail to the front
 * and appends what the file gives. next scans for a line feed and remembers how far it has already
 * searched, so bytes are not rescanned after a refill.
 */
#include "importer/line_reader.h"

#include <cstring>
#include <span>

namespace reqlog {
namespace {

// Drops one trailing carriage return: "ab\r" becomes "ab", and "ab\r\r" becomes "ab\r".
std::string_view withoutFinalCr(const char* begin, std::size_t size) {
    if (size > 0 && begin[size - 1] == '\r') --size;
    return std::string_view(begin, size);
}

}  // namespace

LineReader::LineReader(platform::File& file)
    : file_(file), buffer_(std::make_unique_for_overwrite<char[]>(capacity)) {}

Error LineReader::fill() {
    if (begin_ > 0) {
        // The unfinished line moves to the front, so that a line may use the whole buffer.
        std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    auto read = platform::readSome(file_, std::span<char>(buffer_.get() + end_, capacity - end_));
    if (read.error) return read.error;
    // A zero-byte read marks the end; next then hands out any remainder as a last line.
    if (read.value == 0) atEnd_ = true;
    end_ += read.value;
    return {};
}

Result<std::optional<std::string_view>> LineReader::next() {
    char* data = buffer_.get();
    for (;;) {
        std::size_t from = begin_ + scanned_;
        auto* feed = static_cast<char*>(std::memchr(data + from, '\n', end_ - from));
        if (feed != nullptr) {
            std::size_t lineBegin = begin_;
            begin_ = static_cast<std::size_t>(feed - data) + 1;
            scanned_ = 0;
            return {withoutFinalCr(data + lineBegin, begin_ - 1 - lineBegin), {}};
        }
        scanned_ = end_ - begin_;
        // Equality needs begin_ at 0 and end_ at capacity, so one unfinished line fills the whole
        // buffer and fill would have no room.
        if (scanned_ == capacity) return {{}, makeError(std::string(lineTooLongText))};
        if (atEnd_) {
            // Nothing is left, so the result is empty with no error; "ab\ncd" yields "ab", then
            // "cd", then nothing.
            if (scanned_ == 0) return {};
            std::size_t lineBegin = begin_;
            begin_ = end_;
            scanned_ = 0;
            return {withoutFinalCr(data + lineBegin, end_ - lineBegin), {}};
        }
        if (Error error = fill()) return {{}, std::move(error)};
    }
}

}  // namespace reqlog
