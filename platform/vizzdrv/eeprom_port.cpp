/*
 * Finds the switcher card and drives its serial EEPROM bit by bit through one memory-mapped word.
 * Constructing an EepromPort opens access to that word and destroying it closes it, so transfers
 * belong within the object's lifetime. Both read and write send a command frame made of clock_bit
 * pulses; read then clocks a word out, while write clocks one in and polls for completion.
 */
#include "platform/vizzdrv/eeprom_port.h"

namespace vizzdrv {

namespace {

constexpr std::uint16_t misc_output_read = 0x3CC, misc_output_write = 0x3C2;
constexpr std::uint8_t misc_ram_enable = 0x02;
constexpr std::uint32_t eeprom_port = 0xBF060;
constexpr std::uint16_t port_window_offset = 0x3E58;
constexpr std::uint8_t port_open = 0x85, port_closed = 0x0A;
constexpr std::uint16_t id_offset = 0x3E60, kind_offset = 0x3E66;
constexpr std::uint16_t card_id = 0x80EE, kind_graphics_bits = 0x18;

constexpr std::uint16_t CS = 0x0400, SK = 0x0080, DI = 0x0040, DO = 0x0020;

// Opcodes after the start bit, with the address field of the two-bit 00 commands.
constexpr unsigned op_read = 0b10, op_write = 0b01, op_misc = 0b00;
constexpr unsigned misc_ewen = 0b110000, misc_ewds = 0b000000;

// 65 535 polls of a 375 ns memory cycle: about 25 ms, more than twice the chip's longest
// programming cycle.
constexpr unsigned ready_polls = 65535;

} // namespace

std::optional<std::uint16_t> find_switcher(pc::Machine& machine) {
    std::optional<std::uint16_t> found;
    // Seven windows are tried, 16 KB apart; segment C800 gives base 0xC8000, so its identification
    // word is read at 0xCBE60.
    for (std::uint32_t segment = 0xC800; segment <= 0xE000; segment += 0x400) {
        const std::uint32_t base = segment << 4;
        if (machine.read16(base + id_offset) == card_id &&
            (machine.read16(base + kind_offset) & kind_graphics_bits) == 0)
            found = static_cast<std::uint16_t>(segment);
    }
    return found;
}

EepromPort::EepromPort(pc::Machine& machine, std::uint16_t switcher_segment)
    : machine_(machine), window_(std::uint32_t{switcher_segment} << 4) {
    // Saved before the bit is cleared, because the destructor restores it: 0x67 becomes 0x65 here.
    misc_output_ = machine_.in8(misc_output_read);
    machine_.out8(misc_output_write, static_cast<std::uint8_t>(misc_output_ & ~misc_ram_enable));
    machine_.write8(window_ + port_window_offset, port_open);
}

EepromPort::~EepromPort() {
    store(0);
    machine_.write8(window_ + port_window_offset, port_closed);
    // Read afresh so that changes to the other bits since opening survive.
    const std::uint8_t now = machine_.in8(misc_output_read);
    machine_.out8(misc_output_write, static_cast<std::uint8_t>((now & ~misc_ram_enable) |
                                                               (misc_output_ & misc_ram_enable)));
}

void EepromPort::store(std::uint16_t lines) {
    machine_.write16(eeprom_port, lines);
}

bool EepromPort::data_out() {
    return (machine_.read16(eeprom_port) & DO) != 0;
}

void EepromPort::clock_bit(bool bit) {
    // DI is set while SK is low because the chip samples it on the rising edge; a one stores
    // 0x0440, 0x04C0, 0x0440.
    const std::uint16_t lines = CS | (bit ? DI : 0);
    store(lines);
    store(lines | SK);
    store(lines);
}

void EepromPort::deselect() {
    store(0);
}

void EepromPort::command(unsigned opcode, unsigned address) {
    // Dropping CS ends the previous command, so the next one bit counts as a start bit. Reading
    // word 5 sends 1 10 000101.
    deselect();
    store(CS);
    clock_bit(true); // start bit
    clock_bit((opcode & 2) != 0);
    clock_bit((opcode & 1) != 0);
    for (int bit = 5; bit >= 0; --bit)
        clock_bit(((address >> bit) & 1) != 0);
}

bool EepromPort::wait_ready() {
    // After a write's last data bit this fall of CS starts programming; with CS high again, DO
    // stays low until the chip is done.
    deselect();
    store(CS);
    bool ready = false;
    for (unsigned i = 0; i < ready_polls && !ready; ++i)
        ready = data_out();
    deselect();
    return ready;
}

std::uint16_t EepromPort::read(unsigned address) {
    command(op_read, address & 63);
    std::uint16_t word = 0;
    for (int i = 0; i < 16; ++i) {
        clock_bit(false);
        word = static_cast<std::uint16_t>(word << 1 | (data_out() ? 1 : 0));
    }
    deselect();
    return word;
}

bool EepromPort::write(unsigned address, std::uint16_t value) {
    // The chip ignores writes until this enable command has been given.
    command(op_misc, misc_ewen);
    deselect();
    command(op_write, address & 63);
    for (int bit = 15; bit >= 0; --bit)
        clock_bit(((value >> bit) & 1) != 0);
    if (!wait_ready()) return false;
    command(op_misc, misc_ewds);
    deselect();
    return true;
}

} // namespace vizzdrv
