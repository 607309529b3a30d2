#pragma once

// Packet framing: a 3-byte little-endian payload length, a sequence number, the payload.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace reqlog::mysql::protocol {

inline constexpr std::size_t headerSize = 4;

// The most payload the client sends in one packet; the server's own limit is not asked for.
inline constexpr std::size_t maxPacketSize = 4194304;

// A received packet of this length continues in the next one.
inline constexpr std::size_t splitLength = 0xFFFFFF;

inline constexpr std::string_view malformedPacketText = "malformed packet";
inline constexpr std::string_view tooLargeText =
    "packet for query is too large. Try adjusting the 'max_allowed_packet' variable on the server";
inline constexpr std::string_view sequenceAheadText =
    "commands out of sync. Did you run multiple statements at once?";
inline constexpr std::string_view sequenceBehindText = "commands out of sync. You can't run this command now";

struct Header {
    std::uint32_t length = 0;
    std::uint8_t sequence = 0;
};

// Reads the header from its 4 bytes at `bytes`.
Header readHeader(const char* bytes);

// Writes the header for a payload of `length` (below 2^24) into the 4 bytes at `bytes`.
void writeHeader(char* bytes, std::size_t length, std::uint8_t sequence);

}  // namespace reqlog::mysql::protocol
