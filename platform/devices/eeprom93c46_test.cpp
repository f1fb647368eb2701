// The 93C46 at pin level, driven by a Microwire master written from the datasheet's timing
// diagrams (not by the installer's routines).
#include "platform/devices/eeprom93c46.h"

#include "platform/bus/machine.h"

#include <gtest/gtest.h>

#include <sstream>

namespace pc {
namespace {

// Each pin change and each status poll spends this long, so a poll count converts straight to
// time: 3000 polls are 3 ms.
constexpr timing::Nanoseconds half_clock = 1'000; // 500 kHz, well inside the chip's 1 MHz

class Microwire {
  public:
    Microwire(Machine& m, Eeprom93C46& chip) : m_(m), chip_(chip) {}

    void select() { pins(true, false, false); }
    void deselect() { pins(false, false, false); }
    // DI is set while SK is low, held over the rising edge that samples it, and SK ends low so
    // that the next call makes a new edge. DO can be read right after the call.
    void clock_bit(bool di) {
        pins(true, false, di);
        pins(true, true, di);
        pins(true, false, di);
    }
    // Sends the highest of the count bits first: bits(0b10, 2) clocks 1, then 0.
    void bits(unsigned value, int count) {
        for (int i = count - 1; i >= 0; --i)
            clock_bit(value >> i & 1);
    }
    // Start bit, opcode, address.
    void command(unsigned opcode, unsigned address) {
        // CS has to fall and rise again so that the chip waits for a new start bit, whatever state
        // the last caller left. CS stays high on return: the caller goes on with data bits or ends
        // the command with deselect.
        deselect();
        select();
        clock_bit(true);
        bits(opcode, 2);
        bits(address, 6);
    }
    std::uint16_t read(unsigned address) {
        command(0b10, address);
        // The dummy bit is on DO after the last address clock, so it is sampled here without a
        // further clock.
        EXPECT_FALSE(chip_.data_out()) << "the dummy 0 precedes the data";
        const std::uint16_t word = shift_in();
        deselect();
        return word;
    }
    std::uint16_t shift_in() {
        std::uint16_t word = 0;
        for (int i = 0; i < 16; ++i) {
            // Clock first, then sample: each rising edge puts the next bit on DO. Sampling first
            // would take the dummy 0 as bit 15 and lose bit 0.
            clock_bit(false);
            word = static_cast<std::uint16_t>(word << 1 | chip_.data_out());
        }
        return word;
    }
    void ewen() { extended(0b11); }
    void ewds() { extended(0b00); }
    // The top two address bits select the command and the low four don't matter: 0b11 becomes
    // 110000, which is EWEN.
    void extended(unsigned top) {
        command(0b00, top << 4);
        deselect();
    }
    // Ends a programming command and polls ready/busy: the number of busy samples, or -1 when
    // the chip was still busy after `limit` samples.
    long finish_and_wait(long limit = 100'000) {
        // The falling CS starts the cycle, and raising it again puts the ready/busy status on DO.
        // A result of 0 means that the first sample was already ready, so no cycle ran.
        deselect();
        select();
        for (long polls = 0; polls < limit; ++polls) {
            if (chip_.data_out()) {
                deselect();
                return polls;
            }
            // Time has to pass between samples or the cycle would not end. The default limit
            // covers 100 ms, far beyond the 6 ms of the longest cycle.
            m_.spend(half_clock);
        }
        deselect();
        return -1;
    }
    long erase(unsigned address) {
        command(0b11, address);
        return finish_and_wait();
    }
    long write(unsigned address, std::uint16_t value) {
        command(0b01, address);
        bits(value, 16);
        return finish_and_wait();
    }

