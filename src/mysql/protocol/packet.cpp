/*
 * Packs and unpacks the 4-byte packet header: a 24-bit little-endian length followed by the
 * sequence byte.
 */
#include "mysql/protocol/packet.h"

namespace reqlog::mysql::protocol {

Header readHeader(const char* bytes) {
    auto byte = [bytes](int i) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i])); };
    return Header{byte(0) | byte(1) << 8 | byte(2) << 16, static_cast<std::uint8_t>(byte(3))};
}

void writeHeader(char* bytes, std::size_t length, std::uint8_t sequence) {
    // Bits above 24 are dropped, so a length of 300 is written as 0x2C 0x01 0x00.
    bytes[0] = static_cast<char>(length);
    bytes[1] = static_cast<char>(length >> 8);
    bytes[2] = static_cast<char>(length >> 16);
    bytes[3] = static_cast<char>(sequence);
}

}  // namespace reqlog::mysql::protocol
