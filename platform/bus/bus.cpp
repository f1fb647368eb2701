#include "platform/bus/bus.h"

#include <algorithm>
#include <stdexcept>

namespace pc {

// The low byte is read in its own statement because the operands of | have no fixed order, and a
// device may react to the order of reads. Bytes 0x34, 0x12 give 0x1234.
std::uint16_t MemoryDevice::read16(std::uint32_t address) {
    const std::uint8_t low = read8(address);
    return static_cast<std::uint16_t>(low | read8(address + 1) << 8);
}

void MemoryDevice::write16(std::uint32_t address, std::uint16_t value) {
    write8(address, static_cast<std::uint8_t>(value));
    write8(address + 1, static_cast<std::uint8_t>(value >> 8));
}

// The cast wraps the second port, so a word at 0xFFFF takes its high byte from port 0.
std::uint16_t PortDevice::in16(std::uint16_t port) {
    const std::uint8_t low = in8(port);
    return static_cast<std::uint16_t>(low | in8(static_cast<std::uint16_t>(port + 1)) << 8);
}

void PortDevice::out16(std::uint16_t port, std::uint16_t value) {
    out8(port, static_cast<std::uint8_t>(value));
    out8(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
}

// Both tables have 65,536 entries, the memory one because 0x100000 / 16 = 0x10000. All start as
// open bus.
Bus::Bus() : pages_(memory_size / paragraph, nullptr), ports_(0x10000, nullptr) {}

Bus::ClaimId Bus::claim_memory(std::uint32_t begin, std::uint32_t size, MemoryDevice& device,
                               int priority) {
    // The table cannot resolve less than a paragraph, so a claim of part of one is refused.
    if (begin % paragraph || size % paragraph || size == 0 || begin + size > memory_size)
        throw std::invalid_argument("memory claim must be whole paragraphs inside 1 MB");
    // Stored in paragraphs: 16 bytes at 0xBF060 become [0xBF06, 0xBF07).
    const Claim claim{next_id_++, true,   begin / paragraph, (begin + size) / paragraph, priority,
                      &device,    nullptr};
    claims_.push_back(claim);
    recompute(true, claim.begin, claim.end);
    return claim.id;
}

Bus::ClaimId Bus::claim_ports(std::uint16_t first, std::uint32_t count, PortDevice& device,
                              int priority) {
    if (count == 0 || first + count > 0x10000)
        throw std::invalid_argument("port claim outside the I/O space");
    const Claim claim{next_id_++, false, first, first + count, priority, nullptr, &device};
    claims_.push_back(claim);
    recompute(false, claim.begin, claim.end);
    return claim.id;
}

void Bus::release(ClaimId id) {
    const auto it =
        std::find_if(claims_.begin(), claims_.end(), [id](const Claim& c) { return c.id == id; });
    // An unknown id, or one already released, is ignored.
    if (it == claims_.end()) return;
    // Copied because erase() invalidates the iterator, while the range is still needed to
    // recompute without this claim.
    const Claim gone = *it;
    claims_.erase(it);
    recompute(gone.memory, gone.begin, gone.end);
}

void Bus::recompute(bool memory, std::uint32_t begin, std::uint32_t end) {
    // Only the claims that reach into the range can answer there (a VGA's RAM switching on
    // and off recomputes 8192 paragraphs: look at the few claims, not all of them, for each).
    std::vector<const Claim*> near;
    for (const Claim& c : claims_)
        if (c.memory == memory && c.begin < end && begin < c.end) near.push_back(&c);
    for (std::uint32_t unit = begin; unit < end; ++unit) {
        const Claim* best = nullptr;
        for (const Claim* c : near) {
            // Later claims of equal priority win, so a device can take over a range.
            if (c->begin <= unit && unit < c->end && (!best || c->priority >= best->priority))
                best = c;
        }
        if (memory)
            pages_[unit] = best ? best->memory_device : nullptr;
        else
            ports_[unit] = best ? best->port_device : nullptr;
    }
}

// read8 masks the address, so a word at 0xFFFFF takes its high byte from address 0.
std::uint16_t Bus::split_read16(std::uint32_t address) {
    const std::uint8_t low = read8(address);
    return static_cast<std::uint16_t>(low | read8(address + 1) << 8);
}

void Bus::split_write16(std::uint32_t address, std::uint16_t value) {
    write8(address, static_cast<std::uint8_t>(value));
    write8(address + 1, static_cast<std::uint8_t>(value >> 8));
}

std::uint8_t Bus::in8(std::uint16_t port) {
    PortDevice* device = ports_[port];
    return device ? device->in8(port) : 0xFF;
}

void Bus::out8(std::uint16_t port, std::uint8_t value) {
    if (PortDevice* device = ports_[port]) device->out8(port, value);
}

std::uint16_t Bus::in16(std::uint16_t port) {
    PortDevice* device = ports_[port];
    // One word cycle needs the same device at both ports. Otherwise each half goes to its own
    // device, and an unclaimed half reads 0xFF.
    if (device && device == ports_[static_cast<std::uint16_t>(port + 1)]) return device->in16(port);
    const std::uint8_t low = in8(port);
    return static_cast<std::uint16_t>(low | in8(static_cast<std::uint16_t>(port + 1)) << 8);
}

void Bus::out16(std::uint16_t port, std::uint16_t value) {
    PortDevice* device = ports_[port];
    if (device && device == ports_[static_cast<std::uint16_t>(port + 1)]) {
        device->out16(port, value);
        return;
    }
    out8(port, static_cast<std::uint8_t>(value));
    out8(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
}

} // namespace pc
