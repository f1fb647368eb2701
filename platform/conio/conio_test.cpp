/*
 * Exercises the conio text calls against a virtual machine with a VGA and reads the result back
 * from the adapter's cells, its cursor and the machine's clock, then checks the screen dumps and
 * the tables that map keys and colours to a terminal. Conio acts on whichever machine is bound at
 * the moment, so each text test adds a VGA and binds the machine before its first conio call. The
 * timing and comparison tests build a fresh machine for each run, because elapsed time, cells and
 * cursor must start equal. Where conio has a direct path and a bus path, a trace, a foreign device
 * or an event falling due forces the slower one.
 */
#include "platform/conio/conio.h"

#include "platform/bus/machine.h"
#include "platform/bus/pc.h"
#include "platform/conio/screen_dump.h"
#include "platform/conio/terminal.h"
#include "platform/devices/vga.h"

#include <gtest/gtest.h>

#include <curses.h> // the key codes the terminal library gives, for the mapping table

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Cell = pc::Vga::Cell;

// The order of the members matters: the VGA is added to the machine before anything calls conio,
// because conio's state looks up the adapter once, when it is created, and keeps that pointer. The
// binding comes last, so it is undone before the machine is destroyed.
struct ConioTest : ::testing::Test {
    pc::Machine machine;
    pc::Vga& vga = machine.add<pc::Vga>(machine);
    pc::MachineBinding bind{machine};

    // Takes the row first, unlike gotoxy, and turns 1-based screen coordinates into the 0-based
    // ones of the VGA.
    Cell at(int row, int column) const { return vga.cell(row - 1, column - 1); }
    // Reads the raw code page 437 bytes of one row; it does not wrap, so column + length - 1 must
    // stay within 80.
    std::string text(int row, int column, int length) const {
        std::string s;
        for (int i = 0; i < length; ++i)
            s += static_cast<char>(at(row, column + i).character);
        return s;
    }
};

TEST_F(ConioTest, PowerOnStateIsGreyOnBlackAtTheTopLeft) {
    EXPECT_EQ(conio::wherex(), 1);
    EXPECT_EQ(conio::wherey(), 1);
    // The setters are the only way to read a colour, so each check also sets the value that the
    // next one expects back.
    EXPECT_EQ(conio::textcolor(14), 7);
    EXPECT_EQ(conio::textbackground(1), 0);
    EXPECT_EQ(conio::textcolor(4), 14) << "each call gives back the colour set before";
    EXPECT_EQ(conio::textbackground(7), 1);
}

TEST_F(ConioTest, TextGoesToTheCellsInTheCurrentColours) {
    conio::textcolor(14);
    conio::textbackground(1);
    conio::gotoxy(10, 3);
    conio::cputs("Hi\xC9");
    // The attribute is background << 4 | foreground, here 1 << 4 | 14 = 0x1E.
    EXPECT_EQ(at(3, 10), (Cell{'H', 0x1E}));
    EXPECT_EQ(at(3, 12), (Cell{0xC9, 0x1E}));
    // The cell after the text keeps the power-on attribute 0x07: the colours apply to written
    // cells only.
    EXPECT_EQ(at(3, 13), (Cell{' ', 0x07}));
    EXPECT_EQ(conio::wherex(), 13);
    conio::putch('!');
    EXPECT_EQ(at(3, 13), (Cell{'!', 0x1E}));
    ASSERT_TRUE(vga.cursor());
    // The VGA's cursor counts from 0: after '!' in column 13 the position is 3:14, which reads as
    // row 2, column 13.
    EXPECT_EQ(vga.cursor()->row, 2);
    EXPECT_EQ(vga.cursor()->column, 13) << "the hardware cursor follows the position";
}

