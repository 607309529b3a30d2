#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace reqlog::mysql {

// A value bound to a statement. Texts are borrowed: the caller keeps them alive until the
// call that sends them returns. The system binds texts and 64-bit signed integers only.
struct Value {
    enum class Kind : std::uint8_t { text, int64 };

    Kind kind = Kind::text;
    std::string_view text;
    std::int64_t int64 = 0;
};

inline Value textValue(std::string_view text) { return Value{Value::Kind::text, text, 0}; }
inline Value intValue(std::int64_t number) { return Value{Value::Kind::int64, {}, number}; }

// One field of a result row as received: absent, bytes (text rows, and strings in binary
// rows), or a number (binary rows). `bytes` points into the connection's buffer.
struct Field {
    enum class Kind : std::uint8_t { null, bytes, int64, float64 };

    Kind kind = Kind::null;
    std::string_view bytes;
    std::int64_t int64 = 0;
    double float64 = 0;
};

// What the client keeps of a column definition of a result set.
struct Column {
    std::string name;
    std::uint8_t type = 0;
    std::uint16_t flags = 0;
};

}  // namespace reqlog::mysql