  private:
    void pins(bool cs, bool sk, bool di) {
        chip_.set_pins(cs, sk, di);
        m_.spend(half_clock);
    }
    Machine& m_;
    Eeprom93C46& chip_;
};

struct Eeprom : ::testing::Test {
    Machine machine;
    Eeprom93C46 chip{machine};
    Microwire wire{machine, chip};
    void SetUp() override {
        chip.power_on();
        std::array<std::uint16_t, 64> words{};
        // Each word repeats its own address in both bytes (word 5 is 0x0505), so a read from a
        // wrong address shows.
        for (unsigned i = 0; i < 64; ++i)
            words[i] = static_cast<std::uint16_t>(0x0101 * i);
        chip.cells().load(words);
    }
};

TEST_F(Eeprom, ReadGivesTheDummyZeroThenTheWordMostSignificantBitFirst) {
    EXPECT_EQ(wire.read(1), 0x0101);
    EXPECT_EQ(wire.read(63), 0x3F3F);
    std::array<std::uint16_t, 64> words{};
    // Only the first and last bits are set, so a word shifted by one place can't pass.
    words[5] = 0x8001;
    chip.cells().load(words);
    EXPECT_EQ(wire.read(5), 0x8001);
}

TEST_F(Eeprom, LeadingZerosBeforeTheStartBitAreIgnored) {
    wire.deselect();
    wire.select();
    // The frame is built by hand here because command() sends the start bit straight after
    // select().
    wire.bits(0, 3);
    wire.clock_bit(true);
    wire.bits(0b10, 2);
    wire.bits(7, 6);
    EXPECT_FALSE(chip.data_out());
    EXPECT_EQ(wire.shift_in(), 0x0707);
}

TEST_F(Eeprom, FurtherClocksReadTheNextWordWithoutAnotherDummyBit) {
    wire.command(0b10, 63);
    EXPECT_EQ(wire.shift_in(), 0x3F3F);
    EXPECT_EQ(wire.shift_in(), 0x0000) << "the address wraps to word 0";
    EXPECT_EQ(wire.shift_in(), 0x0101);
}

TEST_F(Eeprom, ProgrammingIsRefusedUntilWriteIsEnabled) {
    EXPECT_FALSE(chip.write_enabled()) << "power-on state";
    EXPECT_EQ(wire.erase(2), 0) << "a refused command starts no cycle";
    EXPECT_EQ(wire.write(2, 0x1234), 0);
    EXPECT_EQ(chip.cells().read(2), 0x0202);
    wire.ewen();
    EXPECT_TRUE(chip.write_enabled());
    EXPECT_GT(wire.write(2, 0x1234), 0);
    EXPECT_EQ(chip.cells().read(2), 0x1234);
    wire.ewds();
    EXPECT_EQ(wire.write(2, 0x5678), 0);
    EXPECT_EQ(wire.read(2), 0x1234);
}

TEST_F(Eeprom, EraseAndWriteAreBusyForTheProgrammingTime) {
    wire.ewen();
    const long polls = wire.erase(9);
    EXPECT_EQ(chip.cells().read(9), 0xFFFF);
    // Each poll takes one half clock: the chip is busy for tWP.
    const long expected = static_cast<long>(EepromCells::tWP / half_clock);
    // 3 ms at 1 µs a poll makes 3000. The deselect and select before the first sample already use
    // up about two of them, hence the tolerance.
    EXPECT_NEAR(polls, expected, 3);
    EXPECT_NEAR(wire.write(9, 0xC58A), expected, 3);
    EXPECT_EQ(wire.read(9), 0xC58A);
}

TEST_F(Eeprom, ABusyChipIgnoresCommands) {
    wire.ewen();
    wire.command(0b11, 4);
    wire.deselect(); // the erase starts
    // The whole second command takes 25 bits of 3 µs, far less than 3 ms, so it falls entirely
    // within the erase.
    wire.command(0b01, 5);
    wire.bits(0x1111, 16);
    wire.deselect();
    machine.spend(EepromCells::tWP);
    EXPECT_EQ(chip.cells().read(4), 0xFFFF);
    EXPECT_EQ(chip.cells().read(5), 0x0505);
}

TEST_F(Eeprom, DeselectingBeforeTheCommandIsCompleteAbortsIt) {
    wire.ewen();
    wire.command(0b01, 3);
    wire.bits(0xAB, 8); // half the data
    EXPECT_EQ(wire.finish_and_wait(), 0);
    EXPECT_EQ(chip.cells().read(3), 0x0303);
}

TEST_F(Eeprom, EraseAllAndWriteAll) {
    wire.ewen();
    // Opcode 00 with address 100000 is ERAL; 010000 below is WRAL, which also takes 16 data bits.
    // The wait between them matters, as a busy chip would ignore the WRAL.
    wire.command(0b00, 0b10 << 4);
    EXPECT_GT(wire.finish_and_wait(), 0);
    for (unsigned a = 0; a < 64; ++a)
        EXPECT_EQ(chip.cells().read(a), 0xFFFF) << a;
    wire.command(0b00, 0b01 << 4);
    wire.bits(0x5AA5, 16);
    EXPECT_GT(wire.finish_and_wait(), 0);
    for (unsigned a = 0; a < 64; ++a)
        EXPECT_EQ(chip.cells().read(a), 0x5AA5) << a;
}

TEST_F(Eeprom, AStuckChipNeverGetsReadyAndKeepsItsContents) {
    chip.cells().set_stuck(true);
    wire.ewen();
    // -1 comes after 100,000 busy samples, or 100 ms of machine time.
    EXPECT_EQ(wire.erase(6), -1);
    machine.spend(timing::milliseconds(1000));
    wire.select();
    EXPECT_FALSE(chip.data_out()) << "still busy a second later";
    wire.deselect();
    EXPECT_EQ(chip.cells().read(6), 0x0606);
}

TEST_F(Eeprom, TraceDecodesTheCommands) {
    std::ostringstream out;
    machine.trace().enable(out, {"eeprom"});
    wire.read(1);
    wire.ewen();
    wire.erase(0);
    wire.write(0, 0xC58A);
    wire.ewds();
    wire.write(0, 0x0001);
    const std::string text = out.str();
    // Each line is searched for on its own, so their order isn't checked.
    for (const char* line : {"eeprom: READ 1 -> 0x0101\n", "eeprom: EWEN\n", "eeprom: ERASE 0\n",
                             "eeprom: WRITE 0 0xC58A\n", "eeprom: EWDS\n",
                             "eeprom: WRITE 0 0x0001 refused: write disabled\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " missing in\n" << text;
    EXPECT_NE(text.find("eeprom: busy for "), std::string::npos) << text;
}

} // namespace
} // namespace pc