// However the cursor reaches the CRT controller (its registers directly, or bus cycles when
// they are traced or something else answers at the port), it ends in the same place at the
// same virtual time, and a trace shows both OUT DX,AX of each move.
TEST(ConioCursor, SameRegistersAndTimeWhateverTheWay) {
    // Counts byte writes. Its presence at 0x3D4 makes crtc_answers_at fail, so conio has to go
    // through the bus and the words end here instead of in the VGA.
    struct Port final : pc::PortDevice { // a card that takes the CRT controller's ports
        int writes = 0;
        std::uint8_t in8(std::uint16_t) override { return 0xFF; }
        void out8(std::uint16_t, std::uint8_t) override { ++writes; }
    };
    enum class Way { Plain, Traced, MonoAddresses, PortTaken };
    struct Case {
        const char* what;
        Way way;
        bool moved; // the VGA's cursor follows the text position
    } cases[] = {
        {"plain", Way::Plain, true},
        {"traced", Way::Traced, true},
        {"CRT controller at 3B4", Way::MonoAddresses, false},
        {"another device at 3D4", Way::PortTaken, false},
    };
    // Filled by the first case, so "plain" must stay at the head of the table: the others are
    // measured against it. It comes to two moves of two I/O cycles and two characters, 4 x 1000 +
    // 2 x 375 = 4750 ns.
    std::optional<pc::timing::Nanoseconds> plain_time;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc::Machine machine;
        auto& vga = machine.add<pc::Vga>(machine);
        pc::MachineBinding bind{machine};
        std::ostringstream trace;
        Port port;
        if (c.way == Way::Traced) machine.trace().enable(trace, {"vga"});
        // Bit 0 of the miscellaneous output register selects the CRT controller's address;
        // cleared, it answers at 0x3B4, and writes to 0x3D4 no longer reach it.
        if (c.way == Way::MonoAddresses)
            vga.out8(pc::Vga::misc_output_write, pc::Vga::misc_power_on & ~1);
        if (c.way == Way::PortTaken) machine.bus().claim_ports(0x3D4, 2, port, 1);
        // Taken after the set-up, so that only the move and the text are timed.
        const auto start = machine.clock().now();
        conio::gotoxy(10, 3);
        conio::cputs("ab");
        const auto spent = machine.clock().now() - start;
        if (!plain_time) plain_time = spent;
        EXPECT_EQ(spent, *plain_time);
        const auto cursor = vga.cursor();
        ASSERT_TRUE(cursor);
        // From 3:10 two characters lead to 3:12, which is row 2, column 11 from 0. Where the VGA
        // does not receive the writes, its cursor stays at the top left, though conio's own
        // position has moved.
        EXPECT_EQ(cursor->row, c.moved ? 2 : 0);
        EXPECT_EQ(cursor->column, c.moved ? 11 : 0);
        // Two cursor moves, each of two words, each word split into two byte writes: 8.
        EXPECT_EQ(port.writes, c.way == Way::PortTaken ? 8 : 0);
        if (c.way == Way::Traced) {
            std::size_t outs = 0;
            // Each cursor move writes two words, so gotoxy and cputs together leave four "out16"
            // entries.
            for (std::size_t at = trace.str().find("out16"); at != std::string::npos;
                 at = trace.str().find("out16", at + 1))
                ++outs;
            EXPECT_EQ(outs, 4u) << trace.str();
        }
    }
}

