#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "base/error.h"
#include "platform/file.h"

namespace reqlog {

// The text of the failure on a line of `LineReader::capacity` bytes or more.
inline constexpr std::string_view lineTooLongText = "line too long";

// Reads a file line by line through one buffer of `capacity` bytes, reused for every line.
// A line ends at a line feed, which is not part of it, nor is one carriage return right
// before it (or at the very end of a last line without a line feed). Bytes after the last
// line feed form a last line; a final line feed gives no extra empty line.
// The reader borrows the file, which must outlive it.
class LineReader {
public:
    static constexpr std::size_t capacity = 65536;

    explicit LineReader(platform::File& file);

    // The next line, as a view into the buffer that the next call overwrites; nothing at the
    // end of the file. Fails with `lineTooLongText` when `capacity` bytes stand before a line
    // feed or form a last line, and with the read's error ("read PATH: ...") otherwise.
    [[nodiscard]] Result<std::optional<std::string_view>> next();

private:
    [[nodiscard]] Error fill();

    platform::File& file_;
    std::unique_ptr<char[]> buffer_;
    std::size_t begin_ = 0;    // the first byte not yet handed out
    std::size_t scanned_ = 0;  // bytes from begin_ on already known to hold no line feed
    std::size_t end_ = 0;      // the end of the bytes read
    bool atEnd_ = false;
};

}  // namespace reqlog
