// The upper-memory survey on each layout that decides where the windows and the frame buffer go.
#include "setup/hardware/sniffer.h"

#include "platform/bus/pc.h"
#include "platform/devices/graphics_card.h"
#include "platform/devices/option_rom.h"
#include "platform/devices/switcher_card.h"
#include "setup/control/state.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The units are the ROM's length in 512-byte steps, so 0x40 is 32 KB. sniffer takes units >> 5
// blocks and at least one: 0x40 gives two, C000 and C400.
struct Rom {
    std::uint16_t segment;
    std::uint8_t units;
};

// One arrangement of upper memory and the five globals sniffer must leave for it. A switcher or
// graphics segment of 0 means the card is not installed, so the row checks the default window
// instead.
struct Layout {
    const char* what;
    std::vector<Rom> roms;
    // Segments of blocks filled with 0x00 and with 0xFF. The first kind shows on reading; the
    // second reads like an empty bus and shows only after a write.
    std::vector<std::uint16_t> ram, ram_ff;
    std::uint16_t switcher = 0, graphics = 0;
    // Expected.
    std::uint16_t cvm_vic, swi_vic, cvm_frm, frm_size, ems_page_error;
};

// A switcher that is found leaves its block free for the frame buffer, but the default window of
// one that is not found takes its block. So D000 can hold a 64 KB buffer with the switcher there,
// while the row with only the VGA BIOS gives D000 to the switcher window and leaves 32 KB at D800.
const Layout layouts[] = {
    {"VGA BIOS only", {{0xC000, 0x40}}, {}, {}, 0, 0, 0xC800, 0xD000, 0xD800, 32, 0},
    {"cards found, VGA BIOS",
     {{0xC000, 0x40}},
     {},
     {},
     0xD000,
     0xC800,
     0xC800,
     0xD000,
     0xD000,
     64,
     0},
    {"empty upper memory", {}, {}, {}, 0, 0, 0xC800, 0xD000, 0xD800, 32, 0},
    {"8 KB ROM at C800 takes block 2 only",
     {{0xC000, 0x40}, {0xC800, 0x10}},
     {},
     {},
     0xD000,
     0xCC00,
     0xCC00,
     0xD000,
     0xD000,
     64,
     0},
    {"ROM at D800 of 0xFF units takes D800 and DC00",
     {{0xC000, 0x40}, {0xD800, 0xFF}},
     {},
     {},
     0,
     0,
     0xC800,
     0xD000,
     0xD400,
     16,
     0},
    {"24 KB ROM counts one block, the rest is probed",
     {{0xC000, 0x40}, {0xC800, 0x30}},
     {},
     {},
     0xD000,
     0,
     0xD000,
     0xD000,
     0xD800,
     32,
     0},
    {"ROM at E000: EMS error, no occupancy bit",
     {{0xC000, 0x40}, {0xE000, 0x20}},
     {},
     {},
     0xD000,
     0xC800,
     0xC800,
     0xD000,
     0xD000,
     64,
     1},
    {"RAM of 0xFF at D400 is found by the probe",
     {{0xC000, 0x40}},
     {},
     {0xD400},
     0xD000,
     0xC800,
     0xC800,
     0xD000,
     0xD800,
     32,
     0},
    {"32 KB at D000 when D800 is taken",
     {{0xC000, 0x40}},
     {0xD800},
     {},
     0xDC00,
     0xC800,
     0xC800,
     0xDC00,
     0xD000,
     32,
     0},
    {"16 KB at DC00",
     {{0xC000, 0x40}},
     {0xD400, 0xD800},
     {},
     0xD000,
     0xC800,
     0xC800,
     0xD000,
     0xDC00,
     16,
     0},
    {"16 KB at D000 when only it is left",
     {{0xC000, 0x40}},
     {0xD400, 0xD800, 0xDC00},
     {},
     0xCC00,
     0xC800,
     0xC800,
     0xCC00,
     0xD000,
     16,
     0},
    {"graphics card at D000: a VIC in the way",
     {{0xC000, 0x40}},
     {},
     {},
     0xC800,
     0xD000,
     0xD000,
     0xC800,
     0xD800,
     32,
     0},
    {"all of C800 to DC00 taken",
     {{0xC000, 0x40}},
     {0xC800, 0xCC00, 0xD000, 0xD400, 0xD800, 0xDC00},
     {},
     0,
     0,
     0,
     0,
     0,
     0,
     0},
};

TEST(Sniffer, Layouts) {
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        pc::Machine machine;
        pc::MachineBinding bind(machine);
        // Needed for each row: sniffer sets ems_page_error but does not clear it, so the 1 from
        // the E000 row would otherwise fail the rows after it.
        setup_load_statics();
        for (const Rom& r : l.roms)
            machine.add<pc::OptionRom>(machine, r.segment, r.units);
        for (auto s : l.ram)
            machine.add<pc::UpperRam>(machine, s, 0x00);
        for (auto s : l.ram_ff)
            machine.add<pc::UpperRam>(machine, s, 0xFF);
        if (l.switcher) machine.add<pc::SwitcherCard>(machine, l.switcher);
        if (l.graphics) machine.add<pc::GraphicsCard>(machine, l.graphics);
        sniffer();
        EXPECT_EQ(cvm_vic, l.cvm_vic);
        EXPECT_EQ(swi_vic, l.swi_vic);
        EXPECT_EQ(cvm_frm, l.cvm_frm);
        EXPECT_EQ(frm_size, l.frm_size);
        EXPECT_EQ(ems_page_error, l.ems_page_error);
    }
}

// The probe writes 0x00 and then 0xFF at each even offset that reads 0xFFFF, and goes on to the
// end of the block after the first hit, so the whole block is compared.
TEST(Sniffer, ProbeLeavesRamOfAllOnesAsItWas) {
    pc::Machine machine;
    pc::MachineBinding bind(machine);
    setup_load_statics();
    auto& block = machine.add<pc::UpperRam>(machine, 0xD400, 0xFF);
    sniffer();
    for (std::uint32_t a = 0; a < pc::UpperRam::block_size; ++a)
        ASSERT_EQ(block.ram().read8(block.ram().base() + a), 0xFF) << a;
}

TEST(Sniffer, WritesOnlyTheProbeBytesOfBlocksThatReadAllOnes) {
    pc::Machine machine;
    pc::MachineBinding bind(machine);
    setup_load_statics();
    machine.add<pc::SwitcherCard>(machine, 0xD000);
    machine.add<pc::GraphicsCard>(machine, 0xC800);
    std::ostringstream out;
    // The trace covers the two cards only; probe writes to the empty blocks are expected and do
    // not show here.
    machine.trace().enable(out, {"switcher", "graphics"});
    sniffer();
    EXPECT_EQ(out.str().find(" W "), std::string::npos)
        << "cards found by identification are not probed";
}

} // namespace
