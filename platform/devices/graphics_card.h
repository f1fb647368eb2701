// The KN-TABLO32 graphics card as the PC sees it before its driver runs: a 16 KB register
// window with the identification word and the kind word, whose bits 0-2 give the video
// standard the card is built for (4 = PAL) and whose bits 3-4 tell it from the switcher card.
#pragma once
#include "platform/bus/bus.h"
#include "platform/bus/machine.h"

#include <cstdint>

namespace pc {

class GraphicsCard final : public Device, public MemoryDevice {
  public:
    static constexpr std::uint32_t window_size = 0x4000;
    static constexpr std::uint16_t id_offset = 0x3E60;
    static constexpr std::uint16_t kind_offset = 0x3E66;
    static constexpr std::uint16_t default_id = 0x80EE;
    static constexpr std::uint16_t default_kind = 0x000C; // graphics card, PAL
    static constexpr std::uint16_t standard_mask = 0x0007;
    static constexpr std::uint16_t standard_pal = 4;

    GraphicsCard(Machine& machine, std::uint16_t segment, std::uint16_t id = default_id,
                 std::uint16_t kind = default_kind);

    std::uint8_t read8(std::uint32_t address) override;
    void write8(std::uint32_t, std::uint8_t) override {} // read-only registers
    std::string_view trace_name() const override { return "graphics"; }

    std::uint16_t segment() const { return segment_; }
    std::uint16_t kind() const { return kind_; }

  private:
    std::uint16_t segment_;
    std::uint32_t base_;
    std::uint16_t id_, kind_;
};

} // namespace pc
