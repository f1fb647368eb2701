#include "setup/hardware/sniffer.h"

#include "setup/control/state.h"
#include "setup/hardware/cards.h"

#include <cstdint>
#include <initializer_list>

namespace {

constexpr std::uint16_t UPPER_FIRST = 0xC000;
constexpr std::uint16_t ROM_LAST = 0xEC00;
constexpr std::uint16_t EMS_FIRST = 0xE000;
constexpr std::uint16_t BLOCK = 0x0400; // 16 KB in paragraphs
constexpr int BLOCKS = 8;               // C000 to DC00 have an occupancy bit
constexpr std::uint16_t BLOCK_BYTES = 0x4000;
constexpr std::uint16_t VIC_ID = 0x80EE;
constexpr std::uint16_t KIND_GRAPHICS = 0x18;

std::uint16_t BlockSegment(int i) {
    return static_cast<std::uint16_t>(UPPER_FIRST + i * BLOCK);
}
int BlockOf(std::uint16_t seg) {
    return ((seg >> 8) & 0x3C) / 4;
}

// The first free block among `order`, marked taken; 0 when all are taken.
std::uint16_t TakeFirstFree(std::uint8_t& m, std::initializer_list<std::uint16_t> order) {
    for (std::uint16_t seg : order) {
        const int i = BlockOf(seg);
        if (!(m & (1 << i))) {
            m = static_cast<std::uint8_t>(m | 1 << i);
            return seg;
        }
    }
    return 0;
}

bool Free(std::uint8_t m, std::uint8_t bits) {
    return (m & bits) == 0;
}

} // namespace

void sniffer() {
    std::uint8_t m = 0;
    std::uint8_t buf[3];
    std::uint16_t cvm = 0, swi = 0, cfb = 0;
    std::uint8_t s = 0;

    // Pass 1: option ROMs.
    for (std::uint32_t segment = UPPER_FIRST; segment <= ROM_LAST; segment += BLOCK) {
        const auto seg = static_cast<std::uint16_t>(segment);
        for (std::uint16_t boucle = 0; boucle < 3; boucle++)
            buf[boucle] = static_cast<std::uint8_t>(Peek(seg, boucle));
        if (buf[0] != 0x55 || buf[1] != 0xAA) continue;
        if ((buf[2] & 0xE0) == 0) buf[2] = static_cast<std::uint8_t>(buf[2] + 0x20);
        const int size = buf[2] >> 5;
        const int first = BlockOf(seg);
        for (int i = first; i < first + size; i++)
            if (i < BLOCKS) m = static_cast<std::uint8_t>(m | 1 << i);
        if (seg >= EMS_FIRST) ems_page_error = 1;
    }

    // Pass 2: the cards, then anything that answers.
    for (int i = 0; i < BLOCKS; i++) {
        if (m & (1 << i)) continue;
        const std::uint16_t seg = BlockSegment(i);
        if (Peek(seg, 0x3E60) == VIC_ID) {
            if (Peek(seg, 0x3E66) & KIND_GRAPHICS) {
                cvm = seg;
                m = static_cast<std::uint8_t>(m | 1 << i);
            } else {
                swi = seg; // the switcher's window does not take its block
            }
            continue;
        }
        bool taken = false;
        for (std::uint32_t offset = 0; offset < BLOCK_BYTES; offset += 2) {
            const auto off = static_cast<std::uint16_t>(offset);
            std::uint16_t word = Peek(seg, off);
            if (word == 0xFFFF) {
                // Nothing seems to answer: RAM holding 0xFF shows itself when written.
                Poke(seg, off, 0x00);
                word = Peek(seg, off);
                Poke(seg, off, 0xFF);
            }
            if (word != 0xFFFF) taken = true;
        }
        if (taken) m = static_cast<std::uint8_t>(m | 1 << i);
    }

    // Default windows of the cards that were not found.
    if (cvm == 0) cvm = TakeFirstFree(m, {0xC800, 0xCC00, 0xD000});
    if (swi == 0) swi = TakeFirstFree(m, {0xD000, 0xCC00, 0xDC00, 0xD800, 0xD400});

    // Frame buffer: 64 KB at D000, else 32 KB, else 16 KB.
    if (Free(m, 0xF0)) {
        cfb = 0xD000;
        s = 64;
        m |= 0xF0;
    } else if (Free(m, 0xC0) || Free(m, 0x30)) {
        const bool high = Free(m, 0xC0);
        cfb = high ? 0xD800 : 0xD000;
        s = 32;
        m |= high ? 0xC0 : 0x30;
    } else if ((cfb = TakeFirstFree(m, {0xDC00, 0xD800, 0xD400, 0xD000})) != 0) {
        s = 16;
    } else {
        cfb = 0;
        s = 0;
    }

    cvm_vic = cvm;
    cvm_frm = cfb;
    swi_vic = swi;
    frm_size = s;
}
