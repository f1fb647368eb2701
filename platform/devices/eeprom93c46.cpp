/*
 * Emulates a serial EEPROM of 16-bit words at the level of its pins. While chip select is high,
 * each rising clock edge feeds a state machine that takes a start bit, an 8-bit command and then
 * data in or out. Erase and write commands are only noted as pending; their cycle starts when chip
 * select falls. The cells are kept apart from this protocol and stay busy for a time measured on
 * the machine's clock, which the data output reports as low.
 */
#include "platform/devices/eeprom93c46.h"

#include "platform/bus/machine.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace pc {

namespace {
constexpr unsigned opcode_bits = 2, address_bits = 6, data_bits = 16;
constexpr unsigned command_bits = opcode_bits + address_bits;
constexpr unsigned address_mask = (1u << address_bits) - 1;
enum Opcode : unsigned { extended = 0b00, write = 0b01, read = 0b10, erase = 0b11 };
// The two top address bits of an extended command.
enum Extended : unsigned { ewds = 0b00, wral = 0b01, eral = 0b10, ewen = 0b11 };
} // namespace

void EepromCells::load(std::span<const std::uint16_t, size> words) {
    std::copy(words.begin(), words.end(), words_.begin());
}

// Without an address the value goes to every word. The contents change at once and only the busy
// time runs on. When stuck, neither the words nor the busy time change; the attempt is just
// recorded.
void EepromCells::program(std::optional<unsigned> address, std::uint16_t value,
                          timing::Nanoseconds now, timing::Nanoseconds duration) {
    if (stuck_) {
        stuck_cycle_ = true;
        return;
    }
    if (address)
        words_[*address % size] = value;
    else
        words_.fill(value);
    ready_at_ = now + duration;
}

// Resets the protocol and the write enable but not the cells, which keep their contents.
void Eeprom93C46::power_on() {
    state_ = State::deselected;
    cs_ = sk_ = false;
    write_enabled_ = false;
    show_status_ = false;
    busy_polls_ = 0;
    pending_ = Pending::none;
    dout_ = true;
}

void Eeprom93C46::set_pins(bool cs, bool sk, bool di) {
    // Chip select is handled before the clock: a call that raises both also clocks a bit in, and
    // one that drops chip select ignores its clock edge.
    if (cs && !cs_) {
        cs_ = true;
        on_cs_rising();
    } else if (!cs && cs_) {
        cs_ = false;
        on_cs_falling();
    }
    if (cs_ && sk && !sk_) on_clock_rising(di);
    // Tracked while deselected too, so a clock that is already high when the chip is selected does
    // not count as an edge.
    sk_ = sk;
}

bool Eeprom93C46::data_out() {
    if (!cs_) return true; // high impedance
    switch (state_) {
    case State::shift_out: return dout_;
    case State::wait_start:
        if (!show_status_) return true;
        if (cells_.busy(machine_.clock().now())) {
            // Polls are only counted here, so that a whole wait gives one trace line once the
            // cells are ready.
            ++busy_polls_;
            return false;
        }
        if (busy_polls_) {
            char text[32];
            std::snprintf(text, sizeof text, "busy for %u loads", busy_polls_);
            note(text);
            busy_polls_ = 0;
        }
        return true;
    default: return true;
    }
}

void Eeprom93C46::on_cs_rising() {
    state_ = State::wait_start;
}

void Eeprom93C46::on_cs_falling() {
    // A write needs all 16 data bits to reach wait_deselect. If chip select falls earlier, the
    // command is dropped and nothing is programmed.
    if (state_ == State::wait_deselect && pending_ != Pending::none) start_cycle();
    pending_ = Pending::none;
    state_ = State::deselected;
}

