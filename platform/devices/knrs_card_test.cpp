#include "platform/devices/knrs_card.h"

#include "platform/bus/pc.h"
#include "platform/devices/pic8259.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

struct KnrsPortTest : ::testing::Test {
    Machine machine;
    MachineBinding bind{machine};
    Pic8259& pic = machine.add<Pic8259>(machine, 0xFF);
    KnrsSerialPort& port = machine.add<KnrsSerialPort>(machine, 0x2A0, 5);
};

TEST_F(KnrsPortTest, AnswersAtItsEightPortsOnly) {
    outportb(0x2A7, 0x3C);
    EXPECT_EQ(inportb(0x2A7), 0x3C);
    EXPECT_EQ(port.uart().scratch_value(), 0x3C);
    // Line status of an idle transmitter: holding register and shift register both empty.
    EXPECT_EQ(inportb(0x2A5), 0x60);
    EXPECT_EQ(inportb(0x2A8), 0xFF) << "open bus past the port";
    EXPECT_EQ(inportb(0x29F), 0xFF);
}

TEST_F(KnrsPortTest, Out2GatesTheInterruptOntoTheLine) {
    outportb(0x2A1, 0x02); // THR empty: INTR at once
    EXPECT_TRUE(port.uart().intr());
    EXPECT_FALSE(port.line_level()) << "OUT2 off: the buffer is closed";
    EXPECT_EQ(pic.irr(), 0x00);
    outportb(0x2A4, 0x08);
    EXPECT_TRUE(port.line_level());
    EXPECT_EQ(pic.irr(), 0x20);
    outportb(0x2A4, 0x18); // loop-back holds OUT2 inactive
    EXPECT_FALSE(port.line_level());
    EXPECT_EQ(pic.irr(), 0x00) << "the request went with the line";
    outportb(0x2A4, 0x08);
    // 0x02 names THR empty as the source, and reading it is what withdraws that request.
    EXPECT_EQ(inportb(0x2A2), 0x02);
    EXPECT_FALSE(port.line_level()) << "the IIR read cleared the request";
}

TEST_F(KnrsPortTest, AJumperLeftOpenDrivesNoLine) {
    KnrsSerialPort& open = machine.add<KnrsSerialPort>(machine, 0x2C0, KnrsSerialPort::no_line);
    outportb(0x2C4, 0x08);
    outportb(0x2C1, 0x02);
    EXPECT_TRUE(open.line_level());
    // no_line is 0, so a request passed on regardless would show here as 0x01.
    EXPECT_EQ(pic.irr(), 0x00);
}

TEST_F(KnrsPortTest, MovingTheJumperMovesTheRequest) {
    outportb(0x2A4, 0x08);
    outportb(0x2A1, 0x02);
    ASSERT_EQ(pic.irr(), 0x20);
    port.set_irq(3);
    EXPECT_EQ(pic.irr(), 0x08);
    EXPECT_FALSE(pic.line_level(5));
}

TEST_F(KnrsPortTest, MachineResetIsTheUartsMasterReset) {
    outportb(0x2A4, 0x08);
    outportb(0x2A1, 0x02);
    machine.reset();
    EXPECT_FALSE(port.line_level());
    EXPECT_EQ(inportb(0x2A1), 0x00);
    EXPECT_EQ(inportb(0x2A4), 0x00);
}

} // namespace
} // namespace pc
