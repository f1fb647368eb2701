#include "platform/bus/machine.h"
#include "platform/bus/pc.h"
#include "platform/bus/restart.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

struct Register final : MemoryDevice {
    std::uint16_t word = 0x1234;
    int word_reads = 0, byte_reads = 0;
    std::uint8_t read8(std::uint32_t) override {
        ++byte_reads;
        return 0x5A;
    }
    void write8(std::uint32_t, std::uint8_t) override {}
    std::uint16_t read16(std::uint32_t) override {
        ++word_reads;
        return word;
    }
    void write16(std::uint32_t, std::uint16_t v) override { word = v; }
};

TEST(Bus, OpenBusReadsAllOnes) {
    Bus bus;
    EXPECT_EQ(bus.read8(0xD0000), 0xFF);
    EXPECT_EQ(bus.read16(0xD0000), 0xFFFF);
    EXPECT_EQ(bus.in8(0x2A0), 0xFF);
}

TEST(Bus, HigherPriorityClaimAnswersAndReleaseUncovers) {
    Bus bus;
    Ram low(0xB0000, 0x10000, 0x11);
    Register reg;
    bus.claim_memory(0xB0000, 0x10000, low, 1);
    // Priority 0 lies under the RAM's 1, so this claim changes nothing visible; the same register
    // claimed at 2 covers the RAM.
    const auto id = bus.claim_memory(0xBF060, 16, reg, 0);
    EXPECT_EQ(bus.read8(0xBF060), 0x11) << "the lower-priority register must stay hidden";
    const auto top = bus.claim_memory(0xBF060, 16, reg, 2);
    EXPECT_EQ(bus.read16(0xBF060), 0x1234);
    bus.release(top);
    bus.release(id);
    EXPECT_EQ(bus.read8(0xBF060), 0x11);
}

TEST(Bus, WordAccessIsOneCycleInsideAParagraphAndSplitAcrossOne) {
    Bus bus;
    Register reg;
    // Two paragraphs of the same device: the word at 0xD000F is split even though one device
    // answers both halves.
    bus.claim_memory(0xD0000, 0x20, reg);
    EXPECT_EQ(bus.read16(0xD0000), 0x1234);
    EXPECT_EQ(reg.word_reads, 1);
    EXPECT_EQ(bus.read16(0xD000F), 0x5A5A);
    EXPECT_EQ(reg.byte_reads, 2);
}

TEST(Bus, FarPointersWrapAtOneMegabyte) {
    // 0xFFFF0 + 0x10 = 0x100000, which wraps to 0.
    EXPECT_EQ(make_far(0xFFFF, 0x0010).linear(), 0u);
    EXPECT_EQ(make_far(0xB000, 0xF060).linear(), 0xBF060u);
}

TEST(Machine, EveryAccessCostsVirtualTime) {
    Machine machine;
    MachineBinding bind(machine);
    const auto before = machine.clock().now();
    pokeb(0x1000, 0, 0xAB);
    EXPECT_EQ(peekb(0x1000, 0), 0xAB);
    inportb(0x80);
    // One write and one read of memory, plus one port read.
    EXPECT_EQ(machine.clock().now() - before, 2 * timing::memory_access + timing::io_access);
}

TEST(Machine, ClockFiresEventsInOrderAtTheirTimes) {
    VirtualClock clock;
    std::vector<std::pair<int, std::uint64_t>> fired;
    clock.schedule(300, [&] { fired.push_back({2, clock.now()}); });
    clock.schedule(100, [&] { fired.push_back({1, clock.now()}); });
    // Scheduled out of order on purpose. Moving to 250 fires only the event at 100; moving on to
    // 350 fires the one at 300, which sees now() as 300.
    clock.advance(250);
    ASSERT_EQ(fired.size(), 1u);
    clock.advance(100);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0], std::make_pair(1, std::uint64_t{100}));
    EXPECT_EQ(fired[1], std::make_pair(2, std::uint64_t{300}));
    EXPECT_EQ(clock.now(), 350u);
}

int handler_calls = 0;
void count_handler() {
    ++handler_calls;
}

