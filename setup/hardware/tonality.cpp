/*
 * Scans the EISA slots for the card's product identifier and asks the BIOS for the configuration
 * of functions 0 and 1 of the slot found. The answers land in a far heap block, from which the
 * interrupt line and DMA channels are packed into one word. debug_tonality follows the progress
 * and equals the result at each return.
 */
#include "setup/hardware/tonality.h"

#include "platform/bus/pc.h"
#include "platform/dos/dos.h"
#include "setup/control/state.h"
#include "setup/screen/screen.h"

namespace {

// Letters are packed in 5 bits with A as 1: 0x5898 holds 22, 4 and 24.
constexpr std::uint8_t TONALITY_ID0 = 0x58; // compressed maker code VDX
constexpr std::uint8_t TONALITY_ID1 = 0x98;
constexpr std::uint8_t TONALITY_ID2 = 0x30;
constexpr std::uint8_t TONALITY_LOW_COST = 0x80; // byte 3 of the variant without wave part
constexpr std::uint16_t SLOT_LOW_COST = 0x8000;
// Bit 14 keeps the packed word positive, so it cannot equal one of the negative failure codes.
constexpr std::int16_t PACKED_LOW_COST = 0x4000;
constexpr std::uint32_t CFG_REQUEST = sizeof(EisaCfgInfo) + 2;

std::uint16_t CfgWord(pc::FarPtr block, std::size_t offset) {
    return pc::load16(block + static_cast<std::uint16_t>(offset));
}

} // namespace

std::uint16_t find_eisa_slot() {
    for (std::uint16_t z = 1; z <= 15; z++) {
        const auto port = static_cast<std::uint16_t>(z * 0x1000 + 0xC80);
        if (pc::inportb(port) != TONALITY_ID0) continue;
        if (pc::inportb(static_cast<std::uint16_t>(port + 1)) != TONALITY_ID1) continue;
        if (pc::inportb(static_cast<std::uint16_t>(port + 2)) != TONALITY_ID2) continue;
        const bool low_cost =
            pc::inportb(static_cast<std::uint16_t>(port + 3)) == TONALITY_LOW_COST;
        return static_cast<std::uint16_t>(z | (low_cost ? SLOT_LOW_COST : 0));
    }
    return 0;
}

std::int16_t DetectTonality() {
    RotateCursor(1);
    debug_tonality = DETECT_NOT_FOUND;
    const std::uint16_t eisa_slot = find_eisa_slot();
    // Drops the variant flag: 0x8005 gives slot 5.
    const auto slot = static_cast<std::uint8_t>(eisa_slot);
    const int ton_low_cost = (eisa_slot & SLOT_LOW_COST) ? 1 : 0;
    if (slot == 0) return DETECT_NOT_FOUND;

    // Stays as the result when both functions fail below.
    debug_tonality = DETECT_NOT_CONFIGURED;
    const pc::FarPtr ptrEISA = dos::farmalloc(CFG_REQUEST);
    if (ptrEISA.is_null()) return DETECT_NOT_CONFIGURED;
    RotateCursor(1);

    // A function that gives no interrupt entry or DMA entries leaves the values of the one
    // read before it; none read at all packs as 0.
    std::uint16_t irq = 0, dma0 = 0, dma1 = 0;
    for (std::uint8_t f = 0; f <= 1; f++) {
        pc::REGS regs{};
        pc::SREGS sregs{};
        pc::segread(&sregs);
        regs.h.ah = 0xD8;
        regs.h.al = 0x01;
        regs.h.cl = slot;
        regs.h.ch = f;
        regs.x.si = ptrEISA.offset;
        sregs.ds = ptrEISA.segment;
        pc::int86x(0x15, &regs, &regs, &sregs);
        // A failed function is skipped and leaves the word packed from the one before it.
        if (regs.x.cflag || regs.h.ah != 0) continue;

        const auto info = static_cast<std::uint8_t>(
            pc::load8(ptrEISA + static_cast<std::uint16_t>(offsetof(EisaCfgInfo, FunctionInfo))));
        if (info & IrqEntryFollows)
            irq = CfgWord(ptrEISA, offsetof(EisaCfgInfo, IntEntry)) & IntUse;
        if (info & DmaEntryFollows) {
            dma0 = CfgWord(ptrEISA, offsetof(EisaCfgInfo, Dma0Entry)) & DmaNum;
            dma1 = CfgWord(ptrEISA, offsetof(EisaCfgInfo, Dma1Entry)) & DmaNum;
        }
        debug_tonality =
            static_cast<std::int16_t>((irq & 0xF) | (dma0 & 3) << 8 | (dma1 & 3) << 10 |
                                      (ton_low_cost ? PACKED_LOW_COST : 0));
    }
    RotateCursor(1);
    dos::farfree(ptrEISA);
    return debug_tonality;
}
