/*
 * Tests how a machine file goes from text to devices in two steps: parsing checks the text and
 * collects builders, and build_machine then runs them against a MachineContext. Two small
 * handlers, card and port, have builders that append text lines to the fixture's record, so order
 * and values can be compared as strings. Other tests use the real tables, the context's hooks and
 * thousands of damaged texts. The test builders write through a global pointer, so they may run
 * only while a fixture is set up.
 */
#include "tools/kineta-pc/machine_file.h"

#include "platform/bus/machine.h"

#include <gtest/gtest.h>

#include <random>

namespace launcher {
namespace {

// Two tables of the kind the devices have: one table with a nested array of tables, and one
// written [[port]] per device. What they read lands in `built`.
struct Built {
    std::vector<std::string> lines;
};
// The builders look at this when they run, not when they are created, so build_machine must be
// called between SetUp and TearDown.
Built* built = nullptr;

Builder read_card(Table& table) {
    // Without a default a missing key gives an empty optional, so segment 0 stays valid and only
    // absence is refused. The four-argument form used for the rom sizes returns its default
    // instead.
    const auto segment = table.integer("segment", 0, 0xFFFF);
    if (!segment) table.fail_here("[card] needs segment");
    const bool stuck = table.boolean("stuck", false);
    std::vector<std::int64_t> rom_sizes;
    for (Table& rom : table.tables("roms"))
        rom_sizes.push_back(rom.integer("size", 1, 0, 255));
    // Captures copies, since the locals above are gone by the time build_machine calls this.
    return [=](MachineContext&) {
        std::string line = "card " + std::to_string(*segment) + (stuck ? " stuck" : "");
        for (auto size : rom_sizes)
            line += " rom " + std::to_string(size);
        built->lines.push_back(line);
    };
}

Builder read_port(Table& table) {
    const auto base = table.integer("base", 0x100, 0x3FF);
    const auto irq = table.integer("irq", 0, 0, 15);
    if (!base) table.fail_here("[[port]] needs base");
    return [=](MachineContext&) {
        built->lines.push_back("port " + std::to_string(*base) + " irq " + std::to_string(irq));
    };
}

// The order here is the build order, and the flag chooses the form: false takes one [card], true
// takes repeated [[port]] tables.
const TableHandler test_handlers[] = {
    {"card", false, read_card},
    {"port", true, read_port},
};

// Passes only the two test handlers, so the real tables are unknown here; case 6 below relies on
// that with [graphics].
MachineFile parse(std::string_view text) {
    return parse_machine_file(text, "pc/machine.toml", test_handlers);
}

struct MachineFileTest : ::testing::Test {
    Built result;
    pc::Machine machine;
    MachineContext context{machine, "pc"};
    void SetUp() override { built = &result; }
    void TearDown() override { built = nullptr; }
};

// The file puts a port before the card, yet the card is built first; the ports keep their file
// order. The expected numbers are decimal: 0xD000 is 53248, 0x40 is 64, 0x2A0 is 672 and 0x2A8 is
// 680. The empty rom table gets the default size 1, the second port the default irq 0.
TEST_F(MachineFileTest, BuildsInHandlerOrderWhateverTheFileOrder) {
    const MachineFile file = parse("name = \"Two ports\"\n"
                                   "[[port]]\nbase = 0x2A0\nirq = 5\n"
                                   "[card]\nsegment = 0xD000\nroms = [ { size = 0x40 }, {} ]\n"
                                   "[[port]]\nbase = 0x2A8\n");
    EXPECT_EQ(file.name, "Two ports");
    EXPECT_TRUE(result.lines.empty()) << "nothing may be built while the file is read";
    build_machine(file, context);
    EXPECT_EQ(result.lines, (std::vector<std::string>{"card 53248 rom 64 rom 1", "port 672 irq 5",
                                                      "port 680 irq 0"}));
}

TEST_F(MachineFileTest, AnEmptyFileIsAMachineWithoutDevices) {
    const MachineFile file = parse("");
    EXPECT_EQ(file.name, "");
    EXPECT_TRUE(file.builders.empty());
}

TEST_F(MachineFileTest, ErrorsNameTheLineAndColumn) {
    struct Case {
        const char* text;
        int line, column;
        const char* message_part;
    };
    const Case cases[] = {
        /* 0 */ {"name = \"x\"\n[card]\nsegment = 0xD000\nsegmnet = 1\n", 4, 1,
                 "unknown key 'segmnet' in [card]"},
        /* 1 */ {"[card]\nsegment = 0x10000\n", 2, 11, "[card] segment: must be from 0 to 65535"},
        /* 2 */ {"[card]\nsegment = \"D000\"\n", 2, 11, "must be an integer, not a string"},
        /* 3 */ {"[card]\nsegment = 1\nstuck = 1\n", 3, 9, "must be true or false"},
        /* 4 */
        {"[card]\nsegment = 1\nroms = [ { size = 1, sise = 2 } ]\n", 3, 22,
         "unknown key 'sise' in [card.roms[0]]"},
        /* 5 */ {"[card]\nsegment = 1\nroms = [ 5 ]\n", 3, 10, "must be a table"},
        /* 6 */ {"\n\n[graphics]\nsegment = 1\n", 3, 2, "unknown table [graphics]"},
        /* 7 */ {"colour = 3\n", 1, 1, "unknown key 'colour' in the top level"},
        /* 8 */ {"[port]\nbase = 0x2A0\n", 1, 1, "[port] must be written [[port]]"},
        /* 9 */ {"[[card]]\nsegment = 1\n", 1, 1, "[card] must be a table"},
        /* 10 */ {"[[port]]\nbase = 0x2A0\n[[port]]\nirq = 3\n", 3, 1, "[[port]] needs base"},
        /* 11 */ {"[card]\nsegment = 1\n[card]\n", 3, 1, "redefin"},
        /* 12 */ {"name = \n", 1, 8, ""},
        /* 13 */ {"name = 3\n", 1, 8, "name: must be a string"},
        /* 14 */
        {"[[port]]\nbase = 0x2A0\nirq = 16\n", 3, 7, "[port[0]] irq: must be from 0 to 15"},
        /* 15 */ {"[card]\nsegment = 1\n[card.extra]\nx = 1\n", 3, 7, "unknown table [card.extra]"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        try {
            parse(cases[i].text);
            ADD_FAILURE() << "accepted: " << cases[i].text;
        } catch (const MachineFileError& error) {
            EXPECT_EQ(error.file(), "pc/machine.toml");
            EXPECT_EQ(error.line(), cases[i].line) << error.what();
            EXPECT_EQ(error.column(), cases[i].column) << error.what();
            EXPECT_NE(error.message().find(cases[i].message_part), std::string::npos)
                << error.what();
            const std::string what = error.what();
            // rfind with position 0 can match only at the beginning, so this is a prefix test:
            // case 0 needs a text starting with pc/machine.toml:4:.
            EXPECT_EQ(what.rfind("pc/machine.toml:" + std::to_string(cases[i].line) + ":", 0), 0u)
                << what;
            EXPECT_EQ(what.find('\n'), std::string::npos) << "one line: " << what;
        }
    }
}

TEST_F(MachineFileTest, ContextHooksRunWhenTheRunAsks) {
    int boots = 0, saves = 0;
    context.on_boot([&] { ++boots; });
    context.on_save([&] { ++saves; });
    context.add_report_field("eeprom", [] { return nlohmann::json::array({1, 2}); });
    context.booted();
    context.booted();
    context.save();
    nlohmann::json report = {{"machine", "m"}};
    context.fill_report(report);
    EXPECT_EQ(boots, 2);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(report, (nlohmann::json{{"machine", "m"}, {"eeprom", {1, 2}}}));
    EXPECT_EQ(context.nvram(), std::filesystem::path("pc") / "nvram");
}

TEST_F(MachineFileTest, TheDosTableSetsTheHeapAndRefusesTheRest) {
    // Without a handler list the real tables apply, which is why [dos] is known here. The heap
    // reaches the context only through build_machine, while the two refusals below already happen
    // in parsing.
    const MachineFile file = parse_machine_file("[dos]\nheap = 0x8000\n", "m.toml");
    build_machine(file, context);
    EXPECT_EQ(context.dos_settings().heap, 0x8000u);
    EXPECT_THROW(parse_machine_file("[dos]\nheap = 0x8000\nstack = 3\n", "m.toml"),
                 MachineFileError);
    EXPECT_THROW(parse_machine_file("[dos]\nheap = -1\n", "m.toml"), MachineFileError);
}

// Damaged files (bytes changed, cut short) are refused with a MachineFileError or read; never
// anything else. The real handlers see them, so every table's reading is exercised.
TEST_F(MachineFileTest, DamagedFilesGiveAMachineFileErrorOrAMachine) {
    const std::string good = "name = \"m\"\n[dos]\nheap = 0x8000\n"
                             "[memory]\nroms = [ { segment = 0xC000, size = 0x40 } ]\n"
                             "ram = [ 0xE800 ]\n[switcher]\nsegment = 0xD000\nkind = 7\n"
                             "eeprom = \"blank\"\n[graphics]\nsegment = 0xC800\n"
                             "[audio]\nslot = 3\nid = [0x58, 0x98, 0x30, 0x81]\n"
                             "functions = [ { irq = 10, dma0 = 1, dma1 = 3 }, { error = 0x83 } ]\n";
    // The undamaged text must be accepted first, or the refusals counted below would say nothing
    // about the damage.
    ASSERT_NO_THROW(parse_machine_file(good, "m.toml"));
    // The standard fixes the output of mt19937, so this seed with plain remainders gives the same
    // 3000 texts everywhere and a failure can be repeated.
    std::mt19937 random(12345);
    const std::string alphabet = "[]{}=,.\"'#\n 0x1Aaz_-+";
    int refused = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string text = good;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int c = 0; c < changes; ++c) {
            const std::size_t at = random() % text.size();
            switch (random() % 3) {
            case 0: text[at] = alphabet[random() % alphabet.size()]; break;
            case 1: text.erase(at, 1 + random() % 8); break;
            default: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
            }
            if (text.empty()) text = "x";
        }
        try {
            parse_machine_file(text, "m.toml");
        } catch (const MachineFileError& error) {
            ++refused;
            EXPECT_GE(error.line(), 1);
            EXPECT_GE(error.column(), 1);
        } catch (const std::exception& other) {
            ADD_FAILURE() << "not a MachineFileError: " << other.what() << "\n" << text;
        }
    }
    // Without this floor the test would also pass if the parser accepted every damaged text.
    EXPECT_GT(refused, 1000) << "most damage must be noticed";
}

} // namespace
} // namespace launcher
