/*
 * Checks the KN-RS port search at three depths: DetectKNRS over the whole address table, knrstest
 * on one address and gen_int on one line, with valideport's presence test on its own. SerialTest
 * builds a simulated PC and plants marker values in the interrupt vectors and in ComList;
 * expect_comlist later compares the list, the vectors, the interrupt mask and the in-service
 * register in one go. Ports are added before the spies over them, because a spy forwards to
 * whatever device answered when it was made. The search works on globals such as base_adr, which
 * building SerialPc reloads for each test.
 */
#include "setup/hardware/serial.h"

#include "platform/bus/pc.h"
#include "setup/control/state.h"
#include "setup/hardware/serial_test_pc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using serial_test::PortSpy;
using serial_test::SerialPc;

constexpr std::uint32_t com(std::uint16_t base, int irq) {
    return base | static_cast<std::uint32_t>(irq) << 16;
}

// The vectors of the lines tried (3, 4, 5, 7) hold addresses no handler lives at, so a
// changed vector shows; the others keep the BIOS's handlers.
pc::FarPtr sentinel_vector(int n) {
    return pc::make_far(0x1234, static_cast<std::uint16_t>(n));
}

struct SerialTest : ::testing::Test {
    SerialPc testpc;
    pc::Vector vectors[16];
    // The order matters: the sentinels go in first and the snapshot of vectors 8 to 15 follows, so
    // it holds the values expect_comlist must find again. The ComList fill is not zero, so a slot
    // the search cleared can be told from one it left alone.
    SerialTest() {
        for (const int line : {3, 4, 5, 7})
            pc::setvect(8 + line, pc::Vector{sentinel_vector(8 + line)});
        for (int n = 8; n < 16; ++n)
            vectors[n] = pc::getvect(n);
        for (int n = 3; n <= 13; ++n)
            ComList[n] = 0xCCCCCCCC;
    }
    void expect_comlist(std::initializer_list<std::uint32_t> found) {
        int n = 3;
        for (const std::uint32_t entry : found)
            EXPECT_EQ(ComList[n++], entry) << "COM" << n - 1;
        for (; n <= 13; ++n)
            EXPECT_EQ(ComList[n], 0xCCCCCCCCu) << "COM" << n << " written";
        for (int v = 8; v < 16; ++v)
            EXPECT_EQ(pc::getvect(v), vectors[v]) << v;
        EXPECT_EQ(testpc.pic->imr(), 0xB8);
        EXPECT_EQ(testpc.pic->isr(), 0x00) << "every interrupt taken was ended";
    }
};

TEST_F(SerialTest, NoCardCostsThreeReadsPerAddressAndChangesNothing) {
    PortSpy& low = testpc.spy(0x1A0, 0x20);
    PortSpy& mid = testpc.spy(0x280, 0x60);
    PortSpy& high = testpc.spy(0x340, 0x20);
    DetectKNRS();
    expect_comlist({});
    std::size_t reads = 0;
    for (const PortSpy* s : {&low, &mid, &high})
        for (const auto& a : s->accesses) {
            EXPECT_FALSE(a.write) << std::hex << a.port;
            ++reads;
        }
    // The spies cover 0x20 + 0x60 + 0x20 = 0xA0 ports, which is 20 addresses eight ports apart.
    // With nothing there, the search stops after valideport's three reads and writes nothing.
    EXPECT_EQ(reads, 20u * 3u);
    EXPECT_EQ(TableAdd[0], 0x2A0);
    EXPECT_EQ(TableAdd[4], 0x1A0);
    EXPECT_EQ(TableAdd[19], 0x358);
}

TEST_F(SerialTest, PortOnLineFiveIsCom3AndItsControlPortIs2B8) {
    testpc.port(0x2A0, 5);
    testpc.port(0x2B8, pc::KnrsSerialPort::no_line); // the card's control port
    PortSpy& control = testpc.spy(0x2B8, 8);
    PortSpy& tested = testpc.spy(0x2A0, 8);
    std::vector<std::uint8_t> scratch_during_2a0;
    // The copy is renewed at each write to 0x2A0, so the last one stops at the final try of that
    // address. Scratch writes made once the search reaches 0x2B8 itself stay out of the
    // comparison.
    tested.before_write = [&](std::uint16_t, std::uint8_t) {
        scratch_during_2a0 = control.writes_to(0x2BF);
    };
    DetectKNRS();
    expect_comlist({com(0x2A0, 5)});
    // Eight tries of 0x2A0, each writing 0x00 then 0x80 to the control port's scratch.
    std::vector<std::uint8_t> expected;
    for (int i = 0; i < 8; ++i)
        expected.insert(expected.end(), {0x00, 0x80});
    EXPECT_EQ(scratch_during_2a0, expected);
}