// An event or the onlooker (a terminal redraw) that falls due in the middle of a move and a
// text sees the screen as the accesses one by one leave it at that moment: each character once
// its memory cycle is over, each cursor register from the start of its I/O cycle, the high
// byte before the low one. gotoxy then cputs, and cputs_at, alike; with nothing falling due
// they end the same too.
TEST(ConioTiming, WhatFallsDueMidTextSeesTheCyclesDoneSoFar) {
    using pc::timing::io_access;
    using pc::timing::memory_access;
    const std::string text = "abcdefghijklmnopqrst"; // 20 cells: 4:1 to 4:20
    // With the figures of timing.h the move ends at 2000 ns, the characters at 2000 + 20 x 375 =
    // 9500 ns and the whole at 11500 ns.
    const auto move = 2 * io_access;
    const auto chars_done = move + text.size() * memory_access;
    const auto total = chars_done + 2 * io_access;
    // What one look at the screen finds: the first 20 cells of row 4 and the cursor. Two looks
    // without a cursor count as equal on that point.
    struct Seen {
        std::string cells;
        std::optional<pc::Vga::CursorPosition> cursor;
        bool operator==(const Seen& o) const {
            return cells == o.cells && cursor.has_value() == o.cursor.has_value() &&
                   (!cursor ||
                    (cursor->row == o.cursor->row && cursor->column == o.cursor->column));
        }
    };
    struct Case {
        const char* what;
        bool onlooker;              // else a clock event
        pc::timing::Nanoseconds at; // from the start of the move
        std::size_t written;        // characters on the screen then
        // A half-written location mixes the new high byte with the old low one. During the move
        // 0x02D0 becomes 0x00D0 = 208 = 2 x 80 + 48, so row 2, column 48; after the text 0x00F0
        // becomes 0x01F0 = 496 = 6 x 80 + 16, so row 6, column 16.
        int cursor_row, cursor_col; // 0-based, from the two registers as they are then
    } cases[] = {
        // From 10:1 (location 0x02D0) to 4:1 (0x00F0), then to 4:21 (0x0104).
        {"move: high byte written, low not yet", false, 1, 0, 2, 48},
        {"move done", false, io_access + 1, 0, 3, 0},
        {"before the first character", false, move + memory_access / 2, 0, 3, 0},
        {"after the third character", false, move + 3 * memory_access + 1, 3, 3, 0},
        {"high byte written, low not yet", false, chars_done + 1, 20, 6, 16},
        {"both written", false, chars_done + io_access + 1, 20, 3, 20},
        {"onlooker, after the third character", true, move + 3 * memory_access + 1, 3, 3, 0},
        {"onlooker, high byte written", true, chars_done + 1, 20, 6, 16},
        {"nothing due before the end", false, total + 1, 20, 3, 20},
    };
    for (const bool at_once : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (at_once ? ", cputs_at" : ", gotoxy and cputs"));
            pc::Machine machine;
            auto& vga = machine.add<pc::Vga>(machine);
            pc::MachineBinding bind{machine};
            // Starts on row 10 so that the move to row 4 changes both bytes of the location; from
            // a row with the same high byte the half-done state would not show.
            conio::gotoxy(1, 10);
            std::optional<Seen> seen;
            const auto look = [&] {
                // Only the first look counts; a later call must not replace what was seen at the
                // chosen moment.
                if (seen) return;
                Seen now;
                for (int column = 0; column < 20; ++column)
                    now.cells += static_cast<char>(vga.cell(3, column).character);
                now.cursor = vga.cursor();
                seen = now;
            };
            const auto start = machine.clock().now();
            // The onlooker is given the offset itself, a clock event the absolute time. Both are
            // set after the starting gotoxy, so its time does not count.
            if (c.onlooker)
                machine.clock().set_onlooker(c.at, look);
            else
                machine.clock().schedule(start + c.at, look);
            if (at_once) {
                conio::cputs_at(1, 4, text.c_str());
            } else {
                conio::gotoxy(1, 4);
                conio::cputs(text.c_str());
            }
            // Holds for every case: stepping through the cycles because something falls due must
            // cost as much as the direct path that charges the time at once.
            EXPECT_EQ(machine.clock().now() - start, total);
            // The event at total + 1 has not fired by the end of the text, so the look is made by
            // hand.
            if (c.at > total) look(); // the end as it stays
            ASSERT_TRUE(seen);
            // Cells not yet written still hold the blanks of power-on, so the expected row is
            // padded to 20 characters.
            const Seen expected{text.substr(0, c.written) + std::string(20 - c.written, ' '),
                                pc::Vga::CursorPosition{c.cursor_row, c.cursor_col}};
            EXPECT_TRUE(*seen == expected)
                << seen->cells << " cursor " << (seen->cursor ? seen->cursor->row : -1) << ":"
                << (seen->cursor ? seen->cursor->column : -1);
            EXPECT_EQ(conio::wherex(), 21);
            EXPECT_EQ(conio::wherey(), 4);
        }
    }
}

