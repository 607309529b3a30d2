#pragma once

#include <cstdint>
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

}  // namespace reqlog::mysql
