/*
 * Puts two kinds of block on the memory bus: a generated option ROM with signature and checksum,
 * and RAM that returns to its fill byte at reset.
 */
#include "platform/devices/option_rom.h"

#include <numeric>
#include <stdexcept>

namespace pc {

OptionRom::OptionRom(Machine& machine, std::uint16_t segment, std::uint8_t units)
    : segment_(segment), base_(std::uint32_t{segment} << 4), bytes_(std::size_t{units} * unit) {
    // An image ending exactly at memory_size is still accepted.
    if (units == 0 || base_ + bytes_.size() > memory_size)
        throw std::invalid_argument("option ROM outside the memory map");
    // Header, then an entry point (JMP short past the header, RETF) and filler; the last byte
    // brings the sum to 0.
    bytes_[0] = 0x55;
    bytes_[1] = 0xAA;
    bytes_[2] = units;
    // The jump ends at offset 5, so +1 lands on the RETF at 6.
    bytes_[3] = 0xEB; // JMP +1
    bytes_[4] = 0x01;
    bytes_[5] = 0x90;
    bytes_[6] = 0xCB; // RETF
    for (std::size_t i = 7; i + 1 < bytes_.size(); ++i)
        bytes_[i] = static_cast<std::uint8_t>(i * 7 + 0x31);
    const unsigned sum = std::accumulate(bytes_.begin(), bytes_.end() - 1, 0u);
    // A low byte of 0x34 gives 0xCC; a low byte of 0 gives 0x100, which the cast cuts to 0.
    bytes_.back() = static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
    machine.bus().claim_memory(base_, static_cast<std::uint32_t>(bytes_.size()), *this);
}

UpperRam::UpperRam(Machine& machine, std::uint16_t segment, std::uint8_t power_on_fill)
    : segment_(segment), fill_(power_on_fill),
      ram_(std::uint32_t{segment} << 4, block_size, power_on_fill) {
    machine.bus().claim_memory(ram_.base(), block_size, ram_);
}

void UpperRam::reset() {
    for (std::uint32_t a = ram_.base(); a < ram_.base() + block_size; ++a)
        ram_.write8(a, fill_);
}

} // namespace pc