TEST_F(ConioTest, LineFeedGoesToTheStartOfTheNextRowAndRowsWrap) {
    conio::gotoxy(78, 5);
    // 'a' to 'c' fill columns 78 to 80 and 'd' wraps to row 6. The line feed leads to row 7, where
    // "ef" is written; the carriage return goes back to column 1, the backspace cannot go further
    // left, and 'g' replaces 'e'.
    conio::cputs("abcd\nef\r\bg");
    EXPECT_EQ(text(5, 78, 3), "abc");
    EXPECT_EQ(text(6, 1, 2), "d ") << "past column 80 to the start of the next row";
    EXPECT_EQ(text(7, 1, 2), "gf") << "line feed, carriage return, backspace at the left edge";
}

TEST_F(ConioTest, GotoxyIsRelativeToTheWindowAndIgnoredOutsideIt) {
    conio::window(11, 6, 20, 8);
    EXPECT_EQ(conio::wherex(), 1);
    EXPECT_EQ(conio::wherey(), 1);
    conio::gotoxy(2, 3);
    conio::putch('x');
    // Window position (2, 3) is absolute column 11 + 2 - 1 = 12, row 6 + 3 - 1 = 8.
    EXPECT_EQ(at(8, 12).character, 'x');
    conio::gotoxy(11, 1);
    // The x written at column 2 moved the position to 3, and the ignored move leaves it there.
    EXPECT_EQ(conio::wherex(), 3) << "column 11 is outside a 10-column window";
    conio::gotoxy(0, 1);
    EXPECT_EQ(conio::wherey(), 3);
    conio::window(0, 1, 80, 25); // outside the screen: ignored
    conio::gotoxy(10, 3);
    EXPECT_EQ(conio::wherex(), 10);
    EXPECT_EQ(conio::wherey(), 3);
    conio::window(20, 1, 10, 25); // left beyond right: ignored
    conio::gotoxy(10, 3);
    EXPECT_EQ(conio::wherex(), 10);
}

