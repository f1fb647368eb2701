/*
 * Exercises the EISA slots as a DOS program would, with port reads and INT 15h calls. The fixture
 * binds its machine so that inportb and int86x act on it, and the tests insert cards before
 * looking at ports, registers, memory or trace text. The call helper refills the buffer each time,
 * so a byte that still reads 0xCC was not written.
 */
#include "platform/devices/eisa.h"

#include "platform/bus/pc.h"

#include <gtest/gtest.h>

#include <sstream>

namespace pc {
namespace {

struct Eisa : ::testing::Test {
    Machine machine;
    MachineBinding bind{machine};
    EisaSlots& slots = machine.add<EisaSlots>(machine);

    // INT 15h AX=D801h into a block at 2000:0100, filled with 0xCC first.
    REGS call(unsigned slot, unsigned function, std::uint16_t ax = 0xD801) {
        // Two bytes beyond the block are filled as well, to show a copy that runs too far.
        // 2000:0100 is linear 0x20100.
        for (std::uint32_t a = 0; a < eisa_block::size + 2; ++a)
            machine.bus().write8(0x20100 + a, 0xCC);
        REGS in{}, out{};
        SREGS s{};
        in.x.ax = ax;
        // CL and CH carry the slot and function; AX was set as a whole above.
        in.h.cl = static_cast<std::uint8_t>(slot);
        in.h.ch = static_cast<std::uint8_t>(function);
        in.x.si = 0x0100;
        s.ds = 0x2000;
        int86x(0x15, &in, &out, &s);
        return out;
    }
    std::uint8_t block(std::size_t offset) {
        return machine.bus().read8(0x20100 + static_cast<std::uint32_t>(offset));
    }
};

TEST_F(Eisa, SlotIdentificationPorts) {
    slots.insert({3, {0x58, 0x98, 0x30, 0x81}, {}});
    slots.insert({15, {0x11, 0x22, 0x33, 0x44}, {}});
    EXPECT_EQ(inportb(0x3C80), 0x58);
    EXPECT_EQ(inportb(0x3C81), 0x98);
    EXPECT_EQ(inportb(0x3C82), 0x30);
    EXPECT_EQ(inportb(0x3C83), 0x81);
    // The top digit is the slot: 0xFC83 is identifier byte 3 of slot 15.
    EXPECT_EQ(inportb(0xFC83), 0x44);
    EXPECT_EQ(inportb(0x1C80), 0xFF) << "an empty slot floats high";
    // One past the four identifier ports of slot 3.
    EXPECT_EQ(inportb(0x3C84), 0xFF);
}

TEST_F(Eisa, ReadFunctionConfigurationFillsTheBlock) {
    // A function lists IRQ, first DMA, second DMA and error code: the first has IRQ 10 with
    // channels 1 and 3, the second holds nothing but an error.
    slots.insert({3,
                  {0x58, 0x98, 0x30, 0x81},
                  {{10, 1, 3, 0}, {std::nullopt, std::nullopt, std::nullopt, 0x83}}});
    const REGS out = call(3, 0);
    EXPECT_EQ(out.x.cflag, 0);
    EXPECT_EQ(out.h.ah, 0);
    EXPECT_EQ(block(0), 0x58);
    EXPECT_EQ(block(3), 0x81);
    // The mask leaves out the type string flag, which is set in every block.
    EXPECT_EQ(block(eisa_block::function_info) &
                  (eisa_block::irq_entry_follows | eisa_block::dma_entry_follows),
              eisa_block::irq_entry_follows | eisa_block::dma_entry_follows);
    EXPECT_EQ(block(eisa_block::irq_entry) & 0x0F, 10);
    EXPECT_EQ(block(eisa_block::dma0_entry) & 7, 1);
    EXPECT_EQ(block(eisa_block::dma0_entry) & eisa_block::more_entries, eisa_block::more_entries);
    EXPECT_EQ(block(eisa_block::dma1_entry) & 7, 3);
    EXPECT_EQ(block(eisa_block::size), 0xCC) << "320 bytes and no more";
}

TEST_F(Eisa, AFunctionWithoutEntriesSaysSo) {
    // The inner braces make one function with default values, not an empty list, so function 0
    // exists.
    slots.insert({2, {0x58, 0x98, 0x30, 0x80}, {{}}});
    ASSERT_EQ(call(2, 0).x.cflag, 0);
    EXPECT_EQ(block(eisa_block::function_info) &
                  (eisa_block::irq_entry_follows | eisa_block::dma_entry_follows),
              0);
}

TEST_F(Eisa, FailuresSetCarryAndTheCodeInAhAndLeaveTheBlock) {
    slots.insert({3,
                  {0x58, 0x98, 0x30, 0x81},
                  {{10, 1, 3, 0}, {std::nullopt, std::nullopt, std::nullopt, 0x82}}});
    struct Case {
        unsigned slot, function;
        std::uint16_t ax;
        std::uint8_t code;
    } const cases[] = {
        {3, 1, 0xD801, 0x82},                            // 0: the configured error
        {3, 2, 0xD801, eisa_error::invalid_function},    // 1: no such function
        {4, 0, 0xD801, eisa_error::empty_slot},          // 2: nothing in the slot
        {16, 0, 0xD801, eisa_error::invalid_slot},       // 3
        {3, 0, 0xD800 | 0x05, eisa_error::invalid_call}, // 4: not a function we give
    };
    // The index in SCOPED_TRACE matches the numbers beside the cases. A block written by mistake
    // would begin with 0x58 instead of 0xCC.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const REGS out = call(cases[i].slot, cases[i].function, cases[i].ax);
        EXPECT_EQ(out.x.cflag, 1);
        EXPECT_EQ(out.h.ah, cases[i].code);
        EXPECT_EQ(block(0), 0xCC);
    }
}

TEST_F(Eisa, TraceShowsTheBiosCalls) {
    std::ostringstream out;
    machine.trace().enable(out, {"eisa"});
    slots.insert({3, {0x58, 0x98, 0x30, 0x81}, {{10, 1, 3, 0}}});
    inportb(0x3C80);
    call(3, 0);
    // The card has just one function, so number 1 is out of range and gives the error line.
    call(3, 1);
    const std::string text = out.str();
    EXPECT_NE(text.find("eisa: in8 R 03C80 -> 0x0058"), std::string::npos) << text;
    EXPECT_NE(text.find("eisa: INT 15h D801 slot 3 function 0 -> block at 2000:0100"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("eisa: INT 15h D801 slot 3 function 1 -> error 0x81"), std::string::npos)
        << text;
}

} // namespace
} // namespace pc
