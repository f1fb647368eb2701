// What the resident graphics driver knows of the board set: its feature bits and version, the
// register and memory window of each board element, the display mode and the size of the
// variable block it shares with its clients. The Board device holds that description and
// answers at the element windows: bytes that power up with the values the description gives
// and keep what is written to them until the next boot.
#pragma once
#include "platform/bus/bus.h"
#include "platform/bus/machine.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace vizzdrv {

// Element numbers 0 to 11 and 16 to 18; 12 to 15 are not used by any board.
inline constexpr unsigned element_count = 19;
bool is_element(unsigned number);

// Window sizes of each element, as large as the board's clients reach into them.
std::uint32_t register_window_size(unsigned element);
std::uint32_t memory_window_size(unsigned element);

struct Element {
    std::uint32_t register_window = 0; // linear address; 0 = the element is absent
    std::uint32_t memory_window = 0;   // linear address; reported as segment:offset
    std::map<std::uint16_t, std::uint8_t> register_bytes; // power-on contents, others 0
    std::map<std::uint16_t, std::uint8_t> memory_bytes;
};

struct BoardDescription {
    std::uint16_t board_type = 0x023C; // GFB, RGB, VOUT, DVB, VIN
    std::uint8_t board_version = 1;
    std::array<Element, element_count> elements{};
    std::uint16_t variable_block = 334; // what function 0x2009 reports in BX
    std::uint8_t display_al = 0;        // function 0x00FF: bit 0 clear = interlaced
    std::uint16_t display_width = 640;
    std::uint16_t display_height = 480;
    std::uint8_t card_index = 0; // byte 39 of the card information block (0 or 1)
    bool attached = false;       // another client is attached to the card when it loads
    // For the failure paths of the driver's clients: the EEPROM word whose read or write the
    // driver reports as failed (carry set, the chip untouched); -1 = none.
    int eeprom_read_fails = -1;
    int eeprom_write_fails = -1;

    // The standard layout inside a 16 KB card window at `base` (the graphics card's):
    // element n's registers at base + n * 0x100, its memory at base + 0x2000 + n * 0x100;
    // the optional frame buffers 10 and 11 absent. base 0 gives a board with no elements.
    static BoardDescription standard(std::uint32_t base);
};

// Largest variable block the driver's resident data area holds.
inline constexpr std::uint16_t max_variable_block = 0x0FD0;

class Board final : public pc::Device, public pc::MemoryDevice {
  public:
    static constexpr int window_priority = 1; // the windows lie inside the card's own window

    // Claims every window of the description that lies in the first megabyte.
    Board(pc::Machine& machine, BoardDescription description);

    const BoardDescription& description() const { return description_; }
    // Another board in the same slot (tests that try one description after another).
    void describe(BoardDescription description);

    void reset() override;
    std::uint8_t read8(std::uint32_t address) override;
    void write8(std::uint32_t address, std::uint8_t value) override;
    std::string_view trace_name() const override { return "board"; }

    // For tests and reports: a byte of an element window as it is now.
    std::uint8_t register_byte(unsigned element, std::uint16_t offset) const;
    std::uint8_t memory_byte(unsigned element, std::uint16_t offset) const;

    // The ranges the windows take, paragraph-aligned [begin, end).
    struct Range {
        std::uint32_t begin, end;
    };
    static std::vector<Range> window_ranges(const BoardDescription& description);

  private:
    std::uint8_t byte_at(std::uint32_t address) const;

    pc::Machine& machine_;
    std::vector<pc::Bus::ClaimId> claims_;
    BoardDescription description_;
    std::map<std::uint32_t, std::uint8_t> power_on_;
    std::map<std::uint32_t, std::uint8_t> bytes_;
};

// The board of a machine: the one a machine file described, else the standard layout in the
// graphics card's window (none at all without a graphics card), added on first use.
Board& board_of(pc::Machine& machine);

} // namespace vizzdrv