// gotoxy then cputs, and cputs_at, whatever the text and the place, end as the bus cycles one
// by one (forced by a trace) do: the same cells, position, cursor and time, a move outside the
// window ignored, line ends, wrapping and scrolling kept.
TEST(ConioCputsAt, SameAsTheBusCyclesOneByOne) {
    // The window is 10 columns wide, and the direct path needs the position after the text to stay
    // inside it. From column 2, eight characters end with the position at column 10 and qualify; a
    // ninth fills column 10, moves to the next row and takes the character-by-character path. The
    // scrolling text has 18 characters from column 8 of the last row: 3, then 10, then 5, with a
    // scroll after each full row.
    struct Case {
        const char* what;
        int column, row; // in the window 11:6 to 20:8
        const char* text;
        bool ram_off = false;
    } cases[] = {
        {"inside", 3, 2, "abc"},
        {"ending one before the edge", 2, 1, "12345678"},
        {"reaching the edge", 2, 1, "123456789"},
        {"wrapping", 5, 2, "wrapped text"},
        {"scrolling on the last row", 8, 3, "scrolls the window"},
        {"line end and carriage return", 1, 1, "a\nb\rc"},
        {"empty", 4, 2, ""},
        {"column outside: not moved", 11, 1, "here"},
        {"row 0: not moved", 1, 0, "here"},
        {"video RAM off", 3, 2, "lost", true},
    };
    // Traced is the reference. The other two may use the direct path, with the move and the text
    // either as two calls or as one.
    enum class Way { Traced, Plain, AtOnce };
    struct Run {
        std::vector<Cell> cells;
        std::optional<pc::Vga::CursorPosition> cursor;
        int x, y;
        pc::timing::Nanoseconds time;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = [&](Way way) {
            pc::Machine machine;
            auto& vga = machine.add<pc::Vga>(machine);
            pc::MachineBinding bind{machine};
            std::ostringstream trace;
            conio::window(11, 6, 20, 8);
            conio::gotoxy(2, 2);
            // Leaves the position at (7, 2), which is where "here" has to appear when its own move
            // is ignored; its four letters then fill columns 7 to 10 and the position wraps to row
            // 3.
            conio::cputs("start");
            // 0x65 has bit 1, the RAM enable of the miscellaneous output register, clear. Bit 0
            // stays set, so the cursor registers still answer at 0x3D4.
            if (c.ram_off) pc::outportb(0x3C2, 0x65);
            // Enabled after the common set-up. Conio asks only whether a trace is on, not for
            // which device, so this is enough to rule out the direct path.
            if (way == Way::Traced) machine.trace().enable(trace, {"vga"});
            const auto start = machine.clock().now();
            if (way == Way::AtOnce) {
                conio::cputs_at(c.column, c.row, c.text);
            } else {
                conio::gotoxy(c.column, c.row);
                conio::cputs(c.text);
            }
            Run r{
                {}, vga.cursor(), conio::wherex(), conio::wherey(), machine.clock().now() - start};
            // Takes the whole screen, not just the window, so a stray write outside it shows up
            // too.
            for (int row = 0; row < pc::Vga::rows; ++row)
                for (int column = 0; column < pc::Vga::columns; ++column)
                    r.cells.push_back(vga.cell(row, column));
            return r;
        };
        const Run expected = run(Way::Traced);
        for (const Way way : {Way::Plain, Way::AtOnce}) {
            SCOPED_TRACE(way == Way::Plain ? "gotoxy and cputs" : "cputs_at");
            const Run got = run(way);
            EXPECT_EQ(got.cells, expected.cells);
            ASSERT_TRUE(got.cursor && expected.cursor);
            EXPECT_EQ(got.cursor->row, expected.cursor->row);
            EXPECT_EQ(got.cursor->column, expected.cursor->column);
            EXPECT_EQ(got.x, expected.x);
            EXPECT_EQ(got.y, expected.y);
            EXPECT_EQ(got.time, expected.time);
        }
    }
}

TEST_F(ConioTest, ScrollUpMovesTheWindowOnlyAndBlanksInTheCurrentColours) {
    // Gives each row its own letter, 'A' for row 1 to 'Y' for row 25, so a cell tells which row
    // its content came from. The attribute 0x4E differs from the blanking colour 0x1E.
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c)
            vga.set_cell(r - 1, c - 1, {static_cast<std::uint8_t>('A' + r - 1), 0x4E});
    conio::textcolor(14);
    conio::textbackground(1);
    conio::window(2, 19, 79, 21);
    conio::scroll_up(1);
    // Row 19 now holds the letter of row 20, 'A' + 19 = 'T'.
    EXPECT_EQ(at(19, 2).character, 'A' + 19);
    EXPECT_EQ(at(20, 79).character, 'A' + 20);
    EXPECT_EQ(at(21, 40), (Cell{' ', 0x1E}));
    EXPECT_EQ(at(19, 1).character, 'A' + 18) << "column 1 is outside the window";
    EXPECT_EQ(at(22, 40).character, 'A' + 21);
    // Three rows are the window's full height: nothing is left to copy, and all of it is blanked.
    conio::scroll_up(3);
    for (int r = 19; r <= 21; ++r) {
        EXPECT_EQ(at(r, 2), (Cell{' ', 0x1E}));
        EXPECT_EQ(at(r, 79), (Cell{' ', 0x1E}));
        EXPECT_EQ(at(r, 80).character, 'A' + r - 1);
    }
    EXPECT_EQ(at(18, 40).character, 'A' + 17);
}

