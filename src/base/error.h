#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace reqlog {

// The kinds a caller must tell apart; every other failure is `other` and is known by its text.
enum class ErrorKind : std::uint8_t {
    none,           // no error
    other,          // any failure whose text is all that matters
    badConnection,  // the connection is broken and the command did not reach the server
    server,         // an error packet of the server; `code` holds its number
};

// An error is its exact text and, where a caller must recognise it, a kind.
// A default-constructed Error means success.
struct Error {
    ErrorKind kind = ErrorKind::none;
    std::string text;
    std::uint16_t code = 0;  // the server's error number, for kind `server`

    explicit operator bool() const { return kind != ErrorKind::none; }
};

inline Error makeError(std::string text, ErrorKind kind = ErrorKind::other) {
    return Error{kind, std::move(text), 0};
}

// Adds `second` behind `first`: "first; second". The first error keeps its kind.
inline void joinError(Error& first, const Error& second) {
    if (!second) return;
    if (!first) {
        first = second;
        return;
    }
    first.text += "; ";
    first.text += second.text;
}

// A result and its error side by side; `value` is meaningful only when `error` is empty.
template <class T>
struct [[nodiscard]] Result {
    T value{};
    Error error;
};

}  // namespace reqlog
