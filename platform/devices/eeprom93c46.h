// A 93C46 serial EEPROM in its 16-bit organisation: 64 words, reached through the four
// Microwire lines CS, SK, DI and DO.
//
// Protocol (all bits sampled on the rising edge of SK while CS is high, most significant
// first):
//   start bit 1 (leading zeros are ignored), 2 opcode bits, 6 address bits, then:
//     READ   10 aaaaaa            DO gives a dummy 0, then D15..D0 (further clocks go on with
//                                 the next word)
//     WRITE  01 aaaaaa D15..D0    programs the word when CS falls
//     ERASE  11 aaaaaa            sets the word to 0xFFFF when CS falls
//     EWEN   00 11xxxx            write enable
//     EWDS   00 00xxxx            write disable (the power-on state)
//     ERAL   00 10xxxx            erases every word when CS falls
//     WRAL   00 01xxxx D15..D0    writes every word when CS falls
//   ERASE, WRITE, ERAL and WRAL are refused while write is disabled.
// DO is high-impedance (the card's pull-up reads 1) unless a bit is being shifted out. After a
// programming command, raising CS shows the ready/busy status on DO (0 busy, 1 ready) until
// the next start bit. A busy chip ignores commands.
// Timing: the self-timed programming cycle takes tWP (3 ms, the datasheet's typical figure;
// 10 ms is its maximum), ERAL and WRAL take tEC/tWL (6 ms). A "stuck" chip starts its cycles
// and never ends them: it stays busy and keeps its old contents.
#pragma once
#include "platform/bus/timing.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace pc {

class Machine;

// The cells and their programming time; knows nothing of the serial protocol.
class EepromCells {
  public:
    static constexpr unsigned size = 64;
    static constexpr timing::Nanoseconds tWP = timing::milliseconds(3);
    static constexpr timing::Nanoseconds tEC = timing::milliseconds(6);

    EepromCells() { words_.fill(0xFFFF); }

    std::uint16_t read(unsigned address) const { return words_[address % size]; }
    const std::array<std::uint16_t, size>& words() const { return words_; }
    void load(std::span<const std::uint16_t, size> words);

    // Starts a programming cycle at `now`: `address` of nullopt means every word.
    void program(std::optional<unsigned> address, std::uint16_t value, timing::Nanoseconds now,
                 timing::Nanoseconds duration);
    bool busy(timing::Nanoseconds now) const { return stuck_cycle_ || now < ready_at_; }

    void set_stuck(bool stuck) { stuck_ = stuck; }
    bool stuck() const { return stuck_; }

  private:
    std::array<std::uint16_t, size> words_{};
    timing::Nanoseconds ready_at_ = 0;
    bool stuck_ = false;
    bool stuck_cycle_ = false; // a cycle started on a stuck chip: never ends
};

// The Microwire state machine. The card drives the pins with set_pins (one call per store to
// its register) and samples DO with data_out (one call per load).
class Eeprom93C46 {
  public:
    explicit Eeprom93C46(Machine& machine) : machine_(machine) {}

    void set_pins(bool cs, bool sk, bool di);
    // DO as the card's register shows it; a sample taken while busy counts as one poll.
    bool data_out();

    EepromCells& cells() { return cells_; }
    const EepromCells& cells() const { return cells_; }
    bool write_enabled() const { return write_enabled_; }
    // Power-on: write disabled, no command in progress.
    void power_on();

  private:
    enum class State {
        deselected,    // CS low
        wait_start,    // CS high, waiting for the start bit
        command,       // collecting opcode and address
        shift_out,     // READ: dummy bit, then data
        shift_in,      // WRITE, WRAL: collecting data
        wait_deselect, // command complete, its programming cycle starts when CS falls
    };
    enum class Pending { none, erase, write, erase_all, write_all };

    void on_cs_rising();
    void on_cs_falling();
    void on_clock_rising(bool di);
    void decode();
    void start_cycle();
    void note(std::string_view text);

    Machine& machine_;
    EepromCells cells_;
    State state_ = State::deselected;
    bool cs_ = false, sk_ = false;
    bool write_enabled_ = false;
    bool show_status_ = false; // DO shows ready/busy: from a programming command to a start bit
    unsigned busy_polls_ = 0;  // loads that saw busy during the current cycle
    unsigned shift_count_ = 0;
    std::uint16_t shift_ = 0; // bits collected, or the word being shifted out
    bool dout_ = true;
    unsigned address_ = 0;
    Pending pending_ = Pending::none;
    std::uint16_t data_ = 0;
};

} // namespace pc
