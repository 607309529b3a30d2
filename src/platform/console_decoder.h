#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace reqlog::platform {

// Turns the UTF-8 bytes of successive writes to one console stream into UTF-16.
// Each byte that begins no valid sequence gives one U+FFFD; an encoded surrogate is invalid,
// so its three bytes give three. A sequence that the end of a write cuts off is held back
// and completed by the first bytes of the next write. One decoder per stream.
class ConsoleDecoder {
public:
    // Appends the UTF-16 of the held bytes and `bytes` to `out`, holding back an unfinished
    // sequence at the end.
    void decode(std::string_view bytes, std::u16string& out);

    // How many bytes (at most 3) wait for the next write.
    std::size_t held() const { return heldCount_; }

private:
    char held_[3] = {};
    std::size_t heldCount_ = 0;
};

// The console takes at most this many UTF-16 units in one write.
inline constexpr std::size_t consolePieceLimit = 16000;

// The length of the first piece of `units` to hand to the console: at most `limit` units,
// one fewer where the cut would part a surrogate pair. `limit` is 2 or more.
std::size_t consolePieceLength(std::u16string_view units, std::size_t limit = consolePieceLimit);

}  // namespace reqlog::platform