TEST_F(ConioTest, WritingPastTheLastRowScrollsTheWindow) {
    conio::window(1, 1, 80, 25);
    conio::gotoxy(1, 25);
    // The text sits on row 25 until the line feed, which cannot go lower and scrolls it to row 24;
    // the position stays on the last row.
    conio::cputs("bottom\n");
    EXPECT_EQ(text(24, 1, 6), "bottom");
    EXPECT_EQ(conio::wherey(), 25);
    conio::window(5, 5, 8, 6);
    // In a window of 4 columns by 2 rows, "abcd" and "efgh" fill both rows. The scroll comes right
    // after 'h', not at the next character, so "efgh" is already on the upper row when "ij" is
    // written.
    conio::cputs("abcdefghij");
    EXPECT_EQ(text(5, 5, 4), "efgh");
    EXPECT_EQ(text(6, 5, 4), "ij  ");
    EXPECT_EQ(text(5, 9, 1), " ") << "the window's neighbour is untouched";
}

TEST_F(ConioTest, OutputWhileVideoRamIsOffIsLost) {
    conio::gotoxy(1, 1);
    conio::cputs("kept");
    // Clears bit 1, the RAM enable. The text and the scroll that would blank the whole screen must
    // both leave the cells alone until 0x67 sets the bit again.
    pc::outportb(0x3C2, 0x65);
    conio::gotoxy(1, 1);
    conio::cputs("lost");
    conio::scroll_up(25);
    pc::outportb(0x3C2, 0x67);
    EXPECT_EQ(text(1, 1, 4), "kept");
}

TEST_F(ConioTest, StateBelongsToTheMachineAndABootResetsIt) {
    conio::textcolor(12);
    conio::window(10, 10, 20, 20);
    {
        pc::Machine other;
        other.add<pc::Vga>(other);
        // Makes the other machine current until the block ends. It is declared after that machine,
        // so the first one is current again before the other is destroyed.
        pc::MachineBinding inner(other);
        EXPECT_EQ(conio::textcolor(3), 7) << "another machine has its own state";
        EXPECT_EQ(conio::wherex(), 1);
    }
    // Back on the first machine its colour is still 12, untouched by the 3 set on the other, so
    // the cached state must follow the binding.
    EXPECT_EQ(conio::textcolor(12), 12);
    machine.reset();
    EXPECT_EQ(conio::textcolor(7), 7);
    // In the window set earlier, 11 columns by 11 rows, this move would be ignored; it succeeds
    // only if the boot has restored the full screen.
    conio::gotoxy(30, 24);
    EXPECT_EQ(conio::wherex(), 30) << "after a boot the window is the whole screen";
}

TEST_F(ConioTest, SetRowsMakesTheWindowTheScreen) {
    conio::window(10, 10, 20, 20);
    conio::set_rows(25);
    // The far corner is reachable only with the full-screen window; in the 11 by 11 one the move
    // would be ignored.
    conio::gotoxy(80, 25);
    EXPECT_EQ(conio::wherex(), 80);
    EXPECT_EQ(conio::wherey(), 25);
}

// ---- Dumps -----------------------------------------------------------------------------------

TEST_F(ConioTest, DumpsGive25RowsOf80CharactersAnd160HexDigits) {
    vga.set_cell(0, 0, {0xC9, 0x1E});
    // Character 0 has to come out as a space, so that a row of text keeps one visible character
    // for each cell.
    vga.set_cell(0, 1, {0x00, 0xAB});
    vga.set_cell(24, 79, {0xFE, 0x07});
    const auto text_lines = conio::screen_text(vga);
    const auto attr_lines = conio::screen_attrs(vga);
    ASSERT_EQ(text_lines.size(), 25u);
    ASSERT_EQ(attr_lines.size(), 25u);
    // Four bytes cover two cells here: the box corner takes three in UTF-8 and the space one.
    EXPECT_EQ(text_lines[0].substr(0, 4), "\u2554 ");
    EXPECT_EQ(text_lines[24], std::string(79, ' ') + "\u25A0");
    // Two hex digits for each cell, in screen order: 1E, AB, then 07 of the untouched third cell.
    EXPECT_EQ(attr_lines[0].substr(0, 6), "1EAB07");
    for (const auto& line : attr_lines)
        EXPECT_EQ(line.size(), 160u);
}

