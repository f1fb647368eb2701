// The text screen services of a DOS program: 80 x 25 colour text, code page 437, a current
// text colour, background colour, text window and position. Output goes to the VGA's text
// memory at B800:0000 through the bus, so what is written while the VGA's RAM is switched off
// is lost, as on the real machine. Rows and columns count from 1.
//
// The state (colours, window, position) belongs to the current machine and goes back to its
// power-on values at every boot: light grey on black, the whole screen, top left. The hardware
// cursor (CRT controller at 0x3D4) follows the text position.
#pragma once

namespace conio {

void set_rows(int rows);        // only 25 is offered; the text window becomes the screen
                                // and the position its top left
int textcolor(int colour);      // 0-15; gives back the colour set before
int textbackground(int colour); // 0-7; gives back the colour set before
// The text window, inclusive, in absolute screen coordinates; the position moves to its top
// left. Positions and scrolling are relative to it. A window outside the screen is ignored.
void window(int left, int top, int right, int bottom);
// Scrolls the window's content up by `rows`, the freed rows blank (0x20) in the current
// colours (the background shows, the text colour is kept in the cells' attribute); `rows`
// equal to the window's height blanks it.
void scroll_up(int rows);
// Relative to the window; a position outside it is ignored.
void gotoxy(int column, int row);
int wherex();
int wherey();
// Writes a NUL-terminated text at the position in the current colours; the position moves on,
// at the end of a window row to the start of the next, a line feed to the start of the next
// row, and the window scrolls as soon as the position goes past its last row. A carriage
// return goes to the start of the row, a backspace one column back, a bell writes nothing;
// every other byte is written as its code page 437 character.
void cputs(const char* text);
void putch(int c);
// gotoxy(column, row), then cputs(text): one call for the short texts a screen keeps at fixed
// places, such as an activity indicator that moves at every line a program reads.
void cputs_at(int column, int row, const char* text);

} // namespace conio
