// What each kind of access costs in virtual time. ISA-like figures, kept here and nowhere else.
#pragma once
#include <cstdint>

namespace pc::timing {

using Nanoseconds = std::uint64_t;

inline constexpr Nanoseconds memory_access = 375; // one ISA memory cycle (3 clocks at 8 MHz)
inline constexpr Nanoseconds io_access = 1'000;   // one ISA I/O cycle with its wait states
inline constexpr Nanoseconds dos_call = 10'000;   // one DOS or BIOS service call
inline constexpr Nanoseconds console_output_char = 2'000;

inline constexpr Nanoseconds microseconds(std::uint64_t n) {
    return n * 1'000;
}
inline constexpr Nanoseconds milliseconds(std::uint64_t n) {
    return n * 1'000'000;
}

} // namespace pc::timing
