// The detection phase on PCs built with just the cards each case needs, its notices answered
// from a key script.
#include "setup/control/phases.h"

#include "platform/conio/screen_dump.h"
#include "platform/devices/eisa.h"
#include "platform/devices/graphics_card.h"
#include "platform/devices/option_rom.h"
#include "platform/devices/switcher_card.h"
#include "platform/devices/vga.h"
#include "setup/control/options.h"
#include "setup/control/state.h"
#include "setup/hardware/hardware_test_pc.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using End = dos::RunOutcome::End;
using Words = std::array<std::uint16_t, 64>;

// Words 2 to 62 stay zero and word 63 is the negated sum of the first 63, so that all 64 add up to
// 0 modulo 65536. For word1 0x0101 the sum is 0xC68B and word 63 becomes 0x3975.
Words valid_record(std::uint16_t word1) {
    Words w{};
    w[0] = 0xC58A;
    w[1] = word1;
    w[63] = static_cast<std::uint16_t>(-std::accumulate(w.begin(), w.end() - 1, 0u));
    return w;
}

// A test adds its cards to the one machine before calling run; the VGA card is there from the
// start.
struct Phase : ::testing::Test {
    hardware_test::TestPc pc;
    pc::Vga& vga = pc.machine.add<pc::Vga>(pc.machine);
    pc::SwitcherCard* switcher = nullptr;
    bool donotdetect = false;

    void vga_bios() { pc.machine.add<pc::OptionRom>(pc.machine, 0xC000, 0x40); }
    void add_switcher(std::uint16_t segment, const Words& words) {
        switcher = &pc.machine.add<pc::SwitcherCard>(pc.machine, segment);
        switcher->eeprom().cells().load(words);
    }
    // DetermineBoardSetType looks at the low three bits of kind: 0x000C gives 4, which is PAL, and
    // 0x0008 gives 0, which is NTSC.
    void add_graphics(std::uint16_t segment, std::uint16_t kind) {
        pc.machine.add<pc::GraphicsCard>(pc.machine, segment, 0x80EE, kind);
    }
    // The variant is the last byte of the EISA identifier: 0x81 leads to the audio bit 0x20 and
    // 0x80 to 0x10.
    void add_audio(std::uint8_t variant) {
        auto& slots = pc.machine.add<pc::EisaSlots>(pc.machine);
        slots.insert({3, {0x58, 0x98, 0x30, variant}, {{10, 1, 3, 0}}});
    }
    // Every card of the set, windows at C800 and D000, with the VGA BIOS at C000.
    void whole_set(const Words& record, std::uint16_t kind = 0x000C) {
        vga_bios();
        add_switcher(0xD000, record);
        add_graphics(0xC800, kind);
        add_audio(0x81);
    }
    dos::RunOutcome run(std::string_view keys) {
        return pc.run(
            [this] {
                // DetectionPhase relies on the start values that setup_main would have set. They
                // include AUTODETECT = 1, so switching it off has to come afterwards.
                SetStartValues();
                if (donotdetect) AUTODETECT = 0;
                DetectionPhase();
            },
            keys);
    }
    std::string screen() {
        std::string all;
        for (const std::string& row : conio::screen_text(vga))
            all += row + "\n";
        return all;
    }
    bool shows(std::string_view text) { return screen().find(text) != std::string::npos; }
};

TEST_F(Phase, NoCardsGiveTheirNoticesInOrderAndF3EndsAtOnce) {
    // Nothing in upper memory: the frame buffer gets 32 KB at D800 and the graphics card's
    // default window is C800, so the warning names the SCSI adapter.
    const char* const notices[] = {
        "The KN-SEGUE-FADE card has not been detected!",
        "The KN-TABLO32 card has not been detected!",
        "The KN-TONALITY card has not been detected!",
        " Moving your SCSI(?) adapter in the Cx00 range ",
    };
    // Round n answers the first n notices with Enter and leaves at the next one with F3. For n = 2
    // the keys are Enter Enter F3, and the KN-TONALITY notice must be the one on the screen.
    for (std::size_t n = 0; n < std::size(notices); ++n) {
        SCOPED_TRACE(notices[n]);
        std::string keys;
        for (std::size_t i = 0; i < n; ++i)
            keys += "Enter ";
        const auto outcome = run(keys + "F3");
        EXPECT_EQ(outcome.end, End::Exit);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_TRUE(shows(notices[n])) << screen();
        EXPECT_FALSE(shows("What type of Vendax KINETA cards")) << "no cancel question, no prompt";
    }
}

TEST_F(Phase, NoCardsThenThePromptAndNoRecord) {
    // Three card notices, the frame buffer warning and the prompt take one Enter each.
    const auto outcome = run("Enter Enter Enter Enter Enter");
    EXPECT_EQ(outcome.end, End::Exit);
    EXPECT_EQ(debug_switcher, -3);
    EXPECT_EQ(debug_tablo32, -3);
    EXPECT_EQ(debug_tonality, -3);
    EXPECT_EQ(BoardSetType, 0x09) << "the preselected NTSC square pixels";
    EXPECT_EQ(frm_size, 32);
    // Looking for the record switches VGA memory off and, with no switcher card, straight on
    // again, so the register must end as it began.
    EXPECT_EQ(vga.misc_output(), pc::Vga::misc_power_on);
}

