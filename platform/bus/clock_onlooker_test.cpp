/*
 * Checks when the virtual clock calls its onlooker, in what order relative to events, and that a
 * program cannot tell whether one is there. Three tests drive a bare clock and compare what the
 * callbacks recorded. The last runs one polling loop on two fresh machines, with and without an
 * onlooker, and expects equal results.
 */
#include "platform/bus/machine.h"

#include <gtest/gtest.h>

#include <vector>

namespace pc {
namespace {

using timing::milliseconds;

TEST(ClockOnlooker, IsCalledAtEveryPeriodEvenInsideOneLongAdvance) {
    VirtualClock clock;
    std::vector<timing::Nanoseconds> seen;
    clock.set_onlooker(milliseconds(10), [&] { seen.push_back(clock.now()); });
    // Passes 10, 20 and 30 in one call. The moment at 40 carries over, and the next advance ends
    // exactly on it, which counts as due.
    clock.advance(milliseconds(35));
    clock.advance(milliseconds(5));
    EXPECT_EQ(seen, (std::vector<timing::Nanoseconds>{milliseconds(10), milliseconds(20),
                                                      milliseconds(30), milliseconds(40)}));
    EXPECT_EQ(clock.now(), milliseconds(40));
}

TEST(ClockOnlooker, SeesWhatTheEventsOfItsMomentDid) {
    VirtualClock clock;
    std::vector<std::string> order;
    clock.set_onlooker(milliseconds(10), [&] { order.push_back("onlooker"); });
    clock.schedule(milliseconds(10), [&] { order.push_back("event at 10"); });
    clock.schedule(milliseconds(15), [&] { order.push_back("event at 15"); });
    // At 10 both fall due, and the event must run first so that the onlooker sees its result.
    clock.advance(milliseconds(20));
    EXPECT_EQ(order,
              (std::vector<std::string>{"event at 10", "onlooker", "event at 15", "onlooker"}));
}

TEST(ClockOnlooker, IsNotAnEventAndCanBeRemoved) {
    VirtualClock clock;
    int calls = 0;
    clock.set_onlooker(milliseconds(1), [&] { ++calls; });
    EXPECT_FALSE(clock.next_due()) << "the machine's waits do not stop for the onlooker";
    clock.advance(milliseconds(2));
    clock.set_onlooker(milliseconds(1), nullptr);
    clock.advance(milliseconds(5));
    EXPECT_EQ(calls, 2);
}

// What a program sees must not depend on whether something looks on: the same clock waits,
// the same reads, the same end time.
TEST(ClockOnlooker, AProgramWaitingForTicksRunsTheSameWithOrWithoutOne) {
    struct Result {
        int reads = 0;
        timing::Nanoseconds end = 0;
        bool operator==(const Result&) const = default;
    };
    const auto wait = [](bool onlooker) {
        Machine machine;
        int looks = 0;
        if (onlooker) machine.clock().set_onlooker(milliseconds(33), [&] { ++looks; });
        Result result;
        // Falls between tick 2 (about 110 ms) and tick 3 (about 165 ms), so a skipped wait also
        // has to stop at an event.
        machine.clock().schedule(milliseconds(123), [] {});
        while (machine.bios_ticks() < 20) {
            machine.read_clock(timing::dos_call);
            ++result.reads;
        }
        result.end = machine.clock().now();
        if (onlooker) {
            // Twenty ticks take about 1,098 ms, room for 33 looks.
            EXPECT_GT(looks, 30);
        }
        return result;
    };
    EXPECT_EQ(wait(false), wait(true));
}

} // namespace
} // namespace pc