TEST_F(SerialTest, APortAt2C0IsItsOwnControlPort) {
    pc::KnrsSerialPort& port = testpc.port(0x2C0, 3);
    PortSpy& spy = testpc.spy(0x2C0, 8);
    DetectKNRS();
    expect_comlist({com(0x2C0, 3)});
    const auto scratch_writes = spy.writes_to(0x2C7);
    // Four lines in two rounds make eight tries, and two scratch writes per try make 16. As the
    // port is its own control port, they land in its own scratch register, which keeps the last
    // value, 0x80.
    ASSERT_EQ(scratch_writes.size(), 16u);
    for (std::size_t i = 0; i < scratch_writes.size(); ++i)
        EXPECT_EQ(scratch_writes[i], i % 2 ? 0x80 : 0x00) << i;
    EXPECT_EQ(port.uart().scratch_value(), 0x80);
}

TEST_F(SerialTest, ExcludedAddressesAreNotTouchedAndTheirNeighboursStillAre) {
    testpc.port(0x2A0, 5);
    testpc.port(0x2B0, 7);
    // The exclusion table is indexed by port address, and one option code covers two addresses
    // eight ports apart. An excluded address uses up no COM number, so 0x2B0 becomes COM3.
    SerialExclude[0x2A0] = SerialExclude[0x2A8] = 1; // the option's code 2A
    PortSpy& excluded = testpc.spy(0x2A0, 0x10);
    PortSpy& kept = testpc.spy(0x2B0, 8);
    DetectKNRS();
    expect_comlist({com(0x2B0, 7)});
    EXPECT_TRUE(excluded.accesses.empty());
    EXPECT_FALSE(kept.accesses.empty());
}

TEST_F(SerialTest, APortWhoseLineChangesBetweenRoundsIsNotRecorded) {
    pc::KnrsSerialPort& port = testpc.port(0x2A0, 4);
    PortSpy& spy = testpc.spy(0x2A0, 8);
    int armings = 0;
    spy.before_write = [&](std::uint16_t at, std::uint8_t value) {
        // The fifth arming of the transmitter interrupt starts the second round.
        if (at == 0x2A1 && value == 0x02 && ++armings == 5) port.set_irq(3);
    };
    DetectKNRS();
    EXPECT_EQ(armings, 8);
    expect_comlist({});
}

TEST_F(SerialTest, StrayInterruptsOnATriedLineMakeThePortAmbiguous) {
    testpc.port(0x2A0, 5);
    testpc.source(7, 10);
    DetectKNRS();
    expect_comlist({});
}

TEST_F(SerialTest, AStraySourceOnAnUntriedLineDoesNotDisturb) {
    testpc.port(0x2A0, 5);
    testpc.source(6, 10); // IR6 is open in the boot mask; the BIOS's handler ends it
    DetectKNRS();
    expect_comlist({com(0x2A0, 5)});
}

TEST_F(SerialTest, PortsAreNumberedInTableOrder) {
    // The ports are added against the table's order, where the 0x2A0 group comes before the 0x1A0
    // group, so the result cannot come from the order of adding.
    testpc.port(0x1A0, 3);
    testpc.port(0x2B0, 5);
    DetectKNRS();
    expect_comlist({com(0x2B0, 5), com(0x1A0, 3)});
}

TEST_F(SerialTest, PortsPastCom13AreNotProbed) {
    const std::uint16_t groups[] = {0x2A0, 0x1A0, 0x280, 0x2C0, 0x340};
    const int lines[] = {3, 4, 5, 7};
    std::vector<std::uint16_t> bases;
    for (const std::uint16_t g : groups)
        for (int k = 0; k < 4; ++k)
            bases.push_back(static_cast<std::uint16_t>(g + 8 * k));
    std::vector<PortSpy*> spies;
    for (std::size_t i = 0; i < bases.size(); ++i) {
        testpc.port(bases[i], lines[i % 4]);
        spies.push_back(&testpc.spy(bases[i], 8));
    }
    DetectKNRS();
    for (int n = 3; n <= 13; ++n) {
        SCOPED_TRACE(n);
        const std::size_t i = static_cast<std::size_t>(n - 3);
        EXPECT_EQ(ComList[n], com(bases[i], lines[i % 4]));
    }
    // From index 11, base 0x298, not even the presence reads may happen.
    for (std::size_t i = 11; i < bases.size(); ++i)
        EXPECT_TRUE(spies[i]->accesses.empty()) << std::hex << bases[i];
    EXPECT_EQ(testpc.pic->imr(), 0xB8);
}

