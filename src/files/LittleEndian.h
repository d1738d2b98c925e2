// Numbers as binary files lay them out: least significant byte first, whatever the machine's
// own order.
#pragma once

#include <cstdint>

// The 32-bit word of the four bytes from bytes on.
inline std::uint32_t readLittleEndianWord(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}
