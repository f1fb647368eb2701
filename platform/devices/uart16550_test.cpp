/*
 * Drives the UART through its registers, pins and virtual clock, and checks register values, INTR
 * edges and characters sent. The fixture records each change of INTR in edges and each transmitted
 * character in sent. Time moves only when a test calls clock.advance, so the expected moments are
 * exact to the nanosecond. Register reads have side effects, so the order of the reads is part of
 * what many tests check.
 */
#include "platform/devices/uart16550.h"

#include <gtest/gtest.h>

#include <vector>

namespace pc {
namespace {

using U = Uart16550;

// A UART alone on a clock, its INTR edges and line output recorded.
struct UartTest : ::testing::Test {
    // Declared before the UART, which keeps a reference to it and cancels events on it when
    // destroyed; members are destroyed in reverse order.
    VirtualClock clock;
    std::vector<bool> edges;
    std::vector<std::uint8_t> sent;
    U uart{clock, [this](bool level) { edges.push_back(level); }};

    UartTest() {
        uart.on_transmit([this](std::uint8_t c) { sent.push_back(c); });
    }
    std::uint8_t in(std::uint8_t r) { return uart.read(r); }
    void out(std::uint8_t r, std::uint8_t v) { uart.write(r, v); }
    // The second LCR write clears DLAB again, so offsets 0 and 1 reach RBR/THR and IER afterwards.
    // The lcr argument must therefore have bit 7 clear.
    void set_divisor(std::uint16_t d, std::uint8_t lcr) {
        out(U::lcr, U::lcr_dlab | lcr);
        out(U::rbr_thr, static_cast<std::uint8_t>(d));
        out(U::ier, static_cast<std::uint8_t>(d >> 8));
        out(U::lcr, lcr);
    }
};

TEST_F(UartTest, PowerOnValuesAreTheDatasheetResetValues) {
    EXPECT_EQ(in(U::ier), 0x00);
    EXPECT_EQ(in(U::iir_fcr), 0x01);
    EXPECT_EQ(in(U::lcr), 0x00);
    EXPECT_EQ(in(U::mcr), 0x00);
    // THRE and TEMT, 0x20 | 0x40: both transmitter stages are empty.
    EXPECT_EQ(in(U::lsr), 0x60);
    EXPECT_EQ(in(U::msr), 0x00) << "nothing connected: no modem inputs";
    EXPECT_FALSE(uart.intr());
}

TEST_F(UartTest, ReservedBitsOfIerIirAndMcrReadZero) {
    out(U::ier, 0xFF);
    out(U::mcr, 0xFF);
    EXPECT_EQ(in(U::ier), 0x0F);
    EXPECT_EQ(in(U::mcr), 0x1F);
    // Turns the FIFOs on, so IIR bits 7-6 are set; the mask in the check looks only at bits 5-4.
    out(U::iir_fcr, 0xC7);
    EXPECT_EQ(in(U::iir_fcr)&0x30, 0x00);
}

TEST_F(UartTest, DlabSwitchesOffsetsZeroAndOneToTheDivisorLatch) {
    out(U::ier, 0x05);
    // DLAB plus 8 data bits. The two writes that follow fill the low and high byte of the divisor,
    // giving 0x010C.
    out(U::lcr, 0x83);
    out(U::rbr_thr, 0x0C);
    out(U::ier, 0x01);
    EXPECT_EQ(uart.divisor(), 0x010C);
    EXPECT_EQ(in(U::rbr_thr), 0x0C);
    EXPECT_EQ(in(U::ier), 0x01);
    EXPECT_EQ(uart.transmit_count(), 0u) << "a DLL write is not a character";
    out(U::lcr, 0x03);
    EXPECT_EQ(in(U::ier), 0x05) << "IER kept its value behind the latch";
    EXPECT_EQ(in(U::lcr), 0x03);
}

TEST_F(UartTest, ScratchRegisterHoldsAnyByteAndSurvivesMasterReset) {
    for (const std::uint8_t v : {0x00, 0x80, 0x5A, 0xFF}) {
        SCOPED_TRACE(static_cast<int>(v));
        out(U::scr, v);
        EXPECT_EQ(in(U::scr), v);
    }
    // Gives the divisor and LCR values that differ from their initial ones, so the checks can tell
    // what the reset keeps from what it clears. The scratch register still holds 0xFF from the
    // last pass of the loop.
    set_divisor(3, 0x0F);
    uart.reset();
    EXPECT_EQ(in(U::scr), 0xFF);
    EXPECT_EQ(uart.divisor(), 3);
    EXPECT_EQ(in(U::lcr), 0x00);
}

TEST_F(UartTest, EnablingThrEmptyWhileEmptyInterruptsAndTheIirReadClearsIt) {
    out(U::ier, U::ier_etbei);
    EXPECT_TRUE(uart.intr());
    EXPECT_EQ(in(U::iir_fcr), 0x02);
    EXPECT_EQ(in(U::iir_fcr), 0x01) << "the read that reported THR empty cleared it";
    EXPECT_FALSE(uart.intr());
    EXPECT_EQ(edges, (std::vector<bool>{true, false}));
    EXPECT_EQ(in(U::lsr)&U::lsr_thre, U::lsr_thre) << "THRE itself stays set";
}

TEST_F(UartTest, ReenablingThrEmptyRequestsItAgain) {
    out(U::ier, U::ier_etbei);
    in(U::iir_fcr);
    // ETBEI has to go to 0 first, because write_ier makes a request only when the bit changes from
    // 0 to 1.
    out(U::ier, 0);
    out(U::ier, U::ier_etbei);
    EXPECT_EQ(in(U::iir_fcr), 0x02);
}

TEST_F(UartTest, ThrWriteDropsTheInterruptUntilTheTransmitterTakesTheCharacter) {
    set_divisor(12, 0x03); // 9600 8N1
    out(U::ier, U::ier_etbei);
    out(U::rbr_thr, 'A');
    EXPECT_FALSE(uart.intr());
    EXPECT_EQ(in(U::lsr) & (U::lsr_thre | U::lsr_temt), 0);
    // At divisor 12 a character takes 1041666 ns, so this is 104167 ns, just past the bit time of
    // 104166 ns at which 'A' enters the shift register.
    clock.advance(uart.character_time() / 10 + 1); // one bit time later
    EXPECT_TRUE(uart.intr()) << "THR empty again: a fresh edge for an edge-triggered PIC";
    EXPECT_EQ(in(U::lsr) & (U::lsr_thre | U::lsr_temt), U::lsr_thre);
    EXPECT_EQ(edges, (std::vector<bool>{true, false, true}));
    // The character ends at 104166 + 1041666 = 1145832 ns and the clock now stands at 1145833.
    clock.advance(uart.character_time());
    EXPECT_EQ(sent, std::vector<std::uint8_t>{'A'});
    EXPECT_EQ(in(U::lsr)&U::lsr_temt, U::lsr_temt);
}

// Results are rounded down. Case 1 has 1 start, 8 data, 1 parity and 2 stop bits, or 24 half bits:
// 24 * 8 * 3 * 10^9 / 1843200 = 312500 ns.
TEST_F(UartTest, CharacterTimeFollowsDivisorAndFrame) {
    struct Case {
        std::uint16_t divisor;
        std::uint8_t lcr;
        timing::Nanoseconds expected;
    };
    const Case cases[] = {
        {12, 0x03, 1'041'666}, // 0: 9600 8N1, 10 bits
        {3, 0x0F, 312'500},    // 1: 38400 8 data, odd parity, 2 stop bits: 12 bits
        {1, 0x00, 60'763},     // 2: 115200 5N1, 7 bits
        {1, 0x04, 65'104},     // 3: 5 data bits with STB: 1.5 stop bits
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        set_divisor(cases[i].divisor, cases[i].lcr);
        EXPECT_EQ(uart.character_time(), cases[i].expected);
    }
}

TEST_F(UartTest, LoopBackFeedsTheReceiverOnVirtualTime) {
    set_divisor(12, 0x03);
    out(U::mcr, U::mcr_loop);
    out(U::rbr_thr, 0x5A);
    // One character time is not enough, since shifting began only after the one-bit load delay.
    clock.advance(uart.character_time());
    EXPECT_EQ(in(U::lsr)&U::lsr_dr, 0) << "the stop bit has not gone yet";
    clock.advance(uart.character_time() / 10 + 1);
    EXPECT_EQ(in(U::lsr)&U::lsr_dr, U::lsr_dr);
    EXPECT_EQ(in(U::rbr_thr), 0x5A);
    EXPECT_EQ(in(U::lsr)&U::lsr_dr, 0);
    EXPECT_TRUE(sent.empty()) << "nothing leaves on the line in loop-back";
}

// The cases depend on their order: reading MSR clears the deltas, so each row shows only the
// changes from the row before it. In case 1 RTS goes off and DTR on, so CTS falls, DSR rises and
// both deltas are set.
TEST_F(UartTest, LoopBackModemInputsFollowMcrWithDeltas) {
    struct Case {
        std::uint8_t mcr;
        std::uint8_t msr;
    };
    const Case cases[] = {
        {0x10 | U::mcr_rts, U::msr_cts | U::msr_dcts},                // 0
        {0x10 | U::mcr_dtr, U::msr_dsr | U::msr_ddsr | U::msr_dcts},  // 1: CTS went away
        {0x10 | U::mcr_out1, U::msr_ri | U::msr_ddsr},                // 2: RI rising sets no TERI
        {0x10 | U::mcr_out2, U::msr_dcd | U::msr_ddcd | U::msr_teri}, // 3: RI fell
        {0x10, U::msr_ddcd},                                          // 4
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        out(U::mcr, cases[i].mcr);
        EXPECT_EQ(in(U::msr), cases[i].msr);
        EXPECT_EQ(in(U::msr)&U::msr_deltas, 0) << "reading MSR clears the deltas";
    }
}

TEST_F(UartTest, ModemOutputsAreHeldInactiveInLoopBack) {
    out(U::mcr, 0x0F);
    EXPECT_TRUE(uart.dtr_out() && uart.rts_out() && uart.out1_out() && uart.out2_out());
    out(U::mcr, 0x1F);
    EXPECT_FALSE(uart.dtr_out() || uart.rts_out() || uart.out1_out() || uart.out2_out());
}

TEST_F(UartTest, LineInputsShowInMsrOutsideLoopBack) {
    uart.set_modem_inputs({.cts = true, .dsr = false, .ri = false, .dcd = true});
    EXPECT_EQ(in(U::msr), U::msr_cts | U::msr_dcd | U::msr_dcts | U::msr_ddcd);
    // The MSR read above has already cleared the deltas, so enabling EDSSI raises nothing until
    // the inputs change again.
    out(U::ier, U::ier_edssi);
    EXPECT_FALSE(uart.intr());
    uart.set_modem_inputs({});
    EXPECT_EQ(in(U::iir_fcr), 0x00) << "modem status pending";
    in(U::msr);
    EXPECT_EQ(in(U::iir_fcr), 0x01);
}

TEST_F(UartTest, ReceivedDataAndOverrunWithoutFifos) {
    out(U::ier, U::ier_erbfi | U::ier_elsi);
    uart.receive('x');
    EXPECT_EQ(in(U::iir_fcr), 0x04);
    // 'x' is still unread, so this sets the overrun bit and replaces it. Both line status and
    // received data are then pending, and IIR shows the higher one.
    uart.receive('y');
    EXPECT_EQ(in(U::iir_fcr), 0x06) << "line status outranks received data";
    EXPECT_EQ(in(U::lsr), 0x60 | U::lsr_oe | U::lsr_dr);
    EXPECT_EQ(in(U::iir_fcr), 0x04) << "reading LSR cleared the overrun";
    EXPECT_EQ(in(U::rbr_thr), 'y') << "without FIFOs the new character replaced the old";
    EXPECT_EQ(in(U::iir_fcr), 0x01);
}

TEST_F(UartTest, FifoControlSwitchesFifosAndShowsThemInIir) {
    out(U::iir_fcr, 0x01);
    EXPECT_EQ(in(U::iir_fcr), 0xC1);
    EXPECT_TRUE(uart.fifos_enabled());
    out(U::iir_fcr, 0x06); // other bits without FIFO enable: FIFOs off
    EXPECT_EQ(in(U::iir_fcr), 0x01);
    EXPECT_FALSE(uart.fifos_enabled());
}

TEST_F(UartTest, FifoTriggerLevelAndCharacterTimeout) {
    set_divisor(12, 0x03);
    out(U::iir_fcr, 0x47); // FIFOs on, both cleared, trigger 4
    out(U::ier, U::ier_erbfi);
    for (const char c : {'a', 'b', 'c'})
        uart.receive(static_cast<std::uint8_t>(c));
    EXPECT_EQ(in(U::iir_fcr), 0xC1) << "below the trigger";
    uart.receive('d');
    EXPECT_EQ(in(U::iir_fcr), 0xC4);
    // Leaves three characters, below the trigger of 4, and starts the timeout afresh; the clock
    // has not moved so far in this test.
    EXPECT_EQ(in(U::rbr_thr), 'a');
    EXPECT_EQ(in(U::iir_fcr), 0xC1);
    // Stops 1 ns short of the timeout at 4 * 1041666 = 4166664 ns, so the next advance lands
    // exactly on it.
    clock.advance(4 * uart.character_time() - 1);
    EXPECT_EQ(in(U::iir_fcr), 0xC1);
    clock.advance(1);
    EXPECT_EQ(in(U::iir_fcr), 0xCC) << "four character times without activity";
    EXPECT_EQ(in(U::rbr_thr), 'b');
    EXPECT_EQ(in(U::iir_fcr), 0xC1) << "the read cleared the timeout";
}

// The characters are their own indexes, so reading back 0 to 15 shows that the last one, 16, was
// lost and the order kept.
TEST_F(UartTest, FifoKeepsSixteenCharactersAndLosesTheSeventeenth) {
    out(U::iir_fcr, 0x07);
    for (int i = 0; i < 17; ++i)
        uart.receive(static_cast<std::uint8_t>(i));
    EXPECT_EQ(uart.receive_count(), 16u);
    EXPECT_EQ(in(U::lsr)&U::lsr_oe, U::lsr_oe);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(in(U::rbr_thr), i);
}

TEST_F(UartTest, FifoResetsEmptyTheFifosButNotTheShiftRegister) {
    set_divisor(12, 0x03);
    out(U::iir_fcr, 0x01);
    out(U::mcr, U::mcr_loop);
    uart.receive('q'); // cut off in loop-back
    EXPECT_EQ(uart.receive_count(), 0u);
    for (const char c : {'1', '2', '3'})
        out(U::rbr_thr, static_cast<std::uint8_t>(c));
    clock.advance(uart.character_time() / 10 + 1);
    EXPECT_EQ(uart.transmit_count(), 2u) << "'1' is in the shift register";
    // FIFO enable is already set, so only the transmit reset bit acts: '2' and '3' are dropped
    // while '1' goes on shifting, which is why TEMT stays clear.
    out(U::iir_fcr, 0x05);
    EXPECT_EQ(uart.transmit_count(), 0u);
    EXPECT_EQ(in(U::lsr) & (U::lsr_thre | U::lsr_temt), U::lsr_thre);
    clock.advance(uart.character_time());
    EXPECT_EQ(in(U::rbr_thr), '1');
    EXPECT_EQ(in(U::lsr)&U::lsr_temt, U::lsr_temt);
}

TEST_F(UartTest, TransmitFifoSendsBackToBack) {
    set_divisor(1, 0x03);
    out(U::iir_fcr, 0x07);
    for (const char c : {'k', 'n', 'r', 's'})
        out(U::rbr_thr, static_cast<std::uint8_t>(c));
    // The time for four characters in a row plus the first load delay: 4 * 86805 + 8680 + 1 =
    // 355901 ns, 1 ns after 's' ends. A gap between characters would leave 's' unsent.
    clock.advance(4 * uart.character_time() + uart.character_time() / 10 + 1);
    EXPECT_EQ(sent, (std::vector<std::uint8_t>{'k', 'n', 'r', 's'}));
}

// Four sources are pending before the loop: THR empty from enabling ETBEI, modem status from CTS,
// and overrun plus data from two characters without FIFOs. Each pass clears the one reported, so
// the next in priority appears.
TEST_F(UartTest, InterruptPriorityIsLineStatusDataThrEmptyModem) {
    out(U::ier, 0x0F);
    uart.set_modem_inputs({.cts = true});
    // Uses iir_value rather than a register read, which would acknowledge THR empty and take it
    // out of the sequence below.
    EXPECT_EQ(uart.iir_value(), 0x02) << "THR empty outranks modem status";
    uart.receive('1');
    uart.receive('2');
    const std::uint8_t expected[] = {0x06, 0x04, 0x02, 0x00, 0x01};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const std::uint8_t iir = in(U::iir_fcr);
        EXPECT_EQ(iir, expected[i]);
        switch (iir) {
        case 0x06: in(U::lsr); break;
        case 0x04: in(U::rbr_thr); break;
        case 0x00: in(U::msr); break;
        default: break; // the THR-empty read already cleared itself
        }
    }
    EXPECT_FALSE(uart.intr());
}

TEST_F(UartTest, IirReadReportingAnotherSourceLeavesThrEmptyPending) {
    out(U::ier, U::ier_etbei | U::ier_erbfi);
    uart.receive('z');
    EXPECT_EQ(in(U::iir_fcr), 0x04);
    in(U::rbr_thr);
    EXPECT_EQ(in(U::iir_fcr), 0x02);
    EXPECT_EQ(in(U::iir_fcr), 0x01);
}

TEST_F(UartTest, MasterResetDropsInterruptAndPendingCharacters) {
    set_divisor(12, 0x03);
    out(U::ier, U::ier_etbei);
    out(U::rbr_thr, 'w');
    // Moves 'w' into the shift register, so the reset has to cancel a transmission under way and
    // not just empty THR.
    clock.advance(uart.character_time() / 10 + 1);
    ASSERT_TRUE(uart.intr());
    uart.reset();
    EXPECT_FALSE(uart.intr());
    // Longer than 'w' would have needed to finish, so an event left running would show up in sent.
    clock.advance(2 * uart.character_time());
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(in(U::lsr), 0x60);
}

} // namespace
} // namespace pc
