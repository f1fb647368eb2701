// Which of the PC's 25 rows a terminal shows when it has fewer.
#include "platform/conio/terminal.h"

#include "platform/bus/machine.h"
#include "platform/conio/conio.h"

#include <gtest/gtest.h>

namespace conio {
namespace {

TEST(TerminalRows, TwentyFourRowsLeaveOutABareBottomEdgeElseFollowTheCursor) {
    const struct {
        const char* what;
        const char* row25; // what the PC's last row holds, from its first column
        int cursor_row;    // 1-based; 0: the cursor is off
        int terminal_rows;
        int first_shown; // 0-based
    } cases[] = {
        {"all 25 fit", "Status text", 25, 25, 0},
        {"a taller terminal", "Status text", 25, 40, 0},
        {"row 25 blank", "", 25, 24, 0},
        {"row 25 the frame's bottom edge", "\xC8\xCD\xCD\xCD\xBC", 25, 24, 0},
        {"a single frame's edge", "\xC0\xC4\xC4\xD9", 12, 24, 0},
        {"text on row 25, the cursor there", "\xBA Please wait", 25, 24, 1},
        {"text on row 25, the cursor above", "\xBA Please wait", 10, 24, 0},
        {"text on row 25, the cursor off", "\xBA Please wait", 0, 24, 0},
        {"text on row 25, the cursor on row 24", "Press any key", 24, 24, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pc::Machine machine;
        pc::Vga& vga = machine.add<pc::Vga>(machine);
        pc::MachineBinding bind{machine};
        int column = 0;
        for (const char* p = c.row25; *p; ++p)
            vga.set_cell(24, column++, {static_cast<std::uint8_t>(*p), 0x1F});
        if (c.cursor_row > 0) {
            gotoxy(1, c.cursor_row);
        } else {
            machine.out16(0x3D4, 0x200A); // cursor start register: the cursor off
        }
        EXPECT_EQ(first_shown_row(vga, c.terminal_rows), c.first_shown);
    }
}

} // namespace
} // namespace conio
