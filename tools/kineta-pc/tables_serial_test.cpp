// [pic], [[serial]] and [[irq_source]]: what they build, and what they refuse and where.
#include "tools/kineta-pc/machine_file.h"

#include "platform/bus/machine.h"
#include "platform/devices/irq_source.h"
#include "platform/devices/knrs_card.h"
#include "platform/devices/pic8259.h"

#include "tools/kineta-pc/table_test.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace launcher {
namespace {

namespace fs = std::filesystem;

using SerialTables = testing::TableTest;

// Four tables go into one text, with [pic] last, so the mask has to take effect although the ports
// and the source are listed before it. The two ports are expected back in the order of the text:
// 0x2A0 first, then 0x1A0.
TEST_F(SerialTables, BuildsPortsSourcesAndTheControllerWithItsBootMask) {
    build("[[irq_source]]\nirq = 7\nperiod_ms = 10\n"
          "[[serial]]\nbase = 0x2A0\nirq = 5\n"
          "[[serial]]\nbase = 0x1A0\n"
          "[pic]\nmask = 0x98\n");
    auto* pic = machine.find<pc::Pic8259>();
    ASSERT_NE(pic, nullptr);
    // The source, the wired port and [pic] all share a single controller, and no table may add a
    // second one.
    EXPECT_EQ(machine.find_all<pc::Pic8259>().size(), 1u);
    EXPECT_EQ(machine.bus().in8(0x21), 0x98);
    const auto ports = machine.find_all<pc::KnrsSerialPort>();
    // Stops the test here on a wrong count, since the indexing below would otherwise run past the
    // end.
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0]->base(), 0x2A0);
    EXPECT_EQ(ports[0]->irq(), 5);
    EXPECT_EQ(ports[1]->base(), 0x1A0);
    EXPECT_EQ(ports[1]->irq(), pc::KnrsSerialPort::no_line) << "no irq: no line wired";
    // 0x2A5 is base + 5, the UART's line status register. 0x60 sets bits 5 and 6, which mean that
    // the transmitter is empty and idle.
    EXPECT_EQ(machine.bus().in8(0x2A5), 0x60) << "a UART answers";
    const auto* source = machine.find<pc::IrqSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->line(), 7);
    EXPECT_EQ(source->period(), pc::timing::milliseconds(10));
    machine.reset();
    EXPECT_EQ(machine.bus().in8(0x21), 0x98) << "the boot mask holds at every boot";
}

TEST_F(SerialTables, APortWithoutPicTableGetsTheBiosMask) {
    // The port alone is enough to bring in a controller, which then starts with the default mask.
    build("[[serial]]\nbase = 0x2A0\nirq = 5\n");
    EXPECT_EQ(machine.bus().in8(0x21), pc::Pic8259::default_boot_mask);
}

TEST_F(SerialTables, NoTableNoController) {
    build("[dos]\nheap = 1024\n");
    EXPECT_EQ(machine.find<pc::Pic8259>(), nullptr);
}

// Each expected message starts with line:column, counted from 1. A bad value is marked where the
// value begins (2:8 for the 0x2A4 after "base = "), a missing key at its table's header (1:1), an
// unknown key at the key itself (3:1).
TEST_F(SerialTables, RefusalsNameLineAndColumn) {
    struct Case {
        std::string text, expected;
    } const cases[] = {
        // 0
        {"[[serial]]\nirq = 5\n", "1:1: [serial[0]] base: missing: the port's I/O base address"},
        // 1
        {"[[serial]]\nbase = 0x2A4\n", "2:8: [serial[0]] base: must be a multiple of 8, not 0x2A4"},
        // 2
        {"[[serial]]\nbase = 0x2A0\nirq = 10\n",
         "3:7: [serial[0]] irq: lines 8-15 belong to the second interrupt controller, which this "
         "PC does not have"},
        // 3
        {"[[serial]]\nbase = 0x2A0\n[[serial]]\nbase = 0x2A0\n",
         "4:8: [serial[1]] base: 0x2A0-0x2A7 is already claimed by another device (serial)"},
        // 4
        {"[[irq_source]]\nirq = 7\n",
         "1:1: [irq_source[0]] period_ms: missing: the time between two interrupts, in ms"},
        // 5
        {"[[irq_source]]\nirq = 7\nperiod_ms = 0\n",
         "3:13: [irq_source[0]] period_ms: must be from 1 to 3600000 (0x36EE80), not 0"},
        // 6
        {"[pic]\nmask = 0x100\n", "2:8: [pic] mask: must be from 0 to 255, not 256"},
        // 7
        {"[serial]\nbase = 0x2A0\n", ""},
        // 8
        {"[[serial]]\nbase = 0x2A0\nline = 5\n", "3:1: unknown key 'line' in [serial[0]]"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The traced index matches the numbers written beside the cases, so a case inserted in the
        // middle shifts the ones after it.
        SCOPED_TRACE(i);
        const std::string got = refusal(cases[i].text);
        // An empty expected text stands for "refused, wording not checked", which case 7 uses.
        if (cases[i].expected.empty())
            EXPECT_FALSE(got.empty()) << "a single [serial] table must be refused";
        else
            EXPECT_EQ(got, cases[i].expected);
    }
}

} // namespace
} // namespace launcher