void Eeprom93C46::on_clock_rising(bool di) {
    switch (state_) {
    case State::deselected: break;
    case State::wait_start:
        if (!di || cells_.busy(machine_.clock().now())) break; // leading zero, or busy
        show_status_ = false;
        busy_polls_ = 0;
        shift_ = 0;
        shift_count_ = 0;
        state_ = State::command;
        break;
    case State::command:
        // Bits arrive highest first; the eighth completes the opcode and address.
        shift_ = static_cast<std::uint16_t>(shift_ << 1 | di);
        if (++shift_count_ == command_bits) decode();
        break;
    case State::shift_out:
        if (shift_count_ == data_bits) { // sequential read goes on with the next word
            // Wraps from word 63 to word 0.
            address_ = (address_ + 1) & address_mask;
            shift_ = cells_.read(address_);
            shift_count_ = 0;
        }
        dout_ = (shift_ & 0x8000) != 0;
        shift_ = static_cast<std::uint16_t>(shift_ << 1);
        ++shift_count_;
        break;
    case State::shift_in:
        data_ = static_cast<std::uint16_t>(data_ << 1 | di);
        if (++shift_count_ == data_bits) state_ = State::wait_deselect;
        break;
    case State::wait_deselect: break;
    }
}

void Eeprom93C46::decode() {
    // The shift binds before the mask. For 10000101 the opcode is binary 10, a read, and the
    // address is 5.
    const unsigned opcode = shift_ >> address_bits & 3;
    address_ = shift_ & address_mask;
    shift_count_ = 0;
    data_ = 0;
    switch (opcode) {
    case read:
        shift_ = cells_.read(address_);
        // Stays on the output until the next rising clock, which brings the word's highest bit.
        dout_ = false; // the dummy bit
        state_ = State::shift_out;
        if (machine_.trace().wants("eeprom")) {
            char text[32];
            std::snprintf(text, sizeof text, "READ %u -> 0x%04X", address_, shift_);
            note(text);
        }
        break;
    case write:
        pending_ = Pending::write;
        state_ = State::shift_in;
        break;
    case erase:
        pending_ = Pending::erase;
        state_ = State::wait_deselect;
        break;
    case extended:
        state_ = State::wait_deselect;
        // Looks at the top two of the six address bits: 110000 gives binary 11, EWEN. The lower
        // four are ignored.
        switch (address_ >> (address_bits - 2)) {
        case ewen:
            // Enabling and disabling act at once and leave nothing pending for the fall of chip
            // select.
            write_enabled_ = true;
            note("EWEN");
            break;
        case ewds:
            write_enabled_ = false;
            note("EWDS");
            break;
        case eral: pending_ = Pending::erase_all; break;
        case wral:
            pending_ = Pending::write_all;
            state_ = State::shift_in;
            break;
        }
        break;
    }
}

void Eeprom93C46::start_cycle() {
    char what[40];
    switch (pending_) {
    case Pending::erase: std::snprintf(what, sizeof what, "ERASE %u", address_); break;
    case Pending::write:
        std::snprintf(what, sizeof what, "WRITE %u 0x%04X", address_, data_);
        break;
    case Pending::erase_all: std::snprintf(what, sizeof what, "ERAL"); break;
    case Pending::write_all: std::snprintf(what, sizeof what, "WRAL 0x%04X", data_); break;
    case Pending::none: return;
    }
    // Set before the write-enable test, so a refused command shows its status as well. It starts
    // no busy time of its own.
    show_status_ = true;
    busy_polls_ = 0;
    if (!write_enabled_) {
        note(std::string(what) + " refused: write disabled");
        return;
    }
    note(what);
    const auto now = machine_.clock().now();
    switch (pending_) {
    // An erased word has all its bits set. Single words take tWP and cycles over the whole chip
    // tEC.
    case Pending::erase: cells_.program(address_, 0xFFFF, now, EepromCells::tWP); break;
    case Pending::write: cells_.program(address_, data_, now, EepromCells::tWP); break;
    case Pending::erase_all: cells_.program(std::nullopt, 0xFFFF, now, EepromCells::tEC); break;
    case Pending::write_all: cells_.program(std::nullopt, data_, now, EepromCells::tEC); break;
    case Pending::none: break;
    }
}

void Eeprom93C46::note(std::string_view text) {
    if (machine_.trace().wants("eeprom"))
        machine_.trace().line(machine_.clock().now(), "eeprom", text);
}

} // namespace pc