TEST(Cp437, TableSpotChecksAndUtf8) {
    struct Case {
        std::uint8_t byte;
        const char* utf8;
    };
    const Case cases[] = {
        {0x00, " "},      {0x01, "\u263A"}, {0x1B, "\u2190"}, {0x41, "A"},      {0x5C, "\\"},
        {0x7F, "\u2302"}, {0x80, "\u00C7"}, {0x9B, "\u00A2"}, {0xB3, "\u2502"}, {0xBA, "\u2551"},
        {0xC4, "\u2500"}, {0xC9, "\u2554"}, {0xCD, "\u2550"}, {0xDA, "\u250C"}, {0xE1, "\u00DF"},
        {0xE6, "\u00B5"}, {0xFB, "\u221A"}, {0xFF, "\u00A0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        EXPECT_EQ(conio::cp437_to_utf8(c.byte), c.utf8);
    }
    // Stops before 0x7F: printable ASCII maps to itself, but 0x7F is the house sign U+2302,
    // checked above.
    for (int b = 0x20; b < 0x7F; ++b)
        EXPECT_EQ(conio::cp437_unicode[b], static_cast<char32_t>(b));
}

// ---- Terminal mapping ------------------------------------------------------------------------

TEST(TerminalKeys, MappingTable) {
    using K = dos::Key::Kind;
    // The flag is needed because curses key codes and wide character codes share the same range of
    // numbers; the code alone does not say which is meant.
    struct Case {
        int code;
        bool function_key;
        std::optional<dos::Key> key;
    };
    // Enter, Esc, Backspace, Tab and Space carry a scan code beside the character, while other
    // characters have 0 there. Extended keys have character 0 and are told apart by the scan code
    // alone. Codes without a counterpart give no key at all.
    const Case cases[] = {
        {'\r', false, dos::Key{K::Character, 13, 0x1C, 0}},        // 0 Enter
        {'\n', false, dos::Key{K::Character, 13, 0x1C, 0}},        // 1
        {KEY_ENTER, true, dos::Key{K::Character, 13, 0x1C, 0}},    // 2 keypad Enter
        {27, false, dos::Key{K::Character, 27, 0x01, 0}},          // 3 Esc
        {127, false, dos::Key{K::Character, 8, 0x0E, 0}},          // 4 Backspace as DEL
        {8, false, dos::Key{K::Character, 8, 0x0E, 0}},            // 5
        {KEY_BACKSPACE, true, dos::Key{K::Character, 8, 0x0E, 0}}, // 6
        {'y', false, dos::Key{K::Character, 'y', 0, 0}},           // 7
        {'\\', false, dos::Key{K::Character, '\\', 0, 0}},         // 8
        {' ', false, dos::Key{K::Character, ' ', 0x39, 0}},        // 9
        {KEY_UP, true, dos::Key{K::Extended, 0, 0x48, 0}},         // 10
        {KEY_DOWN, true, dos::Key{K::Extended, 0, 0x50, 0}},       // 11
        {KEY_LEFT, true, dos::Key{K::Extended, 0, 0x4B, 0}},       // 12
        {KEY_RIGHT, true, dos::Key{K::Extended, 0, 0x4D, 0}},      // 13
        {KEY_F(1), true, dos::Key{K::Extended, 0, 0x3B, 0}},       // 14
        {KEY_F(3), true, dos::Key{K::Extended, 0, 0x3D, 0}},       // 15
        {KEY_F(10), true, dos::Key{K::Extended, 0, 0x44, 0}},      // 16
        {KEY_HOME, true, dos::Key{K::Extended, 0, 0x47, 0}},       // 17
        {KEY_END, true, dos::Key{K::Extended, 0, 0x4F, 0}},        // 18
        {KEY_PPAGE, true, dos::Key{K::Extended, 0, 0x49, 0}},      // 19
        {KEY_NPAGE, true, dos::Key{K::Extended, 0, 0x51, 0}},      // 20
        {KEY_IC, true, dos::Key{K::Extended, 0, 0x52, 0}},         // 21
        {KEY_DC, true, dos::Key{K::Extended, 0, 0x53, 0}},         // 22
        {KEY_F(11), true, std::nullopt},                           // 23 no PC key in this set
        {KEY_MOUSE, true, std::nullopt},                           // 24
        {0x00E9, false, dos::Key{K::Character, 0x82, 0, 0}},       // 25 e acute in code page 437
        {0x4E00, false, std::nullopt},                             // 26 not in code page 437
        {'\t', false, dos::Key{K::Character, 9, 0x0F, 0}},         // 27
        {1, false, dos::Key{K::Character, 1, 0, 0}},               // 28 Ctrl+A
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // A failure prints this index, which the numbers beside the table's rows refer to; a row
        // put in the middle shifts those after it.
        SCOPED_TRACE(i);
        EXPECT_EQ(conio::terminal_key(cases[i].code, cases[i].function_key), cases[i].key);
    }
}

TEST(TerminalColours, VgaToAnsi) {
    // VGA has blue in bit 0 and red in bit 2, ANSI the reverse, so the two bits change places
    // while green and brightness stay: 1 becomes 4, 6 becomes 3, 14 becomes 11.
    const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int c = 0; c < 16; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(conio::ansi_colour(c), expected[c]);
    }
}

