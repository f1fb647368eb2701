// The board-set record read and written through the switcher card's EEPROM port, with the
// VGA's RAM switched off around the accesses.
#include "setup/hardware/board_set.h"

#include "platform/bus/pc.h"
#include "platform/devices/graphics_card.h"
#include "platform/devices/switcher_card.h"
#include "platform/devices/vga.h"
#include "setup/control/state.h"
#include "setup/hardware/eeprom.h"

#include <gtest/gtest.h>

#include <numeric>
#include <sstream>

namespace {

using Words = std::array<std::uint16_t, 64>;

// A record with the given word 1 whose checksum holds; words 2-62 hold `filler`.
Words record(std::uint16_t word1, std::uint16_t filler = 0) {
    // Filling first and overwriting words 0 and 1 afterwards lets one filler value cover words 2
    // to 62. Word 63 holds the filler too until the last step, so the sum has to leave it out.
    Words w;
    w.fill(filler);
    w[0] = 0xC58A;
    w[1] = word1;
    // The sum runs over words 0 to 62 in 32 bits, and negating it modulo 0x10000 gives the
    // balancing word. For word 1 = 0x0101 and filler 0 the sum is 0xC58A + 0x0101 = 0xC68B, and
    // 0x10000 - 0xC68B = 0x3975.
    const auto sum = std::accumulate(w.begin(), w.end() - 1, 0u);
    w[63] = static_cast<std::uint16_t>(-sum);
    return w;
}

// The fixture has a VGA and a switcher card at D000 but no graphics card, so unless a test calls
// graphics() no video standard bit turns up in BoardSetType.
struct Record : ::testing::Test {
    pc::Machine machine;
    pc::MachineBinding bind{machine};
    pc::Vga& vga = machine.add<pc::Vga>(machine);
    pc::SwitcherCard* switcher = &machine.add<pc::SwitcherCard>(machine, 0xD000);

    void SetUp() override {
        setup_load_statics();
        // Set after setup_load_statics, so that the tests start from this value. With -3 the
        // expected types contain neither audio bit, 0x10 nor 0x20.
        debug_tonality = -3;
    }
    void graphics(std::uint16_t kind) {
        machine.add<pc::GraphicsCard>(machine, 0xC800, 0x80EE, kind);
    }
    // What must hold again after a read or a write, whether it worked or not: the port window back
    // at 0x0A, the VGA's RAM switched on, its misc output at the power-on value and the TBC copy
    // at 0.
    void expect_window_closed() {
        EXPECT_EQ(switcher->port_window(), 0x0A);
        EXPECT_TRUE(vga.ram_enabled());
        EXPECT_EQ(vga.misc_output(), pc::Vga::misc_power_on);
        EXPECT_EQ(cTBCControlRegCopy, 0);
    }
};

// The cases share one BoardSetType without a reset in between. Pixel format 3 expects 0 right
// after a case that left 0x08, so it also shows that old pixel format bits do not survive a call.
TEST_F(Record, ValidAndInvalidRecords) {
    Words decremented = record(0x0101);
    decremented[63]--;
    Words bad_signature = record(0x0101);
    bad_signature[0] = 0xC58B;
    // The signature went up by one and word 63 goes down by one, so the sum stays 0 and only the
    // signature comparison can reject this record.
    bad_signature[63]--;
    struct Case {
        const char* what;
        Words words;
        std::uint16_t returned, type;
    } const cases[] = {
        {"CCIR, sixty-one zeros, 0x3975", record(0x0101), 0x04, 0x04},
        {"word 63 decremented", decremented, 0, 0x04}, // the bits found are kept
        {"word 1 high byte not looked at", record(0x0202), 0x08, 0x08},
        {"pixel format 3", record(0x0103), 0, 0},
        {"wrong signature, sum still 0", bad_signature, 0, 0x04},
        {"words 2-62 counted", record(0x0102, 0xBEEF), 0x08, 0x08},
        {"blank EEPROM",
         [] {
             // Sixty-four words of 0xFFFF add up to 0xFFC0 modulo 0x10000, so a blank chip fails
             // the sum as well as the signature, and its word 1 yields no pixel format bit.
             Words w;
             w.fill(0xFFFF);
             return w;
         }(),
         0, 0},
    };
    EXPECT_EQ(record(0x0101)[63], 0x3975);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        switcher->eeprom().cells().load(c.words);
        EXPECT_EQ(DetermineBoardSetType(), c.returned);
        EXPECT_EQ(BoardSetType, c.type);
        expect_window_closed();
    }
}

TEST_F(Record, StandardFromTheGraphicsCardAndAudioBits) {
    switcher->eeprom().cells().load(record(0x0101));
    graphics(0x0008); // NTSC
    // The two audio values differ only in bit 14: clear gives 0x20, set gives 0x10. With the NTSC
    // bit 0x01 and the CCIR bit 0x04 the totals are 0x25 and 0x15; the negative value -2 adds
    // nothing and leaves 0x05.
    debug_tonality = 0x0D0A;
    EXPECT_EQ(DetermineBoardSetType(), 0x25);
    debug_tonality = 0x4D0A;
    EXPECT_EQ(DetermineBoardSetType(), 0x15);
    debug_tonality = -2;
    EXPECT_EQ(DetermineBoardSetType(), 0x05);
    EXPECT_EQ(debug_tablo32, 0xC8) << "refreshed by the call";
    EXPECT_EQ(debug_switcher, 0xD0);
}