// ---- One try at a time -------------------------------------------------------------------

struct TryTest : SerialTest {
    pc::KnrsSerialPort& port = testpc.port(0x2A0, 5);
    // Tests that call gen_int directly must supply the globals it works from: the current
    // interrupt mask and the port addresses in base_adr.
    void prepare(std::uint16_t io_base) {
        int_mask = pc::inportb(0x21);
        std::fill(std::begin(base_adr), std::end(base_adr), io_base);
    }
};

TEST_F(TryTest, EachTryRestoresMaskAndVectorAndOnlyTheWiredLineAnswers) {
    prepare(0x2A0);
    base_adr[3] = 0x2B8;
    for (const std::uint8_t line : {3, 4, 5, 7, 5, 3}) {
        SCOPED_TRACE(static_cast<int>(line));
        const auto before = testpc.machine.clock().now();
        const std::int16_t answered = gen_int(0, line);
        EXPECT_EQ(answered, line == 5 ? 1 : 0);
        EXPECT_EQ(pc::inportb(0x21), 0xB8);
        EXPECT_EQ(pc::getvect(8 + line).address, sentinel_vector(8 + line));
        EXPECT_EQ(testpc.pic->isr(), 0x00);
        const auto spent = testpc.machine.clock().now() - before;
        if (line == 5)
            EXPECT_LT(spent, pc::timing::milliseconds(5)) << "no wait once the line answered";
        else
            EXPECT_GT(spent, pc::timing::milliseconds(100)) << "a silent line costs the wait";
    }
}

TEST_F(TryTest, ThePortIsLeftProgrammedForItsInterrupt) {
    EXPECT_EQ(knrstest(0x2A0), 5);
    pc::Uart16550& uart = port.uart();
    // The divisor follows from the UART's 115 200 baud base rate: 115 200 / 3 = 38 400.
    EXPECT_EQ(uart.divisor(), 3) << "38 400 baud";
    EXPECT_EQ(uart.lcr_value(), 0x0F) << "8 data bits, odd parity, 2 stop bits, DLAB off";
    EXPECT_EQ(uart.mcr_value(), 0x08) << "OUT2 on, loop-back off";
    EXPECT_EQ(uart.ier_value(), 0x02);
    EXPECT_FALSE(uart.fifos_enabled());
    // From here the program's own copies of the registers are checked; they must agree with what
    // the device holds, read above.
    EXPECT_EQ(line_control[0].bit.wls, 3);
    EXPECT_EQ(line_control[0].bit.stb, 1);
    EXPECT_EQ(line_control[0].bit.pen, 1);
    EXPECT_EQ(line_control[0].bit.eps, 0);
    EXPECT_EQ(line_control[0].bit.dlab, 0);
    EXPECT_EQ(modem_control[0].bit.out_2, 1);
    EXPECT_EQ(modem_control[0].bit.loop, 0);
    // In this union erbei is the bit worth 0x02, as the byte on the next line shows, so it stands
    // for the transmitter interrupt.
    EXPECT_EQ(interrupt_enable[0].bit.erbei, 1);
    EXPECT_EQ(interrupt_enable[0].byte, 0x02);
    EXPECT_EQ(fifo_control[0].var, 0x00);
    EXPECT_EQ(divisor_latch_lsb[0], 0x03);
    EXPECT_EQ(divisor_latch_msb[0], 0x00);
    EXPECT_EQ(base_adr[3], 0x2B8);
}

TEST_F(TryTest, AFoundPortCostsAtLeastSixSilentWaits) {
    const auto before = testpc.machine.clock().now();
    EXPECT_EQ(knrstest(0x2A0), 5);
    // Each of the two rounds meets three silent lines, and each of those costs 100 ms: 2 x 3 x 100
    // = 600 ms.
    EXPECT_GE(testpc.machine.clock().now() - before, pc::timing::milliseconds(600));
}

