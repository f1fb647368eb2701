// [driver]: the board the resident graphics driver describes, read from machine.toml.
#include "platform/bus/machine.h"
#include "platform/vizzdrv/board.h"
#include "tools/kineta-pc/machine_file.h"

#include <gtest/gtest.h>

namespace launcher {
namespace {

// `machine` is declared before `context` because members are constructed in that order and the
// context is given the machine.
struct DriverTable : ::testing::Test {
    pc::Machine machine;
    MachineContext context{machine, "pc"};

    // Returns null when the text has no [driver] table. The board belongs to `machine`, so the
    // pointer must not outlive the fixture.
    const vizzdrv::Board* build(std::string_view text) {
        build_machine(parse_machine_file(text, "pc/machine.toml"), context);
        return machine.find<vizzdrv::Board>();
    }
};

// Three elements are listed to cover the ways of overriding: 10 moves both windows, 5 gives only
// power-up bytes, and 3 removes only its register window. Unlisted element 8 shows the untouched
// layout. Segment 0xD400 puts the card at 0xD4000-0xD7FFF, which holds all of these windows.
TEST_F(DriverTable, DescribesTheBoardAndItsWindows) {
    const auto* board = build("[graphics]\nsegment = 0xD400\n"
                              "[driver]\n"
                              "board_type = 0x0000\nboard_version = 3\nvariable_block = 333\n"
                              "card_index = 1\nattached = true\n"
                              "eeprom_read_fails = 10\neeprom_write_fails = 5\n"
                              "display = { al = 1, width = 720, height = 576 }\n"
                              "[[driver.element]]\nnumber = 10\n"
                              "register = 0xD5A00\nmemory = 0xD7A00\n"
                              "[[driver.element]]\nnumber = 5\n"
                              "register_bytes = [[12, 0x05], [14, 0x0B]]\n"
                              "[[driver.element]]\nnumber = 3\nregister = 0\n");
    ASSERT_NE(board, nullptr);
    const auto& d = board->description();
    EXPECT_EQ(d.board_type, 0x0000);
    EXPECT_EQ(d.board_version, 3);
    EXPECT_EQ(d.variable_block, 333);
    EXPECT_EQ(d.card_index, 1);
    EXPECT_TRUE(d.attached);
    EXPECT_EQ(d.eeprom_read_fails, 10);
    EXPECT_EQ(d.eeprom_write_fails, 5);
    EXPECT_EQ(d.display_al, 1);
    EXPECT_EQ(d.display_width, 720);
    EXPECT_EQ(d.display_height, 576);
    EXPECT_EQ(d.elements[10].register_window, 0xD5A00u);
    EXPECT_EQ(d.elements[10].memory_window, 0xD7A00u);
    EXPECT_EQ(d.elements[3].register_window, 0u) << "absent";
    // Base 0xD4000 plus 0x2300: removing the register window did not disturb this one.
    EXPECT_EQ(d.elements[3].memory_window, 0xD6300u) << "the standard layout otherwise";
    EXPECT_EQ(d.elements[8].register_window, 0xD4800u) << "inside the graphics card's window";
    // Element 5 gave no address, so its registers stay at the standard 0xD4500, and offset 12 is
    // read at 0xD450C.
    EXPECT_EQ(machine.bus().read8(0xD4500 + 12), 0x05) << "the bytes answer on the bus";
    EXPECT_EQ(machine.bus().read8(0xD4500 + 14), 0x0B);
    // Offset 0x3E60 of the card's window. The board's windows lie inside the card's and must not
    // hide the rest of it.
    EXPECT_EQ(machine.bus().read16(0xD7E60), 0x80EE) << "the card's identification still answers";
}

TEST_F(DriverTable, WithoutItNoBoardIsBuilt) {
    EXPECT_EQ(build("[graphics]\nsegment = 0xC800\n"), nullptr);
}

TEST_F(DriverTable, RefusesBadValuesAtTheirPlace) {
    struct Case {
        const char* text;
        int line;
        // Only a fragment of the message, so the wording around it may change.
        const char* says;
    } const cases[] = {
        /* 0 */ {"[driver]\nbogus = 1\n", 2, "bogus"},
        /* 1 */ {"[driver]\nvariable_block = 5000\n", 2, "variable_block"},
        /* 2 */ {"[driver]\ncard_index = 2\n", 2, "card_index"},
        /* 3 */ {"[driver]\n[[driver.element]]\nnumber = 13\n", 3, "0 to 11 and 16 to 18"},
        /* 4 */
        {"[driver]\n[[driver.element]]\nnumber = 8\nregister = 0x9000\n", 4, "conventional memory"},
        /* 5 */
        {"[driver]\n[[driver.element]]\nnumber = 5\nregister_bytes = [[24, 1]]\n", 4,
         "outside the 24-byte window"},
        /* 6 */
        {"[driver]\n[[driver.element]]\nnumber = 5\nmemory_bytes = [[1, 256]]\n", 4, "0 to 255"},
        /* 7 */
        {"[driver]\n[[driver.element]]\nnumber = 5\n[[driver.element]]\nnumber = 5\n", 5, "twice"},
        /* 8 */ {"[driver]\n[[driver.element]]\nregister = 0xC8000\n", 2, "number"},
        /* 9 */
        {"[memory]\nroms = [ { segment = 0xD000, size = 32 } ]\n"
         "[driver]\n[[driver.element]]\nnumber = 8\nregister = 0xD0000\n",
         5, "overlaps"},
        /* 10 */ {"[driver]\neeprom_read_fails = 64\n", 2, "eeprom_read_fails"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new machine for each case, because a build may stop halfway: case 9 has its ROM in
        // place by the time it is refused, and that would disturb a later case.
        pc::Machine fresh;
        MachineContext fresh_context{fresh, "pc"};
        try {
            build_machine(parse_machine_file(c.text, "pc/machine.toml"), fresh_context);
            // Reached only when nothing was thrown. It records the failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const MachineFileError& e) {
            EXPECT_EQ(e.file(), "pc/machine.toml");
            EXPECT_EQ(e.line(), c.line) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace launcher
