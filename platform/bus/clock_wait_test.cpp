/*
 * Pins down how the machine shortens a program's wait for the clock. From the third clock read in
 * a row, time skips to the next tick or device event, whichever comes first; other work in between
 * starts the count again.
 */
#include "platform/bus/machine.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

// A program's wait for the clock: read the tick count until it has moved on.
int reads_until_ticks(Machine& machine, std::uint32_t ticks) {
    int reads = 0;
    do {
        machine.read_clock(timing::dos_call);
        ++reads;
    } while (machine.bios_ticks() < ticks);
    return reads;
}

TEST(ClockWait, AProgramThatOnlyReadsTheClockIsMovedToTheNextTick) {
    Machine machine;
    // Two plain reads and then one per tick make about 12.
    const int reads = reads_until_ticks(machine, 10); // about 550 ms
    EXPECT_LE(reads, 13) << "a read per tick, not one per 10 microseconds";
    EXPECT_EQ(machine.bios_ticks(), 10u) << "and not past the tick it waited for";
}

TEST(ClockWait, ReadsBetweenOtherWorkCostOnlyTheirOwnTime) {
    Machine machine;
    for (int i = 0; i < 100; ++i) {
        // This port read breaks the run of clock reads, so none of the 100 skips.
        machine.in8(0x80);
        const auto before = machine.clock().now();
        machine.read_clock(timing::dos_call);
        EXPECT_EQ(machine.clock().now() - before, timing::dos_call);
    }
}

TEST(ClockWait, TheSkipStopsAtTheNextDeviceEvent) {
    Machine machine;
    bool fired = false;
    timing::Nanoseconds seen = 0;
    machine.read_clock(timing::dos_call);
    // Due at 3 ms, well before the first tick at about 55 ms.
    machine.clock().schedule(timing::milliseconds(3), [&] {
        fired = true;
        seen = machine.clock().now();
    });
    machine.read_clock(timing::dos_call);
    EXPECT_FALSE(fired) << "a second read in a row is not a wait yet";
    machine.read_clock(timing::dos_call);
    EXPECT_TRUE(fired);
    EXPECT_EQ(seen, timing::milliseconds(3));
    EXPECT_EQ(machine.clock().now(), timing::milliseconds(3)) << "not on to the tick";
}

} // namespace
} // namespace pc