TEST_F(TryTest, ControlPortRule) {
    struct Case {
        std::uint16_t tested, control;
    };
    const Case cases[] = {
        {0x1A0, 0x1B8}, {0x1A8, 0x1B8}, {0x1B0, 0x1B8}, {0x1B8, 0x1B8}, // 0-3
        {0x2A0, 0x2B8}, {0x2A8, 0x2B8}, {0x2B0, 0x2B8}, {0x2B8, 0x2B8}, // 4-7
        {0x280, 0x280}, {0x2C0, 0x2C0}, {0x2D8, 0x2D8}, {0x358, 0x358}, // 8-11
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        testpc.port(cases[i].tested == 0x2A0 ? 0x3F0 : cases[i].tested, 0);
        // Overwriting the addresses keeps a value left by the previous case from passing for this
        // one.
        std::fill(std::begin(base_adr), std::end(base_adr), 0xCCCC);
        knrstest(cases[i].tested);
        EXPECT_EQ(base_adr[0], cases[i].tested);
        EXPECT_EQ(base_adr[1], cases[i].tested);
        EXPECT_EQ(base_adr[2], cases[i].tested);
        EXPECT_EQ(base_adr[3], cases[i].control);
    }
}

// valideport over a device that answers chosen IER, IIR and MCR values.
struct Answers final : pc::PortDevice {
    std::uint8_t ier, iir, mcr;
    std::uint8_t in8(std::uint16_t port) override {
        switch (port & 7) {
        case 1: return ier;
        case 2: return iir;
        case 4: return mcr;
        default: return 0xFF;
        }
    }
    // The presence test must only read, since the address may belong to some other device; a write
    // fails the test.
    void out8(std::uint16_t, std::uint8_t) override { ADD_FAILURE() << "valideport writes"; }
};

TEST_F(SerialTest, ValideportCountsTheReservedBitTestsThatFail) {
    struct Case {
        std::uint8_t ier, iir, mcr;
        std::int16_t expected;
    };
    // The reserved bits are IER 4-7, IIR 4-5 and MCR 5-7. Each register with one of them set
    // counts -1, however many are set, so 0xFF in all three gives -3.
    const Case cases[] = {
        {0x00, 0x01, 0x00, 0},  // 0: a 16550 after power-on
        {0x0F, 0xCF, 0x1F, 0},  // 1: every defined bit set
        {0x10, 0x01, 0x00, -1}, // 2: IER bit 4
        {0x00, 0x11, 0x00, -1}, // 3: IIR bit 4
        {0x00, 0x01, 0x20, -1}, // 4: MCR bit 5
        {0x80, 0x20, 0x00, -2}, // 5
        {0xFF, 0xFF, 0xFF, -3}, // 6: nothing there
    };
    Answers answers;
    testpc.machine.bus().claim_ports(0x300, 8, answers);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        answers.ier = cases[i].ier;
        answers.iir = cases[i].iir;
        answers.mcr = cases[i].mcr;
        EXPECT_EQ(valideport(0x300), cases[i].expected);
    }
    EXPECT_EQ(valideport(0x3A0), -3) << "open bus";
}

TEST_F(SerialTest, AnOpenLineWithItsOwnDeviceAnswersTooAndKeepsItsHandler) {
    // IR4 open before the test, served by the BIOS's handler, and a device firing on it.
    testpc.pic->set_boot_mask(0xA8);
    testpc.machine.reset();
    const pc::Vector bios_handler = pc::getvect(0x0C);
    testpc.port(0x2A0, 5);
    testpc.source(4, 20);
    EXPECT_EQ(knrstest(0x2A0), 0) << "lines 4 and 5 both answered";
    EXPECT_EQ(pc::inportb(0x21), 0xA8);
    EXPECT_EQ(pc::getvect(0x0C), bios_handler);
    EXPECT_EQ(testpc.pic->isr(), 0x00);
}

TEST_F(SerialTest, StaticsAreZeroAfterLoad) {
    testpc.port(0x2A0, 5);
    // The search fills the globals first, so the zeros below can only come from the reload.
    DetectKNRS();
    setup_load_statics();
    EXPECT_EQ(TableAdd[0], 0);
    EXPECT_EQ(base_adr[0], 0);
    EXPECT_EQ(int_mask, 0);
    EXPECT_EQ(int_number, 0);
    EXPECT_EQ(static_cast<int>(status_interrupt), 0);
    EXPECT_EQ(line_control[0].var, 0);
    EXPECT_EQ(interrupt_save, pc::Vector{});
}

} // namespace