// Latches a request on any line and never leaves service, so at most one interrupt is delivered
// per object.
struct OneLine final : InterruptController {
    bool request = false;
    bool in_service = false;
    void set_line(int, bool high) override { request = request || high; }
    bool pending() const override { return request && !in_service; }
    std::optional<std::uint8_t> acknowledge() override {
        request = false;
        in_service = true;
        // Vector 0x0D is IRQ 5 on a PC, whose first eight IRQs start at vector 8.
        return 0x0D;
    }
};

TEST(Machine, InterruptIsTakenAtTheNextAccessOnlyWhileEnabled) {
    Machine machine;
    MachineBinding bind(machine);
    OneLine pic;
    machine.set_interrupt_controller(&pic);
    handler_calls = 0;
    const Vector saved = getvect(0x0D);
    setvect(0x0D, count_handler);
    EXPECT_NE(getvect(0x0D), saved);
    disable();
    machine.set_irq(5, true);
    // An access with interrupts off: the request must stay pending.
    peek(0, 0);
    EXPECT_EQ(handler_calls, 0);
    // No further access is needed: the pending interrupt is taken before the next line.
    enable();
    EXPECT_EQ(handler_calls, 1);
    EXPECT_TRUE(machine.interrupts_enabled()) << "IRET restores the flag";
    setvect(0x0D, saved);
    EXPECT_EQ(getvect(0x0D), saved);
}

struct CommandPort final : PortDevice {
    std::vector<std::uint8_t> written;
    std::uint8_t in8(std::uint16_t) override { return 0; }
    void out8(std::uint16_t, std::uint8_t value) override { written.push_back(value); }
};

// The BIOS's handlers of the hardware interrupts: present while the machine has an interrupt
// controller, put back at every reset, each ending the interrupt with a non-specific EOI.
TEST(Machine, BiosEndsTheHardwareInterruptsOfItsController) {
    Machine machine;
    CommandPort port;
    machine.bus().claim_ports(0x20, 1, port);
    const FarPtr iret = machine.vector(0x60);
    for (int v = 0x08; v <= 0x0F; ++v)
        EXPECT_EQ(machine.vector(static_cast<std::uint8_t>(v)), iret) << "no controller yet";
    machine.call_vector(0x0B);
    EXPECT_TRUE(port.written.empty());

    OneLine pic;
    machine.set_interrupt_controller(&pic);
    const FarPtr bios = machine.vector(0x08);
    EXPECT_NE(bios, iret);
    for (int v = 0x08; v <= 0x0F; ++v) {
        SCOPED_TRACE(v);
        port.written.clear();
        EXPECT_EQ(machine.vector(static_cast<std::uint8_t>(v)), bios);
        machine.call_vector(static_cast<std::uint8_t>(v));
        EXPECT_EQ(port.written, std::vector<std::uint8_t>{0x20});
        EXPECT_TRUE(machine.interrupts_enabled()) << "IRET restores the flag";
    }
    EXPECT_EQ(machine.vector(0x10), iret) << "only the controller's vectors";

    machine.set_vector(0x0B, machine.handler_address(count_handler));
    machine.reset();
    EXPECT_EQ(machine.vector(0x0B), bios) << "a reset puts the BIOS's handler back";
    machine.set_interrupt_controller(nullptr);
    machine.reset();
    EXPECT_EQ(machine.vector(0x0B), iret) << "without a controller, a bare IRET";
}

TEST(Machine, ResetEntryRestarts) {
    Machine machine;
    MachineBinding bind(machine);
    // 0x1234 at 0040:0072 is the BIOS's mark for a warm start.
    poke(0x40, 0x72, 0x1234);
    try {
        jump_far(0xFFFF, 0x0000);
        FAIL() << "the jump must not return";
    } catch (const MachineRestart& restart) {
        EXPECT_TRUE(restart.warm);
    }
}

TEST(Machine, BiosTicksFollowVirtualTime) {
    Machine machine;
    machine.spend(timing::milliseconds(1000));
    // A tick lasts about 54.9 ms, so 1000 ms hold 18 whole ones.
    EXPECT_EQ(machine.bios_ticks(), 18u);
}

} // namespace
} // namespace pc
