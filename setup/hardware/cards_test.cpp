/*
 * Checks the window scan and the Peek and Poke primitives against modelled cards and plain upper
 * RAM. The scan is run over a table of card layouts, each on a machine of its own, while the other
 * tests use the fixture's machine. Bus traces and neighbouring words show what was touched besides
 * the expected result.
 */
#include "setup/hardware/cards.h"

#include "platform/bus/pc.h"
#include "platform/devices/graphics_card.h"
#include "platform/devices/option_rom.h"
#include "platform/devices/switcher_card.h"
#include "setup/control/state.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Window {
    std::uint16_t segment, id, kind;
};

struct Detect : ::testing::Test {
    pc::Machine machine;
    pc::MachineBinding bind{machine};
    void SetUp() override { setup_load_statics(); }
    void add(const Window& w) {
        // The same two bits that the scan tests choose the device class, so the modelled card
        // always agrees with its kind word.
        if (w.kind & 0x18)
            machine.add<pc::GraphicsCard>(machine, w.segment, w.id, w.kind);
        else
            machine.add<pc::SwitcherCard>(machine, w.segment, w.id, w.kind);
    }
};

TEST_F(Detect, ScansC800ToE000AndKeepsTheHighestMatch) {
    struct Case {
        std::vector<Window> windows;
        std::int16_t switcher, tablo32;
    } const cases[] = {
        {{}, -3, -3},                                                       // 0: nothing
        {{{0xD000, 0x80EE, 0x0007}, {0xC800, 0x80EE, 0x000C}}, 0xD0, 0xC8}, // 1
        {{{0xD000, 0x80EE, 0x0008}}, -3, 0xD0},                             // 2: kind 8 is graphics
        {{{0xCC00, 0x80EE, 0x0007}, {0xD800, 0x80EE, 0x0007}}, 0xD8, -3},   // 3: highest wins
        {{{0xD000, 0xEE80, 0x0007}}, -3, -3},                               // 4: bytes swapped
        {{{0xC000, 0x80EE, 0x0007}, {0xC400, 0x80EE, 0x0008}}, -3, -3},     // 5: never looked at
        {{{0xE000, 0x80EE, 0x0007}, {0xDC00, 0x80EE, 0x0010}}, 0xE0, 0xDC}, // 6: E000 is
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // A new machine for each case keeps the cards of earlier cases out of the scan. Its
        // binding comes after the fixture's own and lasts until the end of the loop body.
        pc::Machine fresh;
        pc::MachineBinding here(fresh);
        for (const Window& w : cases[i].windows) {
            if (w.kind & 0x18)
                fresh.add<pc::GraphicsCard>(fresh, w.segment, w.id, w.kind);
            else
                fresh.add<pc::SwitcherCard>(fresh, w.segment, w.id, w.kind);
        }
        // -1 is neither the not-found value -3 nor the high byte of a window, so the checks on the
        // globals fail if a detection returns its result without storing it.
        debug_switcher = debug_tablo32 = -1;
        EXPECT_EQ(DetectSwitcher(), cases[i].switcher);
        EXPECT_EQ(debug_switcher, cases[i].switcher);
        EXPECT_EQ(DetectTablo32(), cases[i].tablo32);
        EXPECT_EQ(debug_tablo32, cases[i].tablo32);
    }
}

TEST_F(Detect, DetectionOnlyLoads) {
    add({0xD000, 0x80EE, 0x0007});
    std::ostringstream out;
    machine.trace().enable(out, {"switcher"});
    DetectSwitcher();
    DetectTablo32();
    EXPECT_EQ(out.str().find(" W "), std::string::npos) << out.str();
    // D3E60 is the linear address of D000:3E60, that is 0xD0000 + 0x3E60. Finding this read shows
    // that the trace was recording, so the missing writes above mean something.
    EXPECT_NE(out.str().find("mem16 R D3E60 -> 0x80EE"), std::string::npos) << out.str();
}

// Words are little-endian: 0x12FF puts FF at offset 0x10 and 12 at 0x11. Storing 0 at 0x10
// therefore leaves 0x1200, and the words at 0x0E and 0x12 must not change.
TEST_F(Detect, PokeStoresOneByteAndGivesTheWordBefore) {
    machine.add<pc::UpperRam>(machine, 0xD000, 0x00);
    pc::poke(0xD000, 0x10, 0x12FF);
    pc::poke(0xD000, 0x12, 0xABCD);
    EXPECT_EQ(Poke(0xD000, 0x10, 0x00), 0x12FF);
    EXPECT_EQ(Peek(0xD000, 0x10), 0x1200);
    EXPECT_EQ(Peek(0xD000, 0x12), 0xABCD);
    EXPECT_EQ(Peek(0xD000, 0x0E), 0x0000);
}

} // namespace
