/*
 * Checks two display-card models through the simulated PC's own memory and port accesses, as guest
 * software would see them. The fixture puts a card at segment D000 and bit-bangs EEPROM reads
 * through B000:F060, so one call to read_word exercises the bus claim, the port register and the
 * serial chip together. Tests load words straight into the EEPROM cells, open the port through the
 * window byte and compare what comes back. The last test does without the fixture and maps a
 * GraphicsCard at C800 instead.
 */
#include "platform/devices/switcher_card.h"

#include "platform/bus/pc.h"
#include "platform/devices/graphics_card.h"
#include "platform/devices/vga.h"

#include <gtest/gtest.h>

#include <sstream>

namespace pc {
namespace {

constexpr std::uint16_t D000 = 0xD000;

// The machine must be declared first, because both the binding and the card are constructed from
// it.
struct Switcher : ::testing::Test {
    Machine machine;
    MachineBinding bind{machine};
    SwitcherCard& card = machine.add<SwitcherCard>(machine, D000, 0x80EE, 0x0007);

    // One bit-banged READ through the port register, as the card's user would do it.
    std::uint16_t read_word(unsigned address) {
        auto store = [](std::uint16_t v) { poke(0xB000, 0xF060, v); };
        // One clock pulse sets up CS and DI with SK low, raises SK, then lowers it again. The data
        // line is therefore stable before the rising edge.
        auto clock = [&](std::uint16_t control) {
            store(control);
            store(control | SwitcherCard::SK);
            store(control);
        };
        const std::uint16_t cs = SwitcherCard::CS, di = SwitcherCard::DI;
        // Dropping CS before the command and again after the last bit frames each read as a
        // separate transaction, so a read cannot inherit a half-finished one.
        store(0);
        // Nine bits go out, highest first. Address 1 gives 0x181, and address 70 is cut to 6 by
        // the mask before it reaches the chip.
        unsigned command = 0b110u << 6 | (address & 63); // start, READ, address
        for (int bit = 8; bit >= 0; --bit)
            clock(cs | ((command >> bit & 1) ? di : 0));
        std::uint16_t word = 0;
        for (int i = 0; i < 16; ++i) {
            clock(cs);
            // DO is sampled after SK has returned low, and each bit is shifted in from the right,
            // so the first one ends up as bit 15.
            word = static_cast<std::uint16_t>(word << 1 |
                                              ((peek(0xB000, 0xF060) & SwitcherCard::DO) ? 1 : 0));
        }
        store(0);
        return word;
    }
};

TEST_F(Switcher, WindowShowsIdentificationAndKindWords) {
    EXPECT_EQ(peek(D000, 0x3E60), 0x80EE);
    EXPECT_EQ(peek(D000, 0x3E66), 0x0007);
    EXPECT_EQ(peekb(D000, 0x3E61), 0x80);
    EXPECT_EQ(peek(D000, 0x0000), 0xFFFF) << "undecoded registers float high";
    poke(D000, 0x3E60, 0x1234);
    EXPECT_EQ(peek(D000, 0x3E60), 0x80EE) << "the identification is read-only";
    // D400:3E60 lies exactly 0x4000 bytes above the identification word, just past the window.
    EXPECT_EQ(peek(0xD400, 0x3E60), 0xFFFF) << "the window is 16 KB";
}

TEST_F(Switcher, EepromPortAnswersOnlyWhileTheWindowByteHolds85) {
    std::array<std::uint16_t, 64> words{};
    words[1] = 0x0101;
    words[6] = 0x8001;
    card.eeprom().cells().load(words);
    EXPECT_EQ(peekb(D000, 0x3E58), SwitcherCard::port_closed) << "power-on state";
    // Floating data lines read as ones, so DO looks set in all 16 samples.
    EXPECT_EQ(read_word(1), 0xFFFF) << "closed: open bus, the chip is never driven";
    pokeb(D000, 0x3E58, 0x85);
    EXPECT_TRUE(card.port_decoded());
    EXPECT_EQ(read_word(1), 0x0101);
    EXPECT_EQ(read_word(70), 0x8001) << "address 70 is word 6";
    pokeb(D000, 0x3E58, 0x0A);
    EXPECT_FALSE(card.port_decoded());
    EXPECT_EQ(read_word(1), 0xFFFF);
    pokeb(D000, 0x3E58, 0x85);
    // The port is opened first so that 0x84 has to close it; starting from closed would prove
    // nothing.
    pokeb(D000, 0x3E58, 0x84);
    EXPECT_FALSE(card.port_decoded()) << "only 0x85 opens";
}

TEST_F(Switcher, VgaRamOutranksThePortUntilItIsSwitchedOff) {
    static_assert(SwitcherCard::eeprom_port_priority < Vga::memory_priority);
    machine.add<Vga>(machine);
    std::array<std::uint16_t, 64> words{};
    words[2] = 0x2222;
    card.eeprom().cells().load(words);
    pokeb(D000, 0x3E58, 0x85);
    poke(0xB000, 0xF060, SwitcherCard::CS);
    EXPECT_EQ(card.port_register(), 0) << "the store went to the VGA";
    // Bit 1 of the VGA's miscellaneous output register enables its RAM. The register is read at
    // 3CC and written at 3C2, which leaves the other bits unchanged.
    outportb(0x3C2, static_cast<std::uint8_t>(inportb(0x3CC) & ~0x02));
    EXPECT_EQ(read_word(2), 0x2222);
    outportb(0x3C2, static_cast<std::uint8_t>(inportb(0x3CC) | 0x02));
    poke(0xB000, 0xF060, SwitcherCard::CS);
    // read_word finished by storing 0, so a value of 0 here shows that the CS store did not reach
    // the card.
    EXPECT_EQ(card.port_register(), 0);
}

TEST_F(Switcher, PortRegisterLatchesTheStoreAndShowsDoInBit5) {
    pokeb(D000, 0x3E58, 0x85);
    // Masking DO out of 0x1234 leaves 0x1214, which has CS (0x0400) clear. The chip stays
    // deselected, and the load adds 0x0020 back.
    poke(0xB000, 0xF060, 0x1234 & ~SwitcherCard::DO);
    EXPECT_EQ(card.port_register(), 0x1214);
    EXPECT_EQ(peek(0xB000, 0xF060), 0x1214 | SwitcherCard::DO) << "DO floats high while deselected";
}

TEST_F(Switcher, ResetClosesThePortAndDeselectsTheChip) {
    pokeb(D000, 0x3E58, 0x85);
    poke(0xB000, 0xF060, SwitcherCard::CS);
    machine.reset();
    EXPECT_FALSE(card.port_decoded());
    EXPECT_EQ(card.port_register(), 0);
    EXPECT_EQ(peekb(D000, 0x3E58), SwitcherCard::port_closed);
}

TEST_F(Switcher, TraceNamesThePortChanges) {
    std::ostringstream out;
    machine.trace().enable(out, {"switcher"});
    pokeb(D000, 0x3E58, 0x85);
    pokeb(D000, 0x3E58, 0x0A);
    const std::string text = out.str();
    EXPECT_NE(text.find("switcher: EEPROM port decoded"), std::string::npos) << text;
    EXPECT_NE(text.find("switcher: EEPROM port off"), std::string::npos) << text;
    // D000:3E58 is linear address D3E58, the form the trace prints.
    EXPECT_NE(text.find("mem8 W D3E58 <- 0x0085"), std::string::npos) << text;
}

TEST(GraphicsCard, WindowShowsIdentificationAndKindWords) {
    Machine machine;
    MachineBinding bind{machine};
    machine.add<GraphicsCard>(machine, 0xC800, 0x80EE, 0x000C);
    EXPECT_EQ(peek(0xC800, 0x3E60), 0x80EE);
    EXPECT_EQ(peek(0xC800, 0x3E66) & GraphicsCard::standard_mask, GraphicsCard::standard_pal);
    // 0x000C & 0x18 is 0x08: bit 3 is set and bit 4 is clear.
    EXPECT_EQ(peek(0xC800, 0x3E66) & 0x18, 0x08);
    EXPECT_EQ(peek(0xC800, 0x1000), 0xFFFF);
    pokeb(0xC800, 0x3E66, 0);
    EXPECT_EQ(peek(0xC800, 0x3E66), 0x000C);
}

} // namespace
} // namespace pc
