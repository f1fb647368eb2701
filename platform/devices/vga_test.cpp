/*
 * Drives the adapter through ports and far memory as a program would, then compares that with what
 * cell and cursor read directly from it. The fixture gives each test its own machine and binds it,
 * so the free port and memory functions need no machine argument. The tests run from power-on
 * state and memory decoding through the RAM-enable bit and reset to the cursor registers.
 */
#include "platform/devices/vga.h"

#include "platform/bus/machine.h"
#include "platform/bus/pc.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

// A card register that shares the VGA's range at a lower priority, like the switcher's
// EEPROM port at B000:F060.
struct SharedPort final : MemoryDevice {
    std::uint8_t last = 0;
    int writes = 0;
    // A fixed value unlike open bus (0xFF) and the bytes the test writes, so a read shows who
    // answered.
    std::uint8_t read8(std::uint32_t) override { return 0x5A; }
    void write8(std::uint32_t, std::uint8_t value) override {
        last = value;
        ++writes;
    }
};

struct VgaTest : ::testing::Test {
    Machine machine;
    Vga& vga = machine.add<Vga>(machine);
    // Declared last, so it is destroyed first, while the machine it was given still exists.
    MachineBinding bind{machine};
};

TEST_F(VgaTest, PowerOnMiscOutputHasRamEnabledAndColourAddresses) {
    EXPECT_EQ(inportb(0x3CC), 0x67);
    EXPECT_TRUE(vga.ram_enabled());
    EXPECT_EQ(vga.cell(0, 0), (Vga::Cell{' ', 0x07}));
    EXPECT_EQ(vga.cell(24, 79), (Vga::Cell{' ', 0x07}));
}

TEST_F(VgaTest, TextPageCellsAreLittleEndianWordsFromB8000) {
    // Offset 490: the low byte 0xC9 becomes the character, the high byte 0x1E the attribute.
    poke(0xB800, 2 * (80 * 3 + 5), 0x1EC9);
    pokeb(0xB800, 2 * (80 * 24 + 79), 'Z');
    EXPECT_EQ(vga.cell(3, 5), (Vga::Cell{0xC9, 0x1E}));
    EXPECT_EQ(vga.cell(24, 79).character, 'Z');
    EXPECT_EQ(peek(0xB800, 2 * (80 * 3 + 5)), 0x1EC9);
    EXPECT_THROW(vga.cell(25, 0), std::out_of_range);
    EXPECT_THROW(vga.cell(0, 80), std::out_of_range);
}

TEST_F(VgaTest, WholeVideoWindowA0000ToBFFFFIsDecoded) {
    pokeb(0xA000, 0, 0x11);
    // B000:FFFF is linear BFFFF, the last byte of the claimed range.
    pokeb(0xB000, 0xFFFF, 0x22);
    EXPECT_EQ(peekb(0xA000, 0), 0x11);
    EXPECT_EQ(peekb(0xB000, 0xFFFF), 0x22);
    EXPECT_EQ(peekb(0xC000, 0), 0xFF) << "C0000 is not the VGA's";
}

TEST_F(VgaTest, RamOffLosesWritesReadsOpenBusAndKeepsTheImage) {
    poke(0xB800, 0, 0x1741);
    outportb(0x3C2, 0x67 & ~0x02);
    EXPECT_EQ(inportb(0x3CC), 0x65);
    EXPECT_FALSE(vga.ram_enabled());
    EXPECT_EQ(peek(0xB800, 0), 0xFFFF);
    poke(0xB800, 0, 0x4E42);
    EXPECT_EQ(vga.cell(0, 0), (Vga::Cell{0x41, 0x17})) << "the display keeps what was there";
    outportb(0x3C2, 0x67);
    EXPECT_EQ(peek(0xB800, 0), 0x1741) << "the lost write must not appear later";
}

TEST_F(VgaTest, SharedDeviceBelowAnswersOnlyWhileRamIsOff) {
    SharedPort port;
    // B000:F060 is linear BF060; one step below the VGA's priority keeps the port hidden while RAM
    // is on.
    machine.bus().claim_memory(0xBF060, 16, port, Vga::memory_priority - 1);
    pokeb(0xB000, 0xF060, 0x01);
    EXPECT_EQ(port.writes, 0);
    EXPECT_EQ(peekb(0xB000, 0xF060), 0x01);
    outportb(0x3C2, 0x65);
    pokeb(0xB000, 0xF060, 0x80);
    EXPECT_EQ(port.last, 0x80);
    EXPECT_EQ(peekb(0xB000, 0xF060), 0x5A);
    outportb(0x3C2, 0x67);
    // The 0x01 stored before RAM went off is still there, because 0x80 went to the port instead.
    EXPECT_EQ(peekb(0xB000, 0xF060), 0x01);
}

TEST_F(VgaTest, RepeatedWritesOfTheSameBitKeepOneClaim) {
    outportb(0x3C2, 0x67);
    outportb(0x3C2, 0x67);
    outportb(0x3C2, 0x65);
    // Turning RAM off releases one claim, so a duplicate from the repeated 0x67 would show up
    // here.
    EXPECT_EQ(peekb(0xB800, 0), 0xFF) << "a second claim would still answer";
    outportb(0x3C2, 0x65);
    outportb(0x3C2, 0x67);
    pokeb(0xB800, 0, 'q');
    EXPECT_EQ(vga.cell(0, 0).character, 'q');
}

TEST_F(VgaTest, MachineResetRestoresPowerOnState) {
    poke(0xB800, 0, 0x1741);
    outportb(0x3C2, 0x65);
    machine.reset();
    EXPECT_EQ(inportb(0x3CC), 0x67);
    EXPECT_EQ(vga.cell(0, 0), (Vga::Cell{' ', 0x07}));
    // RAM was off before the reset, so this write reaches the cell only if the reset claimed the
    // memory again.
    pokeb(0xB800, 1, 0x1F);
    EXPECT_EQ(vga.cell(0, 0).attribute, 0x1F);
}

TEST_F(VgaTest, CursorLocationFollowsTheCrtControllerOfTheSelectedAddresses) {
    outportb(0x3D4, 0x0E);
    outportb(0x3D5, 0x00);
    outportb(0x3D4, 0x0F);
    outportb(0x3D5, 83); // row 1, column 3
    ASSERT_TRUE(vga.cursor());
    EXPECT_EQ(vga.cursor()->row, 1);
    EXPECT_EQ(vga.cursor()->column, 3);
    EXPECT_EQ(inportb(0x3D5), 83);
    EXPECT_EQ(inportb(0x3B5), 0xFF) << "the mono addresses are not decoded in colour mode";
    outportb(0x3D4, 0x0A);
    // The location still points at row 1, column 3, so only the disable bit can make the cursor
    // vanish.
    outportb(0x3D5, 0x20);
    EXPECT_FALSE(vga.cursor());
}

} // namespace
} // namespace pc
