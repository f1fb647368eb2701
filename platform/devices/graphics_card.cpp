/*
 * Claims a memory window at the card's segment and answers byte reads in it. The two
 * identification words come back low byte first, as the PC reads words, and other offsets give
 * 0xFF. Segment 0xD000 would put the window at 0xD0000.
 */
#include "platform/devices/graphics_card.h"

namespace pc {

GraphicsCard::GraphicsCard(Machine& machine, std::uint16_t segment, std::uint16_t id,
                           std::uint16_t kind)
    : segment_(segment), base_(std::uint32_t{segment} << 4), id_(id), kind_(kind) {
    machine.bus().claim_memory(base_, window_size, *this);
}

std::uint8_t GraphicsCard::read8(std::uint32_t address) {
    const std::uint32_t offset = address - base_;
    if (offset == id_offset) return static_cast<std::uint8_t>(id_);
    if (offset == id_offset + 1u) return static_cast<std::uint8_t>(id_ >> 8);
    if (offset == kind_offset) return static_cast<std::uint8_t>(kind_);
    if (offset == kind_offset + 1u) return static_cast<std::uint8_t>(kind_ >> 8);
    return 0xFF; // not decoded: the bus floats high
}

} // namespace pc
