/*
 * Emulates the text-mode side of a VGA: a few port registers and a block of video memory. A
 * Miscellaneous Output write goes from out8 to write_misc, which stores the byte and then claims
 * or releases the memory range on the bus to match the RAM-enable bit. Bus reads and writes need
 * that claim, while cell, set_cell and cursor use the same arrays directly and work either way.
 */
#include "platform/devices/vga.h"

#include <stdexcept>

namespace pc {

Vga::Vga(Machine& machine) : machine_(machine) {
    Bus& bus = machine_.bus();
    // Both CRT controller pairs stay claimed; crtc_port decides at each access which one answers,
    // so a change of bit 0 needs no new claim.
    port_claims_ = {
        bus.claim_ports(misc_output_write, 1, *this), bus.claim_ports(misc_output_read, 1, *this),
        bus.claim_ports(crtc_index_mono, 2, *this), bus.claim_ports(crtc_index_colour, 2, *this)};
    reset();
}

Vga::~Vga() {
    Bus& bus = machine_.bus();
    if (memory_claim_) bus.release(*memory_claim_);
    for (const auto id : port_claims_)
        bus.release(id);
}

void Vga::reset() {
    memory_.fill(0);
    for (int i = 0; i < rows * columns; ++i) {
        memory_[text_base - memory_base + 2 * i] = ' ';
        memory_[text_base - memory_base + 2 * i + 1] = 0x07;
    }
    crtc_.fill(0);
    crtc_[crtc_cursor_start] = 0x0D; // the BIOS's underline cursor for 16-line cells
    crtc_[crtc_cursor_end] = 0x0E;
    crtc_index_ = 0;
    // Goes through write_misc because the memory claim must follow: 0x67 has bit 1 set, so a range
    // released earlier is claimed again, and the constructor gets its first claim here.
    write_misc(misc_power_on);
}

void Vga::write_misc(std::uint8_t value) {
    misc_ = value;
    update_memory_claim();
}

void Vga::update_memory_claim() {
    // Acts only when the bit and the claim disagree, so repeating a value neither claims nor
    // releases twice.
    if (ram_enabled() && !memory_claim_) {
        memory_claim_ =
            machine_.bus().claim_memory(memory_base, memory_size, *this, memory_priority);
    } else if (!ram_enabled() && memory_claim_) {
        machine_.bus().release(*memory_claim_);
        memory_claim_.reset();
    }
}

std::uint8_t Vga::read8(std::uint32_t address) {
    return memory_[address - memory_base];
}

void Vga::write8(std::uint32_t address, std::uint8_t value) {
    memory_[address - memory_base] = value;
}

std::uint16_t Vga::read16(std::uint32_t address) {
    const std::size_t at = address - memory_base;
    return static_cast<std::uint16_t>(memory_[at] | memory_[at + 1] << 8);
}

void Vga::write16(std::uint32_t address, std::uint16_t value) {
    const std::size_t at = address - memory_base;
    memory_[at] = static_cast<std::uint8_t>(value);
    memory_[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// The CRT controller sits at 3Bx or 3Dx as bit 0 of Miscellaneous Output says; the other
// pair does not answer.
bool Vga::crtc_port(std::uint16_t port, bool& data) const {
    const bool colour = (misc_ & misc_io_address_select) != 0;
    const std::uint16_t index = colour ? crtc_index_colour : crtc_index_mono;
    if (port != index && port != index + 1) return false;
    data = port == index + 1;
    return true;
}

std::uint8_t Vga::in8(std::uint16_t port) {
    if (port == misc_output_read) return misc_;
    if (port == input_status_0) return 0x00; // no retrace interrupt pending, switch sense 0
    bool data = false;
    if (!crtc_port(port, data)) return 0xFF;
    if (!data) return crtc_index_;
    // The index keeps 5 bits but the array ends at 0x18, so 0x19 to 0x1F read as 0xFF and writes
    // to them are dropped.
    return crtc_index_ < crtc_.size() ? crtc_[crtc_index_] : 0xFF;
}

void Vga::out8(std::uint16_t port, std::uint8_t value) {
    if (port == misc_output_write) {
        write_misc(value);
        return;
    }
    bool data = false;
    if (!crtc_port(port, data)) return; // 0x3CC is read-only
    if (!data)
        crtc_index_ = value & 0x1F;
    else if (crtc_index_ < crtc_.size())
        crtc_[crtc_index_] = value;
}

Vga::Cell Vga::cell(int row, int column) const {
    if (row < 0 || row >= rows || column < 0 || column >= columns)
        throw std::out_of_range("VGA text cell outside 80 x 25");
    // Row 1, column 2 is cell 82: its character is at 0x18000 + 164 = 0x180A4, bus address B80A4.
    const std::size_t at = text_base - memory_base + 2 * std::size_t(row * columns + column);
    return {memory_[at], memory_[at + 1]};
}

void Vga::set_cell(int row, int column, Cell value) {
    if (row < 0 || row >= rows || column < 0 || column >= columns)
        throw std::out_of_range("VGA text cell outside 80 x 25");
    const std::size_t at = text_base - memory_base + 2 * std::size_t(row * columns + column);
    memory_[at] = value.character;
    memory_[at + 1] = value.attribute;
}

std::optional<Vga::CursorPosition> Vga::cursor() const {
    if (crtc_[crtc_cursor_start] & crtc_cursor_disable) return std::nullopt;
    const int location = crtc_[crtc_cursor_location_high] << 8 | crtc_[crtc_cursor_location_low];
    // High 0x07 with low 0xCF is 1999, row 24 column 79; 2000 and up is off the page.
    if (location >= rows * columns) return std::nullopt;
    return CursorPosition{location / columns, location % columns};
}

} // namespace pc
