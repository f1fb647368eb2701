// The KN-TONALITY audio card: found by its EISA product identifier, its interrupt line and DMA
// channels read from the configuration the EISA configuration utility left in the BIOS.
#pragma once
#include <cstddef>
#include <cstdint>

// The configuration block of one slot function, as the BIOS's INT 15h AH=D8h AL=01h gives it.
struct EisaCfgInfo {
    std::uint8_t ManID0, ManID1, ProdID, ProdRev;
    std::uint16_t IDandSlotInfo;
    std::uint16_t CfgFileRev;
    std::uint8_t Selections[26];
    std::uint8_t FunctionInfo; // TypeStringFollows ... ThisByteDisabled
    char TypeString[80];
    std::uint8_t MemConfig[63];
    std::uint16_t IntEntry; // IntUse bits 0-3, IntTrig bit 5, MoreInt bit 7
    std::uint8_t buf3[12];
    std::uint16_t Dma0Entry; // Dma0Num bits 0-2, Dma0Shared 6, Dma0More 7, Dma0AdrMode 10-11,
    std::uint16_t Dma1Entry; // Dma0Timing 12-13; the same for Dma1
    std::uint8_t buf4[4];
    std::uint8_t PortIOInfo[60];
    std::uint8_t InitData[60];
};
static_assert(sizeof(EisaCfgInfo) == 320);
static_assert(offsetof(EisaCfgInfo, FunctionInfo) == 0x22);
static_assert(offsetof(EisaCfgInfo, IntEntry) == 0xB2);
static_assert(offsetof(EisaCfgInfo, Dma0Entry) == 0xC0);
static_assert(offsetof(EisaCfgInfo, Dma1Entry) == 0xC2);
static_assert(offsetof(EisaCfgInfo, InitData) == 0x104);

// Bits of FunctionInfo and fields of the entries.
inline constexpr std::uint8_t TypeStringFollows = 0x01;
inline constexpr std::uint8_t MemEntryFollows = 0x02;
inline constexpr std::uint8_t IrqEntryFollows = 0x04;
inline constexpr std::uint8_t DmaEntryFollows = 0x08;
inline constexpr std::uint16_t IntUse = 0x000F;
inline constexpr std::uint16_t DmaNum = 0x0007;

// 0 when no slot holds the card; else the slot (1-15), with 0x8000 for the low-cost variant.
std::uint16_t find_eisa_slot();
// The packed word (interrupt line, DMA channels, variant), -3 no card, -2 not configured;
// also in debug_tonality.
std::int16_t DetectTonality();
