// The audio card found through the EISA slot identification and its configuration read from
// the BIOS, run as a DOS program (the configuration block comes from its far heap).
#include "setup/hardware/tonality.h"

#include "platform/bus/pc.h"
#include "platform/devices/eisa.h"
#include "setup/control/state.h"
#include "setup/hardware/hardware_test_pc.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using Function = pc::EisaFunction;
// A function that is read without error but has neither an interrupt entry nor DMA entries.
const Function none{};
// A function the BIOS call refuses: no entries, and an error code that makes DetectTonality skip
// it.
Function fails(std::uint8_t code) {
    return {std::nullopt, std::nullopt, std::nullopt, code};
}

struct Tonality : ::testing::Test {
    hardware_test::TestPc pc;
    // Initialised from pc, so it must stay declared after it.
    pc::EisaSlots& slots = pc.machine.add<pc::EisaSlots>(pc.machine);

    // Checks on each run that the program ended normally and that debug_tonality agrees with the
    // returned word, so the tests need to compare the result alone.
    std::int16_t detect() {
        std::int16_t result = 0;
        const auto outcome = pc.run([&] { result = DetectTonality(); });
        EXPECT_EQ(outcome.end, dos::RunOutcome::End::Exit) << outcome.error;
        EXPECT_EQ(result, debug_tonality);
        return result;
    }
};

// Byte 3 does not decide whether the card is recognised: in case 4 slot 1 fails on 0x31 in byte 2,
// while slot 15 is accepted with 0x01 in byte 3.
TEST_F(Tonality, FindEisaSlot) {
    struct Case {
        std::vector<pc::EisaCard> cards;
        std::uint16_t slot;
    } const cases[] = {
        {{}, 0},                                       // 0
        {{{3, {0x58, 0x98, 0x30, 0x81}, {}}}, 3},      // 1: full card
        {{{5, {0x58, 0x98, 0x30, 0x80}, {}}}, 0x8005}, // 2: low cost
        {{{6, {0x58, 0x98, 0x30, 0x80}, {}}, {2, {0x58, 0x98, 0x30, 0x81}, {}}},
         2}, // 3: first slot
        {{{1, {0x58, 0x98, 0x31, 0x81}, {}}, {15, {0x58, 0x98, 0x30, 0x01}, {}}}, 15}, // 4
        {{{4, {0x98, 0x58, 0x30, 0x81}, {}}}, 0},                                      // 5: swapped
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // A new machine for each case, so that cards from the case before are not found.
        pc::Machine machine;
        pc::MachineBinding bind(machine);
        auto& here = machine.add<pc::EisaSlots>(machine);
        for (const auto& card : cases[i].cards)
            here.insert(card);
        EXPECT_EQ(find_eisa_slot(), cases[i].slot);
    }
}

TEST_F(Tonality, StopsReadingASlotAtTheFirstMismatch) {
    slots.insert({1, {0x58, 0x11, 0x30, 0x81}, {}});
    std::ostringstream out;
    pc.machine.trace().enable(out, {"eisa"});
    // find_eisa_slot is called directly, outside pc.run, so the test binds the machine itself.
    pc::MachineBinding bind(pc.machine);
    find_eisa_slot();
    EXPECT_NE(out.str().find("in8 R 01C81"), std::string::npos);
    EXPECT_EQ(out.str().find("in8 R 01C82"), std::string::npos) << out.str();
}

TEST_F(Tonality, PackedWords) {
    struct Case {
        std::uint8_t variant;
        std::vector<Function> functions;
        std::int16_t packed;
    } const cases[] = {
        {0x81, {{10, 1, 3, 0}, fails(0x81)}, 0x0D0A}, // 0
        {0x80, {{10, 1, 3, 0}, fails(0x81)}, 0x4D0A}, // 1: no wave part
        {0x81, {{10, 5, 7, 0}}, 0x0D0A},              // 2: DMA 5 packs as 1
        {0x81, {fails(0x83), fails(0x83)}, -2},       // 3: both fail
        {0x81,
         {{11, std::nullopt, std::nullopt, 0}, {std::nullopt, 2, 0, 0}},
         0x020B},                                                           // 4: carried
        {0x81, {{5, 1, 1, 0}, {7, std::nullopt, std::nullopt, 0}}, 0x0507}, // 5: f1 overwrites
        {0x81, {none}, 0x0000},                                             // 6: nothing given
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // The cases share slots, so each card has to take the place of the last one in slot 3.
        slots.insert({3, {0x58, 0x98, 0x30, cases[i].variant}, cases[i].functions});
        EXPECT_EQ(detect(), cases[i].packed);
    }
}

TEST_F(Tonality, NoCardNoBiosCall) {
    std::ostringstream out;
    pc.machine.trace().enable(out, {"eisa"});
    EXPECT_EQ(detect(), -3);
    EXPECT_EQ(out.str().find("INT 15h"), std::string::npos);
}

TEST_F(Tonality, NoMemoryForTheBlockIsNotConfigured) {
    slots.insert({3, {0x58, 0x98, 0x30, 0x81}, {{10, 1, 3, 0}}});
    pc.dos().set_heap_size(100);
    EXPECT_EQ(detect(), -2);
    // The request is the 320-byte block plus 2, so this heap just holds it.
    pc.dos().set_heap_size(322);
    EXPECT_EQ(detect(), 0x0D0A) << "322 bytes are enough";
}

} // namespace