TEST(TerminalColours, StylesFor16And8ColoursAndNone) {
    // Yellow on blue with 16 colours: a pair of its own, no bold.
    auto s = conio::terminal_style(0x1E, 256, 65536);
    EXPECT_TRUE(s.colour);
    EXPECT_EQ(s.foreground, 11);
    EXPECT_EQ(s.background, 4);
    EXPECT_FALSE(s.bold);
    // Pairs start at 1, since curses keeps pair 0 for the default colours; foreground 14 on
    // background 1 gives 31.
    EXPECT_EQ(s.pair, 1 + 14 + 16 * 1);
    // The same on 8 colours: brown made bright with bold.
    s = conio::terminal_style(0x1E, 8, 64);
    EXPECT_TRUE(s.colour);
    EXPECT_EQ(s.foreground, 3);
    EXPECT_TRUE(s.bold);
    // Brightness moves into bold, which leaves foreground 6. The exclusive or with 7 makes light
    // grey on black come out as pair 0: here (6 ^ 7) + 8 x 1 = 9.
    EXPECT_EQ(s.pair, (6 ^ 7) + 8);
    // Light grey on black is the default pair on 8 colours.
    EXPECT_EQ(conio::terminal_style(0x07, 8, 64).pair, 0);
    // Every attribute gets a distinct pair on 8 colours (but for brightness) and stays < 64.
    for (int a = 0; a < 128; ++a) {
        const auto t = conio::terminal_style(static_cast<std::uint8_t>(a), 8, 64);
        EXPECT_LT(t.pair, 64);
        for (int b = 0; b < a; ++b) {
            // The mask drops brightness (bit 3) and blink (bit 7), which do not select a pair. The
            // remaining 8 foregrounds on 8 backgrounds need 64 pairs, exactly 0 to 63.
            if ((a & 0x77) == (b & 0x77)) continue;
            EXPECT_NE(conio::terminal_style(static_cast<std::uint8_t>(b), 8, 64).pair, t.pair);
        }
    }
    // The blink bit does not change the background.
    EXPECT_EQ(conio::terminal_style(0x9F, 256, 65536).background, 4);
    // No colours: bold for bright text only.
    s = conio::terminal_style(0x1C, 2, 0);
    EXPECT_FALSE(s.colour);
    // Attribute 0x1C has foreground 12, whose brightness bit is all that can be shown without
    // colours.
    EXPECT_TRUE(s.bold);
    // 16 colours but too few pairs: the 8-colour scheme.
    s = conio::terminal_style(0x1C, 16, 64);
    // Foreground 12 loses its brightness bit to bold, and the remaining 4, VGA red, is ANSI 1.
    // Sixteen foregrounds on eight backgrounds would need 128 pairs, more than the 64 on offer.
    EXPECT_EQ(s.foreground, 1);
    EXPECT_TRUE(s.bold);
}

} // namespace
