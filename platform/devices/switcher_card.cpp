/*
 * Answers the bus at two places: the card's register window, and a 16-bit port whose bits drive
 * the EEPROM's pins. Storing 0x85 in the window's port byte claims the port's addresses and any
 * other value releases them, so the window comes first. Port stores latch a word in control_ and
 * pass its pins on; loads merge that word with the EEPROM's live output. Closing the port leaves
 * the latch as it was; reset clears it.
 */
#include "platform/devices/switcher_card.h"

#include <cstdio>

namespace pc {

namespace {
// A register that is not decoded: the bus floats high.
constexpr std::uint8_t undriven = 0xFF;

// Low byte at the lower address: 0x80EE reads as 0xEE at 0x3E60 and 0x80 at 0x3E61.
std::uint8_t byte_of(std::uint16_t word, std::uint32_t offset, std::uint32_t word_offset) {
    return static_cast<std::uint8_t>(offset == word_offset ? word : word >> 8);
}
} // namespace

SwitcherCard::SwitcherCard(Machine& machine, std::uint16_t segment, std::uint16_t id,
                           std::uint16_t kind)
    : machine_(machine), segment_(segment), base_(std::uint32_t{segment} << 4), id_(id),
      kind_(kind), eeprom_(machine) {
    machine_.bus().claim_memory(base_, window_size, *this);
    eeprom_.power_on();
}

void SwitcherCard::reset() {
    // The reset line clears the card's registers; the EEPROM keeps its power and contents.
    set_port_window(port_closed);
    store_control(0);
}

void SwitcherCard::set_port_window(std::uint8_t value) {
    port_window_ = value;
    const bool open = value == port_open;
    // Repeating the current state must stop here: a second claim would overwrite the only id held,
    // and a second close would release an empty optional.
    if (open == port_claim_.has_value()) return;
    if (open)
        port_claim_ =
            machine_.bus().claim_memory(eeprom_port, paragraph, *this, eeprom_port_priority);
    else {
        machine_.bus().release(*port_claim_);
        port_claim_.reset();
    }
    if (machine_.trace().wants("switcher"))
        machine_.trace().line(machine_.clock().now(), "switcher",
                              open ? "EEPROM port decoded" : "EEPROM port off");
}

void SwitcherCard::store_control(std::uint16_t value) {
    control_ = value;
    eeprom_.set_pins(value & CS, value & SK, value & DI);
}

std::uint16_t SwitcherCard::load_control() {
    // The stored DO bit is replaced in the result only, so port_register() still gives the word as
    // written.
    return static_cast<std::uint16_t>((control_ & ~DO) | (eeprom_.data_out() ? DO : 0));
}

std::uint8_t SwitcherCard::read8(std::uint32_t address) {
    if (in_window(address)) {
        const std::uint32_t offset = address - base_;
        if (offset == port_window_offset) return port_window_;
        if (offset == id_offset || offset == id_offset + 1u) return byte_of(id_, offset, id_offset);
        if (offset == kind_offset || offset == kind_offset + 1u)
            return byte_of(kind_, offset, kind_offset);
        return undriven;
    }
    if (address == eeprom_port) return static_cast<std::uint8_t>(load_control());
    // DO lies in the low byte, so the high byte comes from the latch alone.
    if (address == eeprom_port + 1) return static_cast<std::uint8_t>(control_ >> 8);
    return undriven;
}

void SwitcherCard::write8(std::uint32_t address, std::uint8_t value) {
    if (in_window(address)) {
        if (address - base_ == port_window_offset) set_port_window(value);
        return;
    }
    // A byte store keeps the latch's other half: CS is in the high byte, SK and DI in the low one.
    if (address == eeprom_port)
        store_control(static_cast<std::uint16_t>((control_ & 0xFF00) | value));
    if (address == eeprom_port + 1)
        store_control(static_cast<std::uint16_t>((control_ & 0x00FF) | value << 8));
}

std::uint16_t SwitcherCard::read16(std::uint32_t address) {
    // The port register is one 16-bit register: a word load samples DO once.
    if (address == eeprom_port) return load_control();
    return MemoryDevice::read16(address);
}

void SwitcherCard::write16(std::uint32_t address, std::uint16_t value) {
    // A word store moves CS, SK and DI in one step, with no half-updated state shown to the
    // EEPROM.
    if (address == eeprom_port) return store_control(value);
    MemoryDevice::write16(address, value);
}

} // namespace pc
