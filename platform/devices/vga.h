// The VGA adapter as the installer and the screen front ends see it: the Miscellaneous Output
// register, whose RAM-enable bit connects the video memory (A0000-BFFFF) to the bus, the
// CRT controller's cursor location, and the colour text page at B8000 (80 x 25 cells, each a
// little-endian word: character byte, then attribute byte).
//
// Ports: Miscellaneous Output is written at 0x3C2 and read back at 0x3CC; a read of 0x3C2 is
// Input Status #0. The CRT controller answers at 0x3D4/0x3D5 (index, data) when bit 0 of
// Miscellaneous Output selects the colour addresses, at 0x3B4/0x3B5 otherwise; only the
// cursor start/end and cursor location registers (0x0A, 0x0B, 0x0E, 0x0F) mean anything here,
// the others just keep what is written.
//
// While RAM enable (bit 1) is clear the VGA gives up its memory claim: writes reach whatever
// else decodes the range (a card's port at B000:F060) or are lost, and reads of an unclaimed
// address give open bus. The display itself goes on showing the memory, so the dumps and the
// terminal read it directly, not through the bus.
#pragma once
#include "platform/bus/bus.h"
#include "platform/bus/machine.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace pc {

class Vga final : public Device, public MemoryDevice, public PortDevice {
  public:
    // Ports.
    static constexpr std::uint16_t misc_output_write = 0x3C2;
    static constexpr std::uint16_t input_status_0 = 0x3C2; // read
    static constexpr std::uint16_t misc_output_read = 0x3CC;
    static constexpr std::uint16_t crtc_index_colour = 0x3D4;
    static constexpr std::uint16_t crtc_data_colour = 0x3D5;
    static constexpr std::uint16_t crtc_index_mono = 0x3B4;
    static constexpr std::uint16_t crtc_data_mono = 0x3B5;

    // Miscellaneous Output bits.
    static constexpr std::uint8_t misc_io_address_select = 0x01; // 1: CRTC at 3Dx (colour)
    static constexpr std::uint8_t misc_ram_enable = 0x02;
    // Colour adapter after the BIOS set text mode 3: 3Dx addresses, RAM on, 28 MHz clock,
    // odd/even page high, 400-line sync polarities.
    static constexpr std::uint8_t misc_power_on = 0x67;

    // CRT controller registers used.
    static constexpr std::uint8_t crtc_cursor_start = 0x0A;
    static constexpr std::uint8_t crtc_cursor_end = 0x0B;
    static constexpr std::uint8_t crtc_cursor_location_high = 0x0E;
    static constexpr std::uint8_t crtc_cursor_location_low = 0x0F;
    static constexpr std::uint8_t crtc_cursor_disable = 0x20; // bit 5 of cursor start

    // Video memory as the processor sees it, and the text page inside it.
    static constexpr std::uint32_t memory_base = 0xA0000;
    static constexpr std::uint32_t memory_size = 0x20000; // A0000-BFFFF
    static constexpr std::uint32_t text_base = 0xB8000;
    static constexpr int columns = 80;
    static constexpr int rows = 25;
    // Priority of the memory claim. A device that shares the range and must answer only
    // while the VGA's RAM is off claims below this.
    static constexpr int memory_priority = 0;

    struct Cell {
        std::uint8_t character;
        std::uint8_t attribute;
        bool operator==(const Cell&) const = default;
    };

    // Claims the ports and, RAM being on at power-on, the memory range on machine's bus.
    explicit Vga(Machine& machine);
    Vga(const Vga&) = delete;
    Vga& operator=(const Vga&) = delete;
    ~Vga() override;

    // Power-on: Miscellaneous Output 0x67, memory claimed, the text page blank (0x20 with
    // attribute 0x07, as the BIOS leaves it after setting mode 3), cursor at the top left.
    void reset() override;

    // MemoryDevice: only called while RAM enable is set (the claim is gone otherwise).
    std::uint8_t read8(std::uint32_t address) override;
    void write8(std::uint32_t address, std::uint8_t value) override;
    // A word is the two byte cycles at once: the bus gives only words inside one paragraph.
    std::uint16_t read16(std::uint32_t address) override;
    void write16(std::uint32_t address, std::uint16_t value) override;
    std::string_view trace_name() const override { return "vga"; }

    // PortDevice.
    std::uint8_t in8(std::uint16_t port) override;
    void out8(std::uint16_t port, std::uint8_t value) override;

    // True when the CRT controller answers at `index_port` (and the data port after it): the
    // VGA holds both ports on `bus` and Miscellaneous Output selects that pair. An OUT DX,AX
    // there then only sets the index (AL) and that register (AH), which write_crtc does
    // without the bus.
    bool crtc_answers_at(const Bus& bus, std::uint16_t index_port) const {
        const std::uint16_t index =
            (misc_ & misc_io_address_select) ? crtc_index_colour : crtc_index_mono;
        return index_port == index && bus.port_device(index) == this &&
               bus.port_device(static_cast<std::uint16_t>(index + 1)) == this;
    }
    void write_crtc(std::uint16_t index_and_value) {
        crtc_index_ = index_and_value & 0x1F;
        if (crtc_index_ < crtc_.size())
            crtc_[crtc_index_] = static_cast<std::uint8_t>(index_and_value >> 8);
    }

    // For front ends, dumps and tests. Rows 0-24, columns 0-79 (0-based).
    Cell cell(int row, int column) const;
    void set_cell(int row, int column, Cell value); // test set-up; bypasses the bus
    // The whole text page at once, character and attribute of each cell, row after row.
    std::span<const std::uint8_t, rows * columns * 2> text_bytes() const {
        return std::span<const std::uint8_t, rows * columns * 2>(
            memory_.data() + (text_base - memory_base), rows * columns * 2);
    }
    std::uint8_t misc_output() const { return misc_; }
    bool ram_enabled() const { return (misc_ & misc_ram_enable) != 0; }
    // Cursor cell (row, column), or nothing when the cursor is disabled or off the page.
    struct CursorPosition {
        int row;
        int column;
    };
    std::optional<CursorPosition> cursor() const;

  private:
    void write_misc(std::uint8_t value);
    void update_memory_claim(); // the claim follows RAM enable
    bool crtc_port(std::uint16_t port, bool& data) const;

    Machine& machine_;
    std::uint8_t misc_ = misc_power_on;
    std::uint8_t crtc_index_ = 0;
    std::array<std::uint8_t, 0x19> crtc_{}; // CRT controller registers 00-18
    std::array<std::uint8_t, memory_size> memory_{};
    std::optional<Bus::ClaimId> memory_claim_;
    std::array<Bus::ClaimId, 4> port_claims_{};
};

} // namespace pc
