/*
 * Turns a board description into bytes that the machine's bus can read and write. `describe()`
 * gathers the power-on bytes by linear address and claims the paragraphs around each window;
 * `read8()` and `write8()` then answer from one sparse map that register and memory windows share.
 * `reset()` replaces that map with the power-on one, so the power-on map has to be filled first.
 * `board_of()` finds the machine's board, or builds the standard one from the graphics card's
 * segment.
 */
#include "platform/vizzdrv/board.h"

#include "platform/devices/graphics_card.h"

#include <algorithm>

namespace vizzdrv {

namespace {

constexpr std::uint32_t first_megabyte = 0x100000;

// The mask works because a paragraph is a power of two. Element 0's registers at 0xC8000 take 111
// bytes and end at 0xC806F, which `round_up()` makes 0xC8070.
std::uint32_t round_down(std::uint32_t a) {
    return a & ~(pc::paragraph - 1);
}
std::uint32_t round_up(std::uint32_t a) {
    return (a + pc::paragraph - 1) & ~(pc::paragraph - 1);
}

} // namespace

bool is_element(unsigned number) {
    return number <= 11 || (number >= 16 && number <= 18);
}

std::uint32_t register_window_size(unsigned element) {
    switch (element) {
    case 0: return 111; // also seen as the RGB module's second view
    case 5: return 24;
    case 6: return 12;
    case 7: return 4;
    case 8: return 128;
    case 9: return 256;
    case 16:
    case 17:
    case 18: return 4;
    default: return is_element(element) ? 8 : 0;
    }
}

std::uint32_t memory_window_size(unsigned element) {
    switch (element) {
    case 0: return 56;
    case 1:
    case 10:
    case 11: return 118;
    case 2:
    case 3: return 20;
    case 4: return 9;
    case 5: return 24;
    case 6: return 37;
    case 7: return 4;
    case 8: return 128;
    case 9: return 256;
    // Elements 16 to 18 have registers but no memory; `standard()` relies on this 0 to leave their
    // memory window absent.
    default: return 0;
    }
}

BoardDescription BoardDescription::standard(std::uint32_t base) {
    BoardDescription d;
    if (base == 0) return d;
    for (unsigned n = 0; n < element_count; ++n) {
        if (!is_element(n) || n == 10 || n == 11) continue;
        // With base 0xC8000, element 5 gets registers at 0xC8500 and memory at 0xCA500. No window
        // is larger than the 0x100 step, so neighbours never overlap.
        d.elements[n].register_window = base + n * 0x100;
        if (memory_window_size(n) != 0) d.elements[n].memory_window = base + 0x2000 + n * 0x100;
    }
    // Element 5 configures the graphics frame buffer: access buffer code 0x61 (8 KB at
    // E0000), format 0x0B (1024 x 1024, 2 bytes a pixel). Element 8's mode byte: mode 1.
    d.elements[5].register_bytes = {{12, 0x61}, {14, 0x0B}};
    d.elements[8].memory_bytes = {{5, 0x41}};
    return d;
}

std::vector<Board::Range> Board::window_ranges(const BoardDescription& description) {
    std::vector<Range> ranges;
    const auto add = [&](std::uint32_t at, std::uint32_t size) {
        // Dropping addresses from the first megabyte up also keeps `at + size` from overflowing. A
        // window that starts below the limit and crosses it is cut off there.
        if (at == 0 || size == 0 || at >= first_megabyte) return;
        ranges.push_back({round_down(at), std::min(round_up(at + size), first_megabyte)});
    };
    for (unsigned n = 0; n < element_count; ++n) {
        const Element& e = description.elements[n];
        add(e.register_window, register_window_size(n));
        add(e.memory_window, memory_window_size(n));
    }
    return ranges;
}

Board::Board(pc::Machine& machine, BoardDescription description) : machine_(machine) {
    describe(std::move(description));
}

void Board::describe(BoardDescription description) {
    // The old claims go first, while their ids are still known; otherwise this board would keep
    // answering at windows it no longer has.
    for (const auto id : claims_)
        machine_.bus().release(id);
    claims_.clear();
    description_ = std::move(description);
    power_on_.clear();
    for (unsigned n = 0; n < element_count; ++n) {
        const Element& e = description_.elements[n];
        // Bytes of an absent window are skipped, since adding their offset to 0 would file them
        // under a low memory address.
        for (const auto& [offset, value] : e.register_bytes)
            if (e.register_window != 0) power_on_[e.register_window + offset] = value;
        for (const auto& [offset, value] : e.memory_bytes)
            if (e.memory_window != 0) power_on_[e.memory_window + offset] = value;
    }
    for (const Range& r : window_ranges(description_))
        claims_.push_back(
            machine_.bus().claim_memory(r.begin, r.end - r.begin, *this, window_priority));
    reset();
}

void Board::reset() {
    bytes_ = power_on_;
}

std::uint8_t Board::byte_at(std::uint32_t address) const {
    const auto it = bytes_.find(address);
    return it == bytes_.end() ? 0 : it->second;
}

std::uint8_t Board::read8(std::uint32_t address) {
    return byte_at(address);
}

void Board::write8(std::uint32_t address, std::uint8_t value) {
    bytes_[address] = value;
}

std::uint8_t Board::register_byte(unsigned element, std::uint16_t offset) const {
    return byte_at(description_.elements.at(element).register_window + offset);
}

std::uint8_t Board::memory_byte(unsigned element, std::uint16_t offset) const {
    return byte_at(description_.elements.at(element).memory_window + offset);
}

Board& board_of(pc::Machine& machine) {
    if (Board* board = machine.find<Board>()) return *board;
    // The card must be in the machine before the first call: without it the board is added with no
    // elements, and later calls return that same board.
    const pc::GraphicsCard* card = machine.find<pc::GraphicsCard>();
    const std::uint32_t base = card ? std::uint32_t{card->segment()} << 4 : 0;
    return machine.add<Board>(machine, BoardDescription::standard(base));
}

} // namespace vizzdrv
