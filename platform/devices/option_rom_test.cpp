/*
 * Checks through the bus what a program sees of an option ROM and of upper RAM (contents, extent,
 * lost writes, power-on fill), and which ROM placements the constructor refuses.
 */
#include "platform/devices/option_rom.h"

#include "platform/bus/pc.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

TEST(OptionRom, HeaderLengthByteAndZeroSum) {
    Machine machine;
    MachineBinding bind{machine};
    const OptionRom& rom = machine.add<OptionRom>(machine, 0xC000, 0x40);
    // 0x40 units x 512 bytes = 0x8000, so a ROM at 0xC0000 ends at 0xC7FFF.
    EXPECT_EQ(rom.size(), 0x8000u);
    EXPECT_EQ(peek(0xC000, 0), 0xAA55);
    EXPECT_EQ(peekb(0xC000, 2), 0x40);
    unsigned sum = 0;
    for (std::uint32_t a = 0; a < rom.size(); ++a)
        sum += machine.bus().read8(0xC0000 + a);
    EXPECT_EQ(sum & 0xFF, 0u);
    EXPECT_NE(machine.bus().read8(0xC7FFF), 0xFF);
    EXPECT_EQ(machine.bus().read8(0xC8000), 0xFF) << "nothing past the ROM's length";
}

TEST(OptionRom, WritesAreLost) {
    Machine machine;
    MachineBinding bind{machine};
    machine.add<OptionRom>(machine, 0xC800, 0x10);
    pokeb(0xC800, 0, 0x00);
    EXPECT_EQ(peekb(0xC800, 0), 0x55);
}

TEST(OptionRom, MustFitInTheMemoryMap) {
    Machine machine;
    // Segment 0xFF00 starts at 0xFF000; 0x10 units are 0x2000 bytes, which would end at 0x101000,
    // past the 1 MB limit.
    EXPECT_THROW(OptionRom(machine, 0xFF00, 0x10), std::invalid_argument);
    EXPECT_THROW(OptionRom(machine, 0xC000, 0), std::invalid_argument);
}

TEST(UpperRam, PowersUpWithItsFillAndKeepsWhatIsWritten) {
    Machine machine;
    MachineBinding bind{machine};
    machine.add<UpperRam>(machine, 0xE800, 0xFF);
    machine.add<UpperRam>(machine, 0xEC00, 0x00);
    EXPECT_EQ(peek(0xE800, 0x3FFE), 0xFFFF);
    EXPECT_EQ(peek(0xEC00, 0x0000), 0x0000);
    pokeb(0xE800, 0x10, 0x00);
    // Only the low byte of the word was overwritten; the high byte still holds the fill.
    EXPECT_EQ(peek(0xE800, 0x10), 0xFF00);
    machine.reset();
    EXPECT_EQ(peek(0xE800, 0x10), 0xFFFF) << "every boot starts from the power-on fill";
}

} // namespace
} // namespace pc