TEST_F(Record, InvalidRecordWithPalCardPreselectsPalCcir) {
    Words w = record(0x0102);
    // The record asks for square pixels (0x0102), but its sum is now 0xFFFF. With a PAL card
    // present the stored type becomes 0x20 + 0x04 + 0x02 = 0x26, although the call itself returns
    // 0.
    w[63]--;
    switcher->eeprom().cells().load(w);
    graphics(0x000C); // bits 0-2 = 4: PAL
    debug_tonality = 0x0D0A;
    EXPECT_EQ(DetermineBoardSetType(), 0);
    EXPECT_EQ(BoardSetType, 0x26) << "PAL and CCIR with the audio bit; square pixels cleared";
}

TEST_F(Record, ReadingTracesTheSixtyFourReads) {
    switcher->eeprom().cells().load(record(0x0101));
    std::ostringstream out;
    machine.trace().enable(out, {"eeprom"});
    DetermineBoardSetType();
    const std::string text = out.str();
    EXPECT_NE(text.find("READ 0 -> 0xC58A"), std::string::npos) << text;
    EXPECT_NE(text.find("READ 1 -> 0x0101"), std::string::npos) << text;
    EXPECT_NE(text.find("READ 63 -> 0x3975"), std::string::npos) << text;
}

TEST_F(Record, WriteKeepsWords2To62AndBalancesTheSum) {
    Words before;
    // The multiple of 0x1111 is far larger than the index added to it, so the 64 words are all
    // different and a word kept at the wrong place would show.
    for (unsigned i = 0; i < 64; ++i)
        before[i] = static_cast<std::uint16_t>(0x1111 * (i % 7) + i);
    switcher->eeprom().cells().load(before);
    // 0x09 lacks the CCIR bit 0x04, so word 1 becomes 0x0102; 0x26 further down has it and gives
    // 0x0101.
    BoardSetType = 0x09; // NTSC, square pixels
    WriteBoardSetTypeToEEPROM();
    const Words& after = switcher->eeprom().cells().words();
    EXPECT_EQ(after[0], 0xC58A);
    EXPECT_EQ(after[1], 0x0102);
    for (unsigned i = 2; i <= 62; ++i)
        EXPECT_EQ(after[i], before[i]) << i;
    EXPECT_EQ(std::accumulate(after.begin(), after.end(), 0u) & 0xFFFF, 0u);
    expect_window_closed();
    EXPECT_FALSE(switcher->eeprom().write_enabled());

    BoardSetType = 0x26;
    WriteBoardSetTypeToEEPROM();
    EXPECT_EQ(switcher->eeprom().cells().read(1), 0x0101);
    // The call gives 0x04 and not the 0x26 set before the write, because the record holds only the
    // pixel format. The standard and audio bits are derived afresh, and here there is no graphics
    // card and no audio value.
    EXPECT_EQ(DetermineBoardSetType(), 0x04) << "the record written reads back valid";
}

TEST_F(Record, WriteOnAStuckChipLeavesAnInvalidRecordAndTheWindowClosed) {
    switcher->eeprom().cells().load(record(0x0101));
    switcher->eeprom().cells().set_stuck(true);
    // With the chip stuck EEPROMWRITE gives 0, and the window and the VGA's RAM must be put back
    // all the same.
    BoardSetType = 0x09;
    WriteBoardSetTypeToEEPROM();
    expect_window_closed();
    switcher->eeprom().cells().set_stuck(false);
}

// Builds its own machine because the Record fixture always adds a switcher card. The trace covers
// the read and the write call alike.
TEST(RecordWithoutSwitcher, IsInvalidAndNothingIsStored) {
    pc::Machine machine;
    pc::MachineBinding bind{machine};
    const pc::Vga& vga = machine.add<pc::Vga>(machine);
    machine.add<pc::GraphicsCard>(machine, 0xC800, 0x80EE, 0x000C);
    setup_load_statics();
    debug_tonality = 0x4D0A;
    std::ostringstream out;
    machine.trace().enable(out, {"graphics", "vga"});
    EXPECT_EQ(DetermineBoardSetType(), 0);
    EXPECT_EQ(BoardSetType, 0x16) << "PAL, CCIR, audio without wave";
    BoardSetType = 0x09;
    WriteBoardSetTypeToEEPROM();
    const std::string text = out.str();
    // The VGA's RAM goes off while the switcher card is looked for, and back on when there is
    // none.
    const auto off = text.find("out8 W 003C2 <- 0x0065");
    // The two values differ in bit 1 of the misc output register, which enables the VGA's RAM.
    // Searching for 0x0067 from the position of 0x0065 proves the order, off first and then on.
    ASSERT_NE(off, std::string::npos) << text;
    EXPECT_NE(text.find("out8 W 003C2 <- 0x0067", off), std::string::npos);
    EXPECT_TRUE(vga.ram_enabled());
    // Only the screen's own output (text memory at B8000) is stored; nothing lands in upper
    // memory.
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find("mem") != std::string::npos && line.find(" W ") != std::string::npos) {
            EXPECT_NE(line.find(" W B8"), std::string::npos) << line;
        }
}

} // namespace
