#include "platform/devices/irq_source.h"

#include "platform/bus/pc.h"
#include "platform/devices/pic8259.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

int hits = 0;
void count_and_eoi() {
    ++hits;
    // Specific end of interrupt for level 7; without it the in-service bit would hold back the
    // later pulses.
    outportb(0x20, 0x67);
}

struct IrqSourceTest : ::testing::Test {
    Machine machine;
    MachineBinding bind{machine};
    Pic8259& pic = machine.add<Pic8259>(machine, 0xFF);
    IrqSource& source = machine.add<IrqSource>(machine, 7, timing::milliseconds(10));
    // The counter is global because the handler is a plain function, so what an earlier test
    // counted has to be cleared here.
    IrqSourceTest() { hits = 0; }
};

TEST_F(IrqSourceTest, LineRisesEveryPeriodAndFallsHalfwayThrough) {
    const auto start = machine.clock().now();
    machine.clock().advance(timing::milliseconds(10) - 1);
    EXPECT_FALSE(source.level());
    machine.clock().advance(1);
    EXPECT_TRUE(source.level());
    EXPECT_TRUE(pic.line_level(7));
    machine.clock().advance(timing::milliseconds(5));
    EXPECT_FALSE(source.level());
    // 10 + 5 + 94 = 109 ms, one short of the eleventh rise.
    machine.clock().advance(timing::milliseconds(94));
    EXPECT_EQ(source.pulses(), 10u) << "at 10, 20, ... 100 ms";
    EXPECT_EQ(machine.clock().now() - start, timing::milliseconds(109));
}

TEST_F(IrqSourceTest, EachPulseIsOneInterruptWhileUnmaskedAndNoneWhileMasked) {
    setvect(0x0F, count_and_eoi);
    for (int i = 0; i < 100; ++i)
        machine.spend(timing::milliseconds(1)); // IR7 masked
    EXPECT_EQ(hits, 0);
    outportb(0x21, 0x7F);
    for (int i = 0; i < 100; ++i)
        machine.spend(timing::milliseconds(1));
    EXPECT_EQ(hits, 11) << "the pulse of 100 ms, still high at the unmask, then 110 ... 200 ms";
}

TEST_F(IrqSourceTest, AMaskedPulseStillHighWhenUnmaskedIsTaken) {
    setvect(0x0F, count_and_eoi);
    machine.spend(timing::milliseconds(11)); // risen at 10 ms, high until 15 ms
    EXPECT_EQ(hits, 0);
    outportb(0x21, 0x7F);
    EXPECT_EQ(hits, 1);
}

TEST_F(IrqSourceTest, ResetStartsThePeriodAgain) {
    machine.clock().advance(timing::milliseconds(12));
    ASSERT_TRUE(source.level());
    machine.reset();
    EXPECT_FALSE(source.level());
    EXPECT_FALSE(pic.line_level(7));
    machine.clock().advance(timing::milliseconds(10));
    EXPECT_TRUE(source.level());
}

} // namespace
} // namespace pc
