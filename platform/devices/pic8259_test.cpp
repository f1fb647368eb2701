/*
 * Drives the PIC from both sides, raising its inputs with machine.set_irq and programming it
 * through its ports, then checks its registers and the vectors it gives. With interrupts enabled,
 * hooked handlers record themselves in `taken`; a request is delivered at a bus access, which is
 * why a dummy port read often follows set_irq. After disable() the CPU takes nothing, so a test
 * can call acknowledge() or poll in its place. The boot mask of 0xFF holds every line back until a
 * test unmasks it.
 */
#include "platform/devices/pic8259.h"

#include "platform/bus/pc.h"

#include <gtest/gtest.h>

#include <vector>

namespace pc {
namespace {

// Handlers record the order in which the CPU took them; sources see the machine through pc.h.
std::vector<int> taken;
// Sends no EOI, so IR3 stays in service and goes on blocking IR3 to IR7 after the handler returns.
void on_irq3() {
    taken.push_back(3);
}
void on_irq5() {
    taken.push_back(5);
}
void on_irq5_with_eoi() {
    taken.push_back(5);
    // 0x65 is the specific EOI command 0x60 with level 5.
    outportb(0x20, 0x65);
}

struct PicTest : ::testing::Test {
    Machine machine;
    MachineBinding bind{machine};
    Pic8259& pic = machine.add<Pic8259>(machine, 0xFF);
    // `taken` is a global and outlives each test, so it must be emptied before the next one counts
    // its entries.
    PicTest() { taken.clear(); }
    void unmask(std::uint8_t mask) { outportb(0x21, mask); }
};

TEST_F(PicTest, PowerOnIsTheBiosSetUp) {
    EXPECT_EQ(inportb(0x21), 0xFF) << "the boot mask";
    EXPECT_EQ(pic.vector_base(), 0x08);
    EXPECT_EQ(inportb(0x20), 0x00) << "IRR, nothing requested";
    pic.set_boot_mask(0xB8);
    // set_boot_mask only stores the value; reset copies it into IMR.
    machine.reset();
    EXPECT_EQ(inportb(0x21), 0xB8);
}

TEST_F(PicTest, MaskRegisterReadsBackWhatWasWritten) {
    for (const std::uint8_t mask : {0x00, 0x5A, 0xB8, 0xFF}) {
        SCOPED_TRACE(static_cast<int>(mask));
        outportb(0x21, mask);
        EXPECT_EQ(inportb(0x21), mask);
    }
}

TEST_F(PicTest, RisingEdgeLatchesEvenWhileMaskedAndTheMaskHoldsItBack) {
    setvect(0x0D, on_irq5); // no EOI: IR5 stays in service
    machine.set_irq(5, true);
    EXPECT_EQ(pic.irr(), 0x20);
    EXPECT_FALSE(pic.pending());
    outportb(0x20, 0x0A); // OCW3: read IRR
    EXPECT_EQ(inportb(0x20), 0x20);
    // 0xDF has only bit 5 clear, so IR5 alone is let through.
    unmask(0xDF);
    EXPECT_EQ(taken, std::vector<int>{5}) << "taken at the access that unmasked it";
    EXPECT_EQ(pic.isr(), 0x20);
    EXPECT_EQ(pic.irr(), 0x00);
    outportb(0x20, 0x0B); // OCW3: read ISR
    EXPECT_EQ(inportb(0x20), 0x20);
}

TEST_F(PicTest, DeliveryRunsTheHandlerInTheVectorTableAtTheNextAccess) {
    setvect(0x0D, on_irq5);
    unmask(0xDF);
    machine.set_irq(5, true);
    EXPECT_TRUE(taken.empty()) << "nothing runs between accesses";
    // The value read does not matter: the read is there to give the CPU an access at which to take
    // the request.
    inportb(0x80);
    ASSERT_EQ(taken, std::vector<int>{5});
    EXPECT_EQ(pic.isr(), 0x20) << "in service until the EOI";
    EXPECT_TRUE(machine.interrupts_enabled()) << "IRET restored IF";
}

TEST_F(PicTest, AnEdgeTriggeredLineThatStaysHighRequestsOnce) {
    setvect(0x0D, on_irq5_with_eoi);
    unmask(0xDF);
    machine.set_irq(5, true);
    inportb(0x80);
    // The acknowledge cleared the IRR bit and the line has not fallen, so this second access finds
    // no request even though the EOI has been sent.
    inportb(0x80);
    EXPECT_EQ(taken.size(), 1u);
    machine.set_irq(5, false);
    machine.set_irq(5, true);
    inportb(0x80);
    EXPECT_EQ(taken.size(), 2u) << "a new rising edge is a new request";
}

TEST_F(PicTest, ARequestWithdrawnBeforeTheAcknowledgeIsGone) {
    machine.set_irq(4, true);
    machine.set_irq(4, false);
    EXPECT_EQ(pic.irr(), 0x00);
    unmask(0x00);
    EXPECT_EQ(pic.isr(), 0x00);
}

TEST_F(PicTest, InterruptsDisabledHoldTheRequestUntilEnable) {
    setvect(0x0D, on_irq5);
    unmask(0xDF);
    disable();
    machine.set_irq(5, true);
    inportb(0x80);
    EXPECT_TRUE(taken.empty());
    // Enabling is enough to deliver the waiting request; no further access is made before the
    // check.
    enable();
    EXPECT_EQ(taken, std::vector<int>{5});
}

TEST_F(PicTest, InServiceLevelBlocksEqualAndLowerPrioritiesUntilItsEoi) {
    setvect(0x0B, on_irq3);
    setvect(0x0D, on_irq5);
    unmask(0x00);
    machine.set_irq(3, true); // on_irq3 sends no EOI
    inportb(0x80);
    machine.set_irq(5, true);
    inportb(0x80);
    EXPECT_EQ(taken, std::vector<int>{3}) << "IR5 waits behind IR3 in service";
    EXPECT_EQ(pic.irr(), 0x20);
    outportb(0x20, 0x63); // specific EOI for IR3
    // The port write that carried the EOI is also the access at which IR5 is taken.
    EXPECT_EQ(taken, (std::vector<int>{3, 5}));
    EXPECT_EQ(pic.isr(), 0x20);
    outportb(0x20, 0x20); // non-specific EOI ends the highest in service
    EXPECT_EQ(pic.isr(), 0x00);
}

TEST_F(PicTest, FixedPriorityTakesTheLowestLineFirst) {
    disable();
    machine.set_irq(7, true);
    machine.set_irq(3, true);
    machine.set_irq(5, true);
    unmask(0x00);
    EXPECT_EQ(pic.acknowledge(), 0x0B);
    // IR3 must leave service first: its rank 3 beats IR5's rank 5, so winner() would otherwise
    // find nothing to acknowledge.
    outportb(0x20, 0x20);
    EXPECT_EQ(pic.acknowledge(), 0x0D);
    outportb(0x20, 0x20);
    EXPECT_EQ(pic.acknowledge(), 0x0F);
}

TEST_F(PicTest, AHigherPriorityNestsInsideALowerOne) {
    disable();
    machine.set_irq(6, true);
    unmask(0x00);
    EXPECT_EQ(pic.acknowledge(), 0x0E);
    machine.set_irq(2, true);
    EXPECT_TRUE(pic.pending());
    EXPECT_EQ(pic.acknowledge(), 0x0A);
    // 0x44 is IR6 (0x40) and IR2 (0x04) both in service.
    EXPECT_EQ(pic.isr(), 0x44);
}

TEST_F(PicTest, SpecificEoiOfALevelNotInServiceChangesNothing) {
    disable();
    machine.set_irq(5, true);
    unmask(0x00);
    pic.acknowledge();
    // Clears bit 3 of ISR, which is already clear; IR5's bit must survive.
    outportb(0x20, 0x63);
    EXPECT_EQ(pic.isr(), 0x20);
    outportb(0x20, 0x65);
    EXPECT_EQ(pic.isr(), 0x00);
}

TEST_F(PicTest, InitialisationSequenceSetsTheBaseAndClearsMaskAndState) {
    disable();
    machine.set_irq(1, true);
    unmask(0x00);
    pic.acknowledge();
    // 0x11 is the ICW1 marker 0x10 plus the ICW4 bit 0x01. The single bit 0x02 is clear, so the
    // data port expects ICW2, ICW3 and ICW4 in that order.
    outportb(0x20, 0x11); // ICW1: edge, cascade, ICW4 needed
    outportb(0x21, 0x70); // ICW2
    outportb(0x21, 0x04); // ICW3
    outportb(0x21, 0x01); // ICW4: 8086
    EXPECT_EQ(pic.vector_base(), 0x70);
    EXPECT_EQ(pic.isr(), 0x00);
    EXPECT_EQ(inportb(0x21), 0x00) << "ICW1 clears the mask";
    EXPECT_FALSE(pic.pending()) << "a line already high needs a new edge";
    outportb(0x21, 0xFE);
    EXPECT_EQ(inportb(0x21), 0xFE) << "after the sequence the data port is OCW1 again";
    machine.set_irq(0, true);
    EXPECT_EQ(pic.acknowledge(), 0x70);
}

TEST_F(PicTest, SingleModeWithoutIcw4GoesStraightToOcw1) {
    // 0x12 sets the single bit and leaves the ICW4 bit clear, so ICW2 is the whole sequence and
    // the second data write is already the mask.
    outportb(0x20, 0x12); // ICW1: single, no ICW4
    outportb(0x21, 0x08);
    outportb(0x21, 0xA5);
    EXPECT_EQ(inportb(0x21), 0xA5);
}

TEST_F(PicTest, AutomaticEoiLeavesNothingInService) {
    outportb(0x20, 0x13);
    outportb(0x21, 0x08);
    // Bit 0x02 turns on automatic EOI, which makes acknowledge() skip setting the in-service bit.
    outportb(0x21, 0x03); // ICW4: 8086, AEOI
    disable();
    machine.set_irq(4, true);
    EXPECT_EQ(pic.acknowledge(), 0x0C);
    EXPECT_EQ(pic.isr(), 0x00);
}

TEST_F(PicTest, LevelTriggeredModeRequestsAgainWhileTheLineStaysHigh) {
    outportb(0x20, 0x1B); // ICW1: level, single, ICW4
    outportb(0x21, 0x08);
    outportb(0x21, 0x01);
    outportb(0x21, 0x00);
    disable();
    machine.set_irq(3, true);
    EXPECT_EQ(pic.acknowledge(), 0x0B);
    // In level mode the acknowledge leaves the IRR bit set, so once the EOI clears ISR the same
    // request stands again.
    outportb(0x20, 0x20);
    EXPECT_TRUE(pic.pending());
    machine.set_irq(3, false);
    EXPECT_FALSE(pic.pending());
}

TEST_F(PicTest, PollCommandAcknowledgesWithoutTheCpuCycle) {
    disable();
    unmask(0x00);
    // 0x0C is the OCW3 selector 0x08 plus the poll bit 0x04; it applies to the next read of 0x20
    // only.
    outportb(0x20, 0x0C);
    EXPECT_EQ(inportb(0x20), 0x00) << "no request";
    machine.set_irq(6, true);
    outportb(0x20, 0x0C);
    // 0x86 is the found flag 0x80 with level 6.
    EXPECT_EQ(inportb(0x20), 0x86);
    EXPECT_EQ(pic.isr(), 0x40);
    EXPECT_EQ(inportb(0x20), 0x00) << "the next read is IRR again";
}

TEST_F(PicTest, RotationAndSetPriorityMoveTheLowestLevel) {
    disable();
    unmask(0x00);
    // With IR4 lowest the order runs 5, 6, 7, 0, 1, 2, 3, 4, so IR6 (rank 1) beats IR3 (rank 6).
    outportb(0x20, 0xC4); // set priority: IR4 lowest, IR5 highest
    machine.set_irq(3, true);
    machine.set_irq(6, true);
    EXPECT_EQ(pic.acknowledge(), 0x0E);
    outportb(0x20, 0xA0); // rotate on non-specific EOI: IR6 becomes lowest
    EXPECT_EQ(pic.acknowledge(), 0x0B);
}

TEST_F(PicTest, SpecialMaskModeLetsLowerLevelsInPastAMaskedLevelInService) {
    disable();
    unmask(0x00);
    machine.set_irq(2, true);
    pic.acknowledge();
    machine.set_irq(5, true);
    EXPECT_FALSE(pic.pending());
    // IR2's own mask bit is what special mask mode looks at: ISR 0x04 without the masked levels is
    // 0, so nothing holds IR5 back.
    outportb(0x21, 0x04); // mask IR2 itself
    outportb(0x20, 0x68); // OCW3: set special mask mode
    EXPECT_TRUE(pic.pending());
    // 0x48 has the enable bit 0x40 without 0x20, so the mode goes off and IR2 blocks again, masked
    // or not.
    outportb(0x20, 0x48); // reset special mask mode
    EXPECT_FALSE(pic.pending());
}

TEST_F(PicTest, BiosHandlersEndAnInterruptNoProgramHooked) {
    // No vector is hooked here, so the machine's own handler runs.
    unmask(0x00);
    machine.set_irq(3, true);
    inportb(0x80);
    EXPECT_EQ(pic.isr(), 0x00) << "the BIOS's handler sent the EOI";
    EXPECT_EQ(inportb(0x21), 0x00) << "and left the mask alone";
}

} // namespace
} // namespace pc
