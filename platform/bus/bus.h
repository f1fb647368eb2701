// The PC's 1 MB memory map and 64 K I/O port space. Memory is decoded per 16-byte paragraph
// through a table, so an access costs one look-up. Devices claim ranges, at run time too; where
// claims overlap, the one of higher priority answers (a card's port that only answers while the
// VGA's RAM is switched off, for example). Unclaimed space is open bus: reads give 0xFF.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace pc {

inline constexpr std::uint32_t memory_size = 0x100000;
inline constexpr std::uint32_t paragraph = 16;

class MemoryDevice {
  public:
    virtual ~MemoryDevice() = default;
    virtual std::uint8_t read8(std::uint32_t address) = 0;
    virtual void write8(std::uint32_t address, std::uint8_t value) = 0;
    // A whole 16-bit cycle, for registers that see the word at once. By default two byte
    // cycles, low byte first, as an 8-bit card sees them.
    virtual std::uint16_t read16(std::uint32_t address);
    virtual void write16(std::uint32_t address, std::uint16_t value);
    virtual std::string_view trace_name() const { return "memory"; }
};

class PortDevice {
  public:
    virtual ~PortDevice() = default;
    virtual std::uint8_t in8(std::uint16_t port) = 0;
    virtual void out8(std::uint16_t port, std::uint8_t value) = 0;
    virtual std::uint16_t in16(std::uint16_t port);
    virtual void out16(std::uint16_t port, std::uint16_t value);
    virtual std::string_view trace_name() const { return "io"; }
};

class Bus {
  public:
    using ClaimId = std::uint32_t;

    Bus();

    // Claims [begin, begin + size) for `device`; begin and size are multiples of 16.
    ClaimId claim_memory(std::uint32_t begin, std::uint32_t size, MemoryDevice& device,
                         int priority = 0);
    ClaimId claim_ports(std::uint16_t first, std::uint32_t count, PortDevice& device,
                        int priority = 0);
    void release(ClaimId id);

    std::uint8_t read8(std::uint32_t address) {
        address &= memory_size - 1;
        MemoryDevice* device = memory_device(address);
        return device ? device->read8(address) : 0xFF;
    }
    void write8(std::uint32_t address, std::uint8_t value) {
        address &= memory_size - 1;
        if (MemoryDevice* device = memory_device(address)) device->write8(address, value);
    }
    // A word inside one paragraph is one cycle of one device; one that straddles two
    // paragraphs may straddle two devices and is two byte cycles.
    std::uint16_t read16(std::uint32_t address) {
        address &= memory_size - 1;
        if (address % paragraph == paragraph - 1) return split_read16(address);
        MemoryDevice* device = memory_device(address);
        return device ? device->read16(address) : 0xFFFF;
    }
    void write16(std::uint32_t address, std::uint16_t value) {
        address &= memory_size - 1;
        if (address % paragraph == paragraph - 1) return split_write16(address, value);
        if (MemoryDevice* device = memory_device(address)) device->write16(address, value);
    }

    std::uint8_t in8(std::uint16_t port);
    std::uint16_t in16(std::uint16_t port);
    void out8(std::uint16_t port, std::uint8_t value);
    void out16(std::uint16_t port, std::uint16_t value);

    // The device answering at an address or port now, or nullptr (open bus).
    MemoryDevice* memory_device(std::uint32_t address) const {
        return pages_[(address & (memory_size - 1)) / paragraph];
    }
    PortDevice* port_device(std::uint16_t port) const { return ports_[port]; }

  private:
    struct Claim {
        ClaimId id;
        bool memory;
        std::uint32_t begin, end; // paragraphs or ports, end exclusive
        int priority;
        MemoryDevice* memory_device;
        PortDevice* port_device;
    };
    void recompute(bool memory, std::uint32_t begin, std::uint32_t end);
    std::uint16_t split_read16(std::uint32_t address);
    void split_write16(std::uint32_t address, std::uint16_t value);

    std::vector<MemoryDevice*> pages_; // one entry per paragraph
    std::vector<PortDevice*> ports_;
    std::vector<Claim> claims_;
    ClaimId next_id_ = 1;
};

} // namespace pc
