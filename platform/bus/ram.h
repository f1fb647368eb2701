// Plain RAM over a range of the memory map: conventional memory, and the RAM blocks a machine
// file puts in upper memory (some of which power up with every byte 0xFF).
#pragma once
#include "platform/bus/bus.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pc {

class Ram final : public MemoryDevice {
  public:
    Ram(std::uint32_t base, std::uint32_t size, std::uint8_t fill = 0)
        : base_(base), bytes_(size, fill) {}

    std::uint8_t read8(std::uint32_t address) override { return bytes_[address - base_]; }
    void write8(std::uint32_t address, std::uint8_t value) override {
        bytes_[address - base_] = value;
    }
    std::string_view trace_name() const override { return "ram"; }

    void fill(std::uint8_t value) { std::fill(bytes_.begin(), bytes_.end(), value); }

    std::uint32_t base() const { return base_; }
    std::uint32_t size() const { return static_cast<std::uint32_t>(bytes_.size()); }

  private:
    std::uint32_t base_;
    std::vector<std::uint8_t> bytes_;
};

} // namespace pc
