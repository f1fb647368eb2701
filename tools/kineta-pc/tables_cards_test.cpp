// [memory], [switcher], [graphics] and [audio]: what they build, what they refuse and where,
// and the switcher card's EEPROM kept in nvram/.
#include "tools/kineta-pc/machine_file.h"

#include "platform/bus/machine.h"
#include "platform/devices/eisa.h"
#include "platform/devices/graphics_card.h"
#include "platform/devices/option_rom.h"
#include "platform/devices/switcher_card.h"

#include "tools/kineta-pc/table_test.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace launcher {
namespace {

namespace fs = std::filesystem;

// Builds TOML text for a 64-entry array in which entry 0 is `first` and every other entry equals
// its own index, so a test can tell which cell it read: entry 63 is 63. `first` is wider than 16
// bits on purpose, since one case passes 0x10000 to get a value just past the limit.
std::string sixty_four(unsigned first) {
    std::string list = "[";
    for (int i = 0; i < 64; ++i)
        list += (i ? ", " : "") + std::to_string(i == 0 ? first : i);
    return list + "]";
}

// Adds the EEPROM file's path to the shared fixture. nvram() only composes the path under the
// test's folder and creates nothing, so the tests can use its absence as evidence.
struct Tables : testing::TableTest {
    fs::path nvram() const { return folder / "nvram" / "switcher-eeprom.bin"; }
};

// Each read below goes through the bus, so it checks both that a device was built and that it
// answers at the address its segment gives: segment times 16, plus the offset.
TEST_F(Tables, BuildsTheDevicesTheFileNames) {
    build(
        "[memory]\nroms = [ { segment = 0xC000, size = 0x40 } ]\nram = [0xE800]\nram_ff = "
        "[0xEC00]\n"
        "[switcher]\nsegment = 0xD000\n"
        "[graphics]\nsegment = 0xC800\nkind = 0x0008\n"
        "[audio]\nslot = 3\nfunctions = [ { irq = 10, dma0 = 1, dma1 = 3 }, { error = 0x83 } ]\n");
    ASSERT_NE(machine.find<pc::SwitcherCard>(), nullptr);
    // Segment 0xD000 starts the 16 KB window at 0xD0000, so this is offset 0x3E60, near the
    // window's end.
    EXPECT_EQ(machine.bus().read16(0xD3E60), 0x80EE);
    // The [switcher] table above gives no kind, so 7 is the default. The graphics card shows its
    // own kind, 8, at the same offset 0x3E66 of its window.
    EXPECT_EQ(machine.bus().read16(0xD3E66), 0x0007);
    EXPECT_EQ(machine.bus().read16(0xCBE66), 0x0008);
    // An option ROM starts with the bytes 0x55, 0xAA, which read as a little-endian word give
    // 0xAA55. Size 0x40 counts 512-byte units, so the ROM covers 0xC0000-0xC7FFF and ends just
    // below the graphics card at 0xC8000.
    EXPECT_EQ(machine.bus().read16(0xC0000), 0xAA55);
    EXPECT_EQ(machine.bus().read8(0xEC000), 0xFF);
    EXPECT_EQ(machine.bus().read8(0xE8000), 0x00);
    // The ports of an EISA slot start at slot times 0x1000, and its product identifier lies at
    // offsets 0xC80-0xC83. For slot 3 this is the identifier's fourth byte.
    EXPECT_EQ(machine.bus().in8(0x3C83), 0x81) << "the default identifier";
    EXPECT_EQ(machine.find<pc::SwitcherCard>()->eeprom().cells().read(17), 0xFFFF) << "blank";
    EXPECT_FALSE(fs::exists(folder / "nvram")) << "nothing written while building";
}

// Lines and columns count from 1. A bad value is reported where the value starts (after "segment =
// " that is column 11), an unknown key at the key, and a missing key at its table. When two
// devices collide, the error falls on the one claimed later: a ROM of 0x40 units at 0xC000 reaches
// 0xC7FFF, so graphics at 0xC400 is refused at its own segment. Size 0xFF at 0xE800 would end at
// 0x107E00, well beyond 0xF0000.
TEST_F(Tables, RefusalsNameLineAndColumn) {
    struct Case {
        // `expected` is compared whole, wording included, so changing a message in the readers
        // means changing it here as well.
        std::string text, expected;
    } const cases[] = {
        {"[switcher]\nsegment = 0xD000\ncolour = 1\n", "3:1: unknown key 'colour' in [switcher]"},
        {"[switcher]\nsegment = \"D000\"\n",
         "2:11: [switcher] segment: must be an integer, not a string"},
        {"[graphics]\nsegment = 0xF000\n",
         "2:11: [graphics] segment: must be from 49152 to 60416 (0xEC00), not 61440"},
        {"[graphics]\nsegment = 0xC900\n", "2:11: [graphics] segment: must be on a 16 KB step "
                                           "(0xC000, 0xC400, ... 0xEC00), not 0xC900"},
        {"[memory]\nram = [0xD000, 0xB000]\n",
         "2:16: [memory] ram[1]: must be from 49152 to 60416 (0xEC00), not 45056"},
        {"[memory]\nroms = [ { segment = 0xC800 } ]\n",
         "2:10: [memory.roms[0]] size: missing: the ROM's header byte 2 (512-byte units)"},
        {"[memory]\nroms = [ { segment = 0xE800, size = 0xFF } ]\n",
         "2:37: [memory.roms[0]] size: the ROM would reach past 0xF0000, where the system BIOS "
         "lies"},
        {"[memory]\nram = [0xD000]\n[switcher]\nsegment = 0xD000\n",
         "4:11: [switcher] segment: D0000-D3FFF is already claimed by another device (ram)"},
        {"[memory]\nroms = [ { segment = 0xC000, size = 0x40 } ]\n[graphics]\nsegment = 0xC400\n",
         "4:11: [graphics] segment: C4000-C7FFF is already claimed by another device (rom)"},
        {"[memory]\nram = [0xD000]\nram_ff = [0xD000]\n",
         "3:11: [memory] ram_ff[0]: D0000-D3FFF is already claimed by another device (ram)"},
        {"[switcher]\nsegment = 0xD000\neeprom = \"empty\"\n",
         "3:10: [switcher] eeprom: must be \"blank\" or an array of 64 words, not \"empty\""},
        {"[switcher]\nsegment = 0xD000\neeprom = [1, 2, 3]\n",
         "3:10: [switcher] eeprom: must hold 64 words, not 3"},
        {"[switcher]\nsegment = 0xD000\neeprom = " + sixty_four(0x10000) + "\n",
         "3:11: [switcher] eeprom[0]: must be from 0 to 65535 (0xFFFF), not 65536"},
        {"[switcher]\nsegment = 0xD000\neeprom_stuck = 1\n",
         "3:16: [switcher] eeprom_stuck: must be true or false, not an integer"},
        {"[switcher]\nkind = 7\n",
         "1:1: [switcher] segment: missing: the segment of the card's 16 KB window"},
        {"[audio]\nslot = 16\n", "2:8: [audio] slot: must be from 1 to 15, not 16"},
        {"[audio]\nslot = 3\nid = [0x58, 0x98]\n",
         "3:6: [audio] id: must hold the 4 bytes of the slot's product identifier, not 2"},
        {"[audio]\nslot = 3\nfunctions = [ { error = 0x83, irq = 5 } ]\n",
         "3:25: [audio.functions[0]] error: a function that fails gives no irq or DMA channels"},
        {"[audio]\nslot = 3\nfunctions = [ { dma0 = 8 } ]\n",
         "3:24: [audio.functions[0]] dma0: must be from 0 to 7, not 8"},
    };
    for (const Case& c : cases) {
        // All cases share one expectation, so the trace is what shows which table text failed.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(refusal(c.text), c.expected);
    }
    // A refused table must not leave an nvram folder behind. One check after the loop covers the
    // whole list.
    EXPECT_FALSE(fs::exists(folder / "nvram"));
}

// Follows the EEPROM through one life: filled from the file, changed, reported, saved, then built
// again from the same text in a second machine.
TEST_F(Tables, EepromComesFromTheFileUntilNvramHoldsIt) {
    // The two bytes of 0xC58A differ, which lets the byte order be checked in the saved file.
    const std::string text = "[switcher]\nsegment = 0xD000\neeprom = " + sixty_four(0xC58A) + "\n";
    {
        MachineContext context = build(text);
        auto& cells = machine.find<pc::SwitcherCard>()->eeprom().cells();
        EXPECT_EQ(cells.read(0), 0xC58A);
        EXPECT_EQ(cells.read(63), 63);
        // The change goes through a full set of 64 words: take them, alter word 5, load them all
        // back. The file text gives 5 for that word, so 0xBEEF can't be mistaken for it.
        std::array<std::uint16_t, 64> changed = cells.words();
        changed[5] = 0xBEEF;
        cells.load(changed);
        nlohmann::json report;
        // The report is filled after the change and must show the cells as they are now, not as
        // they were built.
        context.fill_report(report);
        ASSERT_EQ(report["eeprom"].size(), 64u);
        EXPECT_EQ(report["eeprom"][5], 0xBEEF);
        context.save();
    }
    std::ifstream in(nvram(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // 64 words of two bytes each, with no header, so word n lies at bytes 2n and 2n + 1. Word 5 is
    // therefore checked at bytes 10 and 11.
    ASSERT_EQ(bytes.size(), 128u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x8A) << "little-endian";
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xC5);
    EXPECT_EQ(static_cast<unsigned char>(bytes[10]), 0xEF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[11]), 0xBE);
    // No file with the .new suffix may remain beside the saved one.
    EXPECT_FALSE(fs::exists(nvram().string() + ".new"));

    // A new machine is needed because the fixture's already holds a switcher card. It shares only
    // the folder with the first, so 0xBEEF can reach it only through the saved file.
    pc::Machine again;
    MachineContext context(again, folder);
    build_machine(parse_machine_file(text, "pc/machine.toml"), context);
    EXPECT_EQ(again.find<pc::SwitcherCard>()->eeprom().cells().read(5), 0xBEEF) << "nvram wins";
}

TEST_F(Tables, ABadNvramFileIsRefusedAndKept) {
    fs::create_directories(nvram().parent_path());
    // The temporary stream is closed at the end of this statement, so the five bytes are on disk
    // before the build tries to read them.
    std::ofstream(nvram(), std::ios::binary) << "short";
    const std::string message = refusal("[switcher]\nsegment = 0xD000\n");
    // rfind with position 0 matches only at the start, so this is a "begins with" test. The
    // message names the nvram file, not the machine file, because that is where the bad content
    // lies.
    EXPECT_EQ(message.rfind(nvram().string() + ":1:1: must be the 128 bytes", 0), 0u) << message;
    // Still five bytes: the refusal neither truncated the file nor replaced it with a blank
    // EEPROM.
    EXPECT_EQ(fs::file_size(nvram()), 5u);
}

TEST_F(Tables, WithoutASwitcherThereIsNoEepromField) {
    MachineContext context = build("[graphics]\nsegment = 0xC800\n");
    nlohmann::json report = nlohmann::json::object();
    context.fill_report(report);
    EXPECT_FALSE(report.contains("eeprom"));
    // Saving is legal without a switcher card and must then write nothing, not even the folder.
    context.save();
    EXPECT_FALSE(fs::exists(folder / "nvram"));
}

TEST_F(Tables, StuckEepromAndAudioFunctions) {
    build("[switcher]\nsegment = 0xD000\neeprom_stuck = true\n"
          "[audio]\nslot = 5\nid = [0x58, 0x98, 0x30, 0x80]\nfunctions = [ { irq = 11 } ]\n");
    EXPECT_TRUE(machine.find<pc::SwitcherCard>()->eeprom().cells().stuck());
    // The fourth byte of the `id` given above, read in slot 5's port range. It replaces the
    // default 0x81.
    EXPECT_EQ(machine.bus().in8(0x5C83), 0x80);
    pc::REGS regs{};
    pc::SREGS sregs{};
    // INT 15h with AX=D801h is the EISA BIOS call that reads one function's configuration block.
    // CL holds the slot and CH the function. CH and SI stay zero from the initialisation, so this
    // asks for function 0 with the block written at 2000:0000, which is linear 0x20000.
    regs.x.ax = 0xD801;
    regs.h.cl = 5;
    sregs.ds = 0x2000;
    ASSERT_TRUE(machine.call_service(0x15, regs, sregs));
    EXPECT_EQ(regs.x.cflag, 0);
    EXPECT_EQ(machine.bus().read8(0x20000 + pc::eisa_block::irq_entry), 11);
}

} // namespace
} // namespace launcher