TEST_F(Phase, WholeSetWithAValidRecordShowsNothing) {
    whole_set(valid_record(0x0101));
    const auto outcome = run(""); // any key asked for would end the run with no-keys
    EXPECT_EQ(outcome.end, End::Exit);
    // 0x20 comes from the full audio card, 0x04 from record word 1 and 0x02 from the PAL graphics
    // card.
    EXPECT_EQ(BoardSetType, 0x26);
    EXPECT_EQ(cvm_vic, 0xC800);
    EXPECT_EQ(swi_vic, 0xD000);
    EXPECT_EQ(cvm_frm, 0xD000);
    EXPECT_EQ(frm_size, 64);
    EXPECT_EQ(ems_page_error, 0);
    EXPECT_TRUE(shows("Searching for your Vendax KINETA cards...")) << screen();
    EXPECT_EQ(switcher->eeprom().cells().words(), valid_record(0x0101)) << "not rewritten";
}

TEST_F(Phase, InvalidRecordWithPalCardPreselectsPalCcirAndWritesARecord) {
    // Word 1 asks for square pixels, so the type is 0x2A at first. The failed checksum together
    // with a PAL card reduces it to 0x22 and adds CCIR, giving 0x26.
    Words record = valid_record(0x0102);
    // Different values in words 2 to 62 reveal a word that the rewrite disturbs.
    for (unsigned i = 2; i < 63; ++i)
        record[i] = static_cast<std::uint16_t>(0x0100 + i);
    record[63] = 0x1234; // checksum wrong
    whole_set(record);
    const auto outcome = run("Enter");
    EXPECT_EQ(outcome.end, End::Exit);
    EXPECT_EQ(BoardSetType, 0x26) << "PAL CCIR kept, the audio bit with it";
    const Words& after = switcher->eeprom().cells().words();
    EXPECT_EQ(after[0], 0xC58A);
    EXPECT_EQ(after[1], 0x0101);
    for (unsigned i = 2; i < 63; ++i)
        EXPECT_EQ(after[i], record[i]) << i;
    EXPECT_EQ(std::accumulate(after.begin(), after.end(), 0u) & 0xFFFF, 0u);
    // Both halves of the access window must be undone after the write: the card's port byte and
    // the VGA memory.
    EXPECT_EQ(switcher->port_window(), 0x0A);
    EXPECT_TRUE(vga.ram_enabled());
}

TEST_F(Phase, ThePromptShowsThePalPreselection) {
    // A blank record adds up to zero but fails on its signature and on word 1, so the prompt comes
    // up.
    whole_set(Words{});
    const auto outcome = run(""); // stops at the prompt
    EXPECT_EQ(outcome.end, End::NoKeys);
    EXPECT_TRUE(shows(">> PAL CCIR            ( 720 x 576 )")) << screen();
    EXPECT_TRUE(shows("   NTSC Square Pixels  ( 640 x 480 )")) << screen();
}

TEST_F(Phase, DoNotDetectAddsTheAudioBitsAfterWritingTheRecord) {
    struct Case {
        const char* what;
        int audio; // -1 none, else byte 3 of the identifier
        std::uint16_t expected;
    } const cases[] = {
        {"low-cost card", 0x80, 0x15},
        {"full card", 0x81, 0x25},
        {"no audio card", -1, 0x05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cards are only added, so each case gets a machine of its own.
        hardware_test::TestPc here;
        pc::Vga& screen_here = here.machine.add<pc::Vga>(here.machine);
        here.machine.add<pc::OptionRom>(here.machine, 0xC000, 0x40);
        auto& card = here.machine.add<pc::SwitcherCard>(here.machine, 0xD000);
        card.eeprom().cells().load(valid_record(0x0102));
        here.machine.add<pc::GraphicsCard>(here.machine, 0xC800, 0x80EE, 0x000C);
        if (c.audio >= 0)
            here.machine.add<pc::EisaSlots>(here.machine)
                .insert(
                    {3, {0x58, 0x98, 0x30, static_cast<std::uint8_t>(c.audio)}, {{10, 1, 3, 0}}});
        // Without an audio card its notice comes first and takes an Enter. Down then moves from
        // the preselected NTSC square pixels to NTSC CCIR, 0x05, and the audio bits make it 0x15
        // or 0x25.
        std::string keys = c.audio < 0 ? "Enter " : "";
        const auto outcome = here.run(
            [] {
                SetStartValues();
                AUTODETECT = 0;
                DetectionPhase();
            },
            keys + "Down Enter"); // NTSC CCIR: the record was valid, yet it is not read
        EXPECT_EQ(outcome.end, End::Exit);
        EXPECT_EQ(BoardSetType, c.expected);
        EXPECT_EQ(card.eeprom().cells().read(1), 0x0101);
        (void)screen_here;
    }
}

TEST_F(Phase, FrameBufferWarningNamesTheVicWhenTheCardSitsAtD000OrAbove) {
    vga_bios();
    add_switcher(0xC800, valid_record(0x0101));
    add_graphics(0xD000, 0x0008);
    add_audio(0x81);
    const auto outcome = run("F3");
    EXPECT_EQ(outcome.end, End::Exit);
    EXPECT_EQ(frm_size, 32);
    EXPECT_EQ(cvm_vic, 0xD000);
    EXPECT_TRUE(shows(" Moving your KN-TABLO32 VIC in the Cx00 range ")) << screen();
}

TEST_F(Phase, RomAtE000GivesTheEmsError) {
    whole_set(valid_record(0x0101), 0x0008);
    pc.machine.add<pc::OptionRom>(pc.machine, 0xE000, 0x20);
    // One Enter is enough: the frame buffer gets its 64 KB and the record is valid, so the EMS
    // notice is the only stop. The second run leaves at that notice with F3, which keeps it on the
    // screen for the check.
    const auto outcome = run("Enter");
    EXPECT_EQ(outcome.end, End::Exit);
    EXPECT_EQ(ems_page_error, 1);
    EXPECT_EQ(BoardSetType, 0x25);
    const auto outcome2 = run("F3");
    EXPECT_EQ(outcome2.end, End::Exit);
    EXPECT_TRUE(shows("The EMS Page Frame is not available")) << screen();
}

} // namespace
