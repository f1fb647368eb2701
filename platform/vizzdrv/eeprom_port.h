// How the driver reaches the switcher card's serial EEPROM: the way the hardware allows, over
// the bus. The card's EEPROM port register (B000:F060) is decoded only while the VGA's RAM is
// switched off and the byte at offset 0x3E58 of the card's window holds 0x85; three bits of a
// stored word drive CS, SK and DI, and bit 5 of a loaded word is DO (Microwire, 93C46 in its
// 16-bit organisation).
#pragma once
#include "platform/bus/machine.h"

#include <cstdint>
#include <optional>

namespace vizzdrv {

// The switcher card's window segment, found the way the cards are told apart: identification
// word 0x80EE at 0x3E60 and kind bits 3-4 clear at 0x3E66, scanning C800 to E000 (the last
// match wins). nullopt when there is none.
std::optional<std::uint16_t> find_switcher(pc::Machine& machine);

class EepromPort {
  public:
    // Opens the access window: VGA RAM off, 0x85 to the card's window byte.
    EepromPort(pc::Machine& machine, std::uint16_t switcher_segment);
    // Closes it again: 0x0A to the window byte, the VGA's RAM enable bit as it was.
    ~EepromPort();
    EepromPort(const EepromPort&) = delete;
    EepromPort& operator=(const EepromPort&) = delete;

    std::uint16_t read(unsigned address);
    // False when the chip did not report ready after the write.
    bool write(unsigned address, std::uint16_t value);

  private:
    void store(std::uint16_t lines);
    bool data_out();
    void clock_bit(bool bit);
    void command(unsigned opcode, unsigned address);
    void deselect();
    bool wait_ready();

    pc::Machine& machine_;
    std::uint32_t window_;
    std::uint8_t misc_output_;
};

} // namespace vizzdrv
