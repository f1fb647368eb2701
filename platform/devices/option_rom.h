// An adapter's option ROM in upper memory: the 55 AA signature, the length byte (512-byte
// units) and contents whose bytes add up to 0, as the BIOS's ROM scan checks. Writes are lost.
#pragma once
#include "platform/bus/bus.h"
#include "platform/bus/machine.h"

#include <cstdint>
#include <vector>

namespace pc {

class OptionRom final : public Device, public MemoryDevice {
  public:
    static constexpr std::uint32_t unit = 512;

    // `units` is the header's length byte (1-255); the ROM covers units x 512 bytes.
    OptionRom(Machine& machine, std::uint16_t segment, std::uint8_t units);

    std::uint8_t read8(std::uint32_t address) override { return bytes_[address - base_]; }
    void write8(std::uint32_t, std::uint8_t) override {}
    std::string_view trace_name() const override { return "rom"; }

    std::uint16_t segment() const { return segment_; }
    std::uint32_t size() const { return static_cast<std::uint32_t>(bytes_.size()); }

  private:
    std::uint16_t segment_;
    std::uint32_t base_;
    std::vector<std::uint8_t> bytes_;
};

// A 16 KB block of RAM in upper memory. Some boards' RAM powers up with every byte 0xFF, which
// makes it look like empty address space to a program that only reads.
class UpperRam final : public Device {
  public:
    static constexpr std::uint32_t block_size = 0x4000;

    UpperRam(Machine& machine, std::uint16_t segment, std::uint8_t power_on_fill);
    void reset() override;

    Ram& ram() { return ram_; }
    std::uint16_t segment() const { return segment_; }

  private:
    std::uint16_t segment_;
    std::uint8_t fill_;
    Ram ram_;
};

} // namespace pc
