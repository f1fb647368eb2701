// A real-mode far pointer: segment and offset, as a program hands it to DOS, the BIOS or a
// driver. It addresses the virtual PC's memory, never the host's.
#pragma once
#include <cstdint>

namespace pc {

struct FarPtr {
    std::uint16_t offset = 0;
    std::uint16_t segment = 0;

    // 20 address lines: FFFF:0010 wraps to 0, as on a PC with A20 off.
    constexpr std::uint32_t linear() const {
        return ((std::uint32_t{segment} << 4) + offset) & 0xFFFFF;
    }
    constexpr bool is_null() const { return offset == 0 && segment == 0; }
    constexpr FarPtr operator+(std::uint16_t n) const {
        return {static_cast<std::uint16_t>(offset + n), segment};
    }
    constexpr bool operator==(const FarPtr&) const = default;

    // The 32-bit form stored in memory: offset in the low word, segment in the high word.
    constexpr std::uint32_t packed() const { return std::uint32_t{segment} << 16 | offset; }
    static constexpr FarPtr unpack(std::uint32_t v) {
        return {static_cast<std::uint16_t>(v), static_cast<std::uint16_t>(v >> 16)};
    }
};

constexpr FarPtr make_far(std::uint16_t segment, std::uint16_t offset) {
    return {offset, segment};
}

} // namespace pc
