// EEPROMREAD and EEPROMWRITE against the switcher card's 93C46, and against a register that
// records every access, for the store counts and the ready wait's limit.
#include "setup/hardware/eeprom.h"

#include "platform/bus/pc.h"
#include "platform/devices/switcher_card.h"
#include "setup/control/state.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

constexpr pc::FarPtr eeprom_port = pc::make_far(0xB000, 0xF060);
constexpr std::uint16_t CS = 0x0400, SK = 0x0080, DI = 0x0040, DO = 0x0020;

// Runs the functions against the modelled card. The trace is switched on last, so the commands it
// holds come from the test body and not from the preparation.
struct OnTheCard : ::testing::Test {
    pc::Machine machine;
    pc::MachineBinding bind{machine};
    pc::SwitcherCard& card = machine.add<pc::SwitcherCard>(machine, 0xD000);
    std::ostringstream trace;

    void SetUp() override {
        setup_load_statics();
        std::array<std::uint16_t, 64> words{};
        for (unsigned i = 0; i < 64; ++i)
            words[i] = static_cast<std::uint16_t>(0x0101 * i);
        // Only the first and the last bit are set, so a read that is shifted by one place cannot
        // give the right word.
        words[5] = 0x8001;
        card.eeprom().cells().load(words);
        pc::pokeb(0xD000, 0x3E58, 0x85);
        machine.trace().enable(trace, {"eeprom"});
    }
    // Joins the traced commands into one string and leaves out the busy lines, so a test can
    // compare the exact order of commands. The 8 added to the position is the length of the
    // "eeprom: " prefix.
    std::string commands() {
        std::string text = trace.str(), out;
        for (std::size_t at = 0; (at = text.find("eeprom: ", at)) != std::string::npos;) {
            at += 8;
            const std::size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end - at);
            if (line.rfind("busy", 0) != 0) out += line + "; ";
        }
        return out;
    }
};

TEST_F(OnTheCard, ReadUsesTheLowSixAddressBits) {
    struct Case {
        std::uint16_t address, word;
    } const cases[] = {{0, 0x0000},  {1, 0x0101},  {5, 0x8001},
                       {63, 0x3F3F}, {64, 0x0000}, {70, 0x0606}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(EEPROMREAD(eeprom_port, c.address), c.word);
    }
}

TEST_F(OnTheCard, WriteErasesWritesAndDisables) {
    EXPECT_EQ(EEPROMWRITE(eeprom_port, 7, 0xC58A), 1);
    EXPECT_EQ(card.eeprom().cells().read(7), 0xC58A);
    EXPECT_EQ(commands(), "EWEN; ERASE 7; WRITE 7 0xC58A; EWDS; ");
    EXPECT_FALSE(card.eeprom().write_enabled());
    EXPECT_NE(trace.str().find("busy for "), std::string::npos);
}

TEST_F(OnTheCard, WritingAllOnesOnlyErases) {
    EXPECT_EQ(EEPROMWRITE(eeprom_port, 66, 0xFFFF), 1);
    EXPECT_EQ(card.eeprom().cells().read(2), 0xFFFF) << "address 66 is word 2";
    EXPECT_EQ(commands(), "EWEN; ERASE 2; EWDS; ");
}

TEST_F(OnTheCard, AStuckChipFailsAfterTheEraseAndStaysWriteEnabled) {
    card.eeprom().cells().set_stuck(true);
    EXPECT_EQ(EEPROMWRITE(eeprom_port, 3, 0x1234), 0);
    EXPECT_EQ(commands(), "EWEN; ERASE 3; ");
    EXPECT_TRUE(card.eeprom().write_enabled());
    EXPECT_EQ(card.eeprom().cells().read(3), 0x0303);
    EXPECT_EQ(card.port_register() & (CS | SK | DI), 0);
}

TEST_F(OnTheCard, BothLeaveTheRegisterAtTheCopyWithTheLinesClear) {
    cTBCControlRegCopy = 0x1000 | CS | SK | DI;
    EEPROMREAD(eeprom_port, 1);
    EXPECT_EQ(card.port_register(), 0x1000);
    EEPROMWRITE(eeprom_port, 1, 0x0101);
    EXPECT_EQ(card.port_register(), 0x1000);
}

// A port register that records the stores and answers loads from a script.
struct Recorder final : pc::MemoryDevice {
    std::vector<std::uint16_t> stores;
    unsigned loads = 0;
    unsigned ready_at_load = 0; // DO reads 1 from this load on (1-based); 0: never
    std::uint8_t read8(std::uint32_t) override { return 0xFF; }
    void write8(std::uint32_t, std::uint8_t) override {}
    std::uint16_t read16(std::uint32_t) override {
        ++loads;
        return (ready_at_load && loads >= ready_at_load) ? DO : 0;
    }
    void write16(std::uint32_t, std::uint16_t v) override { stores.push_back(v); }
};

struct OnARecorder : ::testing::Test {
    pc::Machine machine;
    pc::MachineBinding bind{machine};
    Recorder reg;
    void SetUp() override {
        setup_load_statics();
        machine.bus().claim_memory(0xBF060, 16, reg);
    }
};

TEST_F(OnARecorder, ReadTimingIsInTheStoreCounts) {
    cTBCControlRegCopy = 0x0800;
    EEPROMREAD(eeprom_port, 0x2A);
    // Head 2 + 4 bits, 6 address bits, 16 data bits and one more pulse of 12 stores, release.
    EXPECT_EQ(reg.stores.size(), 2u + (4 + 6 + 16 + 1) * 12 + 1);
    EXPECT_EQ(reg.loads, 16u);
    for (std::uint16_t v : reg.stores)
        ASSERT_EQ(v & ~(CS | SK | DI), 0x0800) << "copy bits kept";
    // The address bits 101010 ride on DI during the high phase of pulses 5 to 10.
    std::string di;
    for (int bit = 0; bit < 10; ++bit)
        di += (reg.stores[2 + bit * 12 + 4] & DI) ? '1' : '0';
    EXPECT_EQ(di, "0110101010");
    EXPECT_EQ(reg.stores.back(), 0x0800);
}

TEST_F(OnARecorder, ReadyWaitGivesUpAtTheLoadLimit) {
    struct Case {
        unsigned ready_at_load;
        std::int16_t result;
    } const cases[] = {{1, 1}, {65534, 1}, {65535, 0}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ready_at_load);
        reg.stores.clear();
        reg.loads = 0;
        reg.ready_at_load = c.ready_at_load;
        EXPECT_EQ(EEPROMWRITE(eeprom_port, 0, 0xFFFF), c.result);
        if (!c.result) {
            EXPECT_EQ(reg.loads, 65535u);
        }
        EXPECT_EQ(reg.stores.back() & (CS | SK | DI), 0);
    }
}

} // namespace
