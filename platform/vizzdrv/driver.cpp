/*
 * Answers the IOCTL requests of the resident graphics driver. `ioctl_write()` follows three far
 * pointers, copies the register images out of machine memory, lets `call()` work on the copies and
 * writes the result back. `call()` matches the whole of AX first and falls back to AH for the two
 * EEPROM functions, which build a port for a single access. The shared blocks live in machine
 * memory rather than in the object, and constructing a `Driver` clears them.
 */
#include "platform/vizzdrv/driver.h"

#include "platform/dos/system.h"
#include "platform/vizzdrv/eeprom_port.h"

#include <algorithm>
#include <memory>

namespace vizzdrv {

namespace {

constexpr std::uint16_t parameter_block_size = 12;
constexpr int dos_invalid_data = -13;
constexpr std::uint8_t status_attached = 0x01;
constexpr unsigned eeprom_words = 64;

enum Function : std::uint16_t {
    element_register = 0x2000,
    board = 0x2003,
    version_query = 0x2004,
    element_memory = 0x2007,
    variable_block = 0x2009,
    card_info = 0x6000,
    display_mode = 0x00FF,
};
// These two are matched against AH alone, because AL carries the word address: AX 0x1005 reads
// word 5.
constexpr std::uint8_t eeprom_read_word = 0x10, eeprom_write_word = 0x11;

std::uint32_t linear(std::uint16_t segment) {
    return std::uint32_t{segment} << 4;
}

} // namespace

// The caller's images, a word at a time as the driver's code moves them.
void Driver::read_image(pc::FarPtr at, void* image, std::size_t size) {
    // Words are split low byte first, as the machine stores them. The size must be even, or the
    // last step would touch a byte past the image.
    auto* bytes = static_cast<std::uint8_t*>(image);
    for (std::size_t i = 0; i < size; i += 2) {
        const std::uint16_t w = machine_.read16((at + static_cast<std::uint16_t>(i)).linear());
        bytes[i] = static_cast<std::uint8_t>(w);
        bytes[i + 1] = static_cast<std::uint8_t>(w >> 8);
    }
}

void Driver::write_image(pc::FarPtr at, const void* image, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(image);
    for (std::size_t i = 0; i < size; i += 2)
        machine_.write16((at + static_cast<std::uint16_t>(i)).linear(),
                         static_cast<std::uint16_t>(bytes[i] | bytes[i + 1] << 8));
}

Driver::Driver(pc::Machine& machine, Board& board, unsigned version)
    : machine_(machine), board_(board), version_(version) {
    lay_out_blocks();
}

void Driver::lay_out_blocks() {
    const BoardDescription& d = board_.description();
    pc::Bus& bus = machine_.bus();
    for (std::uint32_t i = 0; i < card_info_size; ++i)
        bus.write8(linear(card_info_segment) + i, 0);
    // The card information block ends at 0x7029 and this one starts at 0x7030. At the largest size
    // allowed it ends exactly at 0x8000, the top of the memory DOS keeps for drivers.
    const std::uint32_t size = std::min(d.variable_block, max_variable_block);
    for (std::uint32_t i = 0; i < size; ++i)
        bus.write8(linear(variable_block_segment) + i, 0);
    // Both bytes are written after the clearing above, which would wipe them. The status byte lies
    // at 18 for card 0 and at 37 for card 1; a higher index would fall outside the 41-byte block.
    bus.write8(linear(card_info_segment) + card_info_index, d.card_index);
    if (d.attached)
        bus.write8(linear(card_info_segment) + card_info_status + card_info_stride * d.card_index,
                   status_attached);
}

int Driver::ioctl_write(pc::FarPtr data, std::uint16_t size) {
    if (size < parameter_block_size) return dos_invalid_data;
    // Each pointer is stored offset word first, then segment word, so the second word becomes the
    // high half.
    const auto far_at = [&](std::uint16_t at) {
        const pc::FarPtr p = data + at;
        const std::uint32_t low = machine_.read16(p.linear());
        return pc::FarPtr::unpack(low | std::uint32_t{machine_.read16((p + 2).linear())} << 16);
    };
    const pc::FarPtr in_at = far_at(0), out_at = far_at(4), segs_at = far_at(8);

    // Both input images are copied in before the output is written, so a caller may use the same
    // memory for input and output.
    pc::REGS in{};
    pc::SREGS segs{};
    read_image(in_at, &in, sizeof in);
    read_image(segs_at, &segs, sizeof segs);
    const pc::REGS out = call(in, segs);
    write_image(out_at, &out, sizeof out);
    // The count is the same for a larger block and for a request that failed; the caller learns of
    // a failure from the carry in the output image.
    return parameter_block_size;
}

pc::REGS Driver::call(const pc::REGS& in, const pc::SREGS& segs) {
    (void)segs; // no function of this driver takes a buffer address
    const BoardDescription& d = board_.description();
    pc::REGS out = in;
    // The copied carry is cleared so that one left over from the caller does not look like a
    // failure.
    out.x.cflag = 0;
    // BL can be as high as 255 while the array holds 19 elements, so the number is checked before
    // indexing. A valid number whose element is absent still succeeds and reports address 0; only
    // an invalid one sets the carry.
    const auto element = [&]() -> const Element* {
        return is_element(in.h.bl) ? &d.elements[in.h.bl] : nullptr;
    };
    switch (in.x.ax) {
    case element_register:
        if (const Element* e = element()) {
            // Linear 0xC8500 is returned as CX 0x000C and DX 0x8500.
            out.x.cx = static_cast<std::uint16_t>(e->register_window >> 16);
            out.x.dx = static_cast<std::uint16_t>(e->register_window);
        } else {
            out.x.cx = out.x.dx = 0;
            out.x.cflag = 1;
        }
        return out;
    case board:
        out.x.ax = d.board_type;
        out.x.bx = d.board_version;
        return out;
    case version_query: out.x.cx = static_cast<std::uint16_t>(version_); return out;
    case element_memory:
        if (const Element* e = element()) {
            // Here the address becomes segment and offset: 0xCA504 would give BX 0xCA50 and SI 4.
            out.x.bx = static_cast<std::uint16_t>(e->memory_window >> 4);
            out.x.si = static_cast<std::uint16_t>(e->memory_window & 0xF);
        } else {
            out.x.bx = out.x.si = 0;
            out.x.cflag = 1;
        }
        return out;
    case variable_block:
        out.x.bx = d.variable_block;
        out.x.cx = variable_block_segment;
        out.x.si = 0;
        return out;
    case card_info:
        out.x.cx = card_info_segment;
        out.x.si = 0;
        return out;
    case display_mode:
        out.h.al = d.display_al;
        out.x.bx = d.display_width;
        out.x.cx = d.display_height;
        return out;
    default: break;
    }
    switch (in.h.ah) {
    case eeprom_read_word: {
        // The word goes through a local so that BX keeps the caller's value when the read fails.
        std::uint16_t word = 0;
        if (eeprom_read(in.h.al, word))
            out.x.bx = word;
        else
            out.x.cflag = 1;
        return out;
    }
    case eeprom_write_word:
        if (!eeprom_write(in.h.al, in.x.bx)) out.x.cflag = 1;
        return out;
    default: out.x.cflag = 1; return out;
    }
}

bool Driver::eeprom_read(unsigned address, std::uint16_t& word) {
    // Every refusal comes before the port is built, so a failed request leaves the chip alone. A
    // setting of -1 matches no address.
    if (address >= eeprom_words) return false;
    if (static_cast<int>(address) == board_.description().eeprom_read_fails) return false;
    const auto segment = find_switcher(machine_);
    if (!segment) return false;
    EepromPort port(machine_, *segment);
    word = port.read(address);
    return true;
}

bool Driver::eeprom_write(unsigned address, std::uint16_t word) {
    if (address >= eeprom_words) return false;
    if (static_cast<int>(address) == board_.description().eeprom_write_fails) return false;
    const auto segment = find_switcher(machine_);
    if (!segment) return false;
    EepromPort port(machine_, *segment);
    // Unlike a read, a write can also fail in the port itself, and that result reaches the caller
    // as the carry.
    return port.write(address, word);
}

void register_driver() {
    // The board is looked up when DOS creates the driver, not at registration, so a card added to
    // the machine in between is still found. The lambda captures nothing and takes its machine
    // from the system that calls it.
    dos::register_driver(std::string(stub_name), [](dos::System& system, unsigned version) {
        pc::Machine& machine = system.machine();
        return std::make_unique<Driver>(machine, board_of(machine), version);
    });
}

} // namespace vizzdrv
