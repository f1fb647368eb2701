// The text screen services of a DOS program: 80 x 25 colour text, code page 437, a current
// text colour, background colour, text window and position. Output goes to the VGA's text
// memory at B800:0000 through the bus, so what is written while the VGA's RAM is switched off
// is lost, as on the real machine. Rows and columns count from 1.
#pragma once

namespace conio {

void set_rows(int rows);          // only 25 is offered; the text window becomes the screen
int textcolor(int colour);        // 0-15; gives back the colour set before
int textbackground(int colour);   // 0-7; gives back the colour set before
// The text window, inclusive; positions and scrolling are relative to it.
void window(int left, int top, int right, int bottom);
// Scrolls the window's content up by `rows`, the freed rows blank in the background colour;
// `rows` equal to the window's height blanks it.
void scroll_up(int rows);
void gotoxy(int column, int row);
int wherex();
int wherey();
// Writes a NUL-terminated text at the position in the current colours; the position moves on,
// at the end of a window row to the start of the next, a line feed to the start of the next
// row, and the window scrolls when the text goes past its last row.
void cputs(const char* text);
void putch(int c);

} // namespace conio
