/*
 * Scans the possible window positions in upper memory for a card's ID word and tells the two card
 * kinds apart by two bits of a second word. Both detection functions run the same scan with
 * opposite choices and leave the result in their global as well as returning it. The scan reads
 * memory through Peek and stores nothing in it.
 */
#include "setup/hardware/cards.h"

#include "platform/bus/pc.h"
#include "setup/control/state.h"
#include "setup/screen/screen.h"

namespace {

constexpr std::uint16_t VIC_FIRST = 0xC800;
constexpr std::uint16_t VIC_LAST = 0xE000;
constexpr std::uint16_t VIC_STEP = 0x0400; // 16 KB
constexpr std::uint16_t VIC_ID_OFFSET = 0x3E60;
constexpr std::uint16_t VIC_KIND_OFFSET = 0x3E66;
constexpr std::uint16_t VIC_ID = 0x80EE;
constexpr std::uint16_t KIND_GRAPHICS = 0x18; // both clear on the switcher card

// The highest window position that holds the card; the scan does not stop at a match.
std::int16_t ScanWindows(bool graphics) {
    std::int16_t found = DETECT_NOT_FOUND;
    for (std::uint32_t segment = VIC_FIRST; segment <= VIC_LAST; segment += VIC_STEP) {
        const auto seg = static_cast<std::uint16_t>(segment);
        if (Peek(seg, VIC_ID_OFFSET) != VIC_ID) continue;
        const bool is_graphics = (Peek(seg, VIC_KIND_OFFSET) & KIND_GRAPHICS) != 0;
        // The high byte is enough because positions are 0x0400 apart: D000 gives 0xD0 and CC00
        // gives 0xCC, which can't be mistaken for the negative not-found value.
        if (is_graphics == graphics) found = static_cast<std::int16_t>(seg >> 8);
    }
    return found;
}

} // namespace

std::int16_t DetectSwitcher() {
    RotateCursor(1);
    debug_switcher = DETECT_NOT_FOUND;
    debug_switcher = ScanWindows(false);
    return debug_switcher;
}

std::int16_t DetectTablo32() {
    RotateCursor(1);
    debug_tablo32 = DETECT_NOT_FOUND;
    debug_tablo32 = ScanWindows(true);
    return debug_tablo32;
}

std::uint16_t Peek(std::uint16_t add_segment, std::uint16_t add_offset) {
    return pc::peek(add_segment, add_offset);
}

std::uint16_t Poke(std::uint16_t add_segment, std::uint16_t add_offset, std::uint8_t value) {
    // Read before the store, since the store changes the low byte of this very word.
    const std::uint16_t before = pc::peek(add_segment, add_offset);
    pc::pokeb(add_segment, add_offset, value);
    return before;
}
