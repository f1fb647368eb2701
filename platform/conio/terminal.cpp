// The ncurses front end. Only this file knows the terminal library.
#include "platform/conio/terminal.h"

#include "platform/conio/screen_dump.h"
#include "platform/conio/terminfo.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <stdexcept>

#include <langinfo.h>
#include <unistd.h>

#ifndef NCURSES_WIDECHAR
// Must be defined before curses.h is included, which otherwise may not declare get_wch, cchar_t
// and the other wide-character calls.
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

namespace conio {

namespace {

constexpr int ctrl_c = 3;

// Dereferences without a test, so the name must be one that dos::named_key() knows.
dos::Key named(const char* name) {
    return *dos::named_key(name);
}

dos::Key character(std::uint8_t code) {
    return {dos::Key::Kind::Character, code, 0, 0};
}

// The code page 437 byte that shows `c`, or nothing.
std::optional<std::uint8_t> cp437_byte(char32_t c) {
    // The search starts at 0x80 because terminal_key() handles ASCII itself. U+00E9 (e acute)
    // gives 0x82.
    for (int b = 0x80; b < 0x100; ++b)
        if (cp437_unicode[b] == c) return static_cast<std::uint8_t>(b);
    return std::nullopt;
}

} // namespace

// A number means different things by `function_key`: 259 is KEY_UP as a key code but the letter
// U+0103 as a character. Returns nothing for a key that has no counterpart here.
std::optional<dos::Key> terminal_key(int code, bool function_key) {
    if (function_key) {
        if (code >= KEY_F(1) && code <= KEY_F(10)) {
            // Relies on the scan codes of F1 to F10 being consecutive: F3 is F1 + 2.
            const auto scan = static_cast<std::uint8_t>(dos::scan::F1 + (code - KEY_F(1)));
            return dos::Key{dos::Key::Kind::Extended, 0, scan, 0};
        }
        switch (code) {
        case KEY_ENTER: return named("Enter");
        case KEY_BACKSPACE: return named("Backspace");
        case KEY_UP: return named("Up");
        case KEY_DOWN: return named("Down");
        case KEY_LEFT: return named("Left");
        case KEY_RIGHT: return named("Right");
        case KEY_HOME: return named("Home");
        case KEY_END: return named("End");
        case KEY_PPAGE: return named("PgUp");
        case KEY_NPAGE: return named("PgDn");
        case KEY_IC: return named("Ins");
        case KEY_DC: return named("Delete");
        default: return std::nullopt;
        }
    }
    // These codes also lie in the ASCII range tested below, so they must be picked out first to
    // become named keys.
    switch (code) {
    case '\r':
    case '\n': return named("Enter");
    case 27: return named("Esc");
    case '\t': return named("Tab");
    case ' ': return named("Space");
    case 8:
    case 127: return named("Backspace"); // terminals send either for the Backspace key
    default: break;
    }
    // Remaining control codes pass through as they are, such as 1 for Ctrl+A. Terminal::take()
    // holds Ctrl+C back before it gets here.
    if (code > 0 && code < 0x7F) return character(static_cast<std::uint8_t>(code));
    if (code >= 0x80) {
        if (const auto b = cp437_byte(static_cast<char32_t>(code))) return character(*b);
    }
    return std::nullopt;
}

int ansi_colour(int vga_colour) {
    // The VGA has blue in bit 0 and red in bit 2, ANSI the other way round, so the table swaps
    // those bits. Bit 3, brightness, is kept: 14 (yellow) becomes 3 + 8 = 11.
    static constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return ansi[vga_colour & 7] + (vga_colour & 8);
}

// Picks one of three levels by what the terminal offers: 16 colours, 8 colours with bold for the
// bright ones, or bold alone. The pair numbers must agree with those the Terminal constructor sets
// up.
TerminalStyle terminal_style(std::uint8_t attribute, int colours, int pairs) {
    const int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x07;
    TerminalStyle style{};
    style.background = ansi_colour(bg);
    // Pairs 1 to 128 are used, with pair 0 left alone, so more than 128 must exist. Attribute 0x1E
    // gets pair 1 + 14 + 16 = 31.
    if (colours >= 16 && pairs > 16 * 8) {
        style.colour = true;
        style.foreground = ansi_colour(fg);
        style.pair = 1 + fg + 16 * bg;
        return style;
    }
    style.bold = (fg & 8) != 0;
    style.foreground = ansi_colour(fg & 7);
    if (colours >= 8 && pairs >= 64) {
        // 64 pairs number 0-63 and pair 0 is the default pair: number them so that light grey
        // on black, the default, falls on pair 0.
        style.colour = true;
        // Attribute 0x07 gives 0; 0x1E gives (6 ^ 7) + 8 = 9.
        style.pair = ((fg & 7) ^ 7) + 8 * bg;
    }
    return style;
}

bool Terminal::available() {
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

// Chooses the screen row shown on the terminal's top line when not all 25 fit; the result lies
// between 0 and the number of hidden rows.
int first_shown_row(const pc::Vga& vga, int terminal_rows) {
    const int hidden = pc::Vga::rows - std::clamp(terminal_rows, 1, pc::Vga::rows);
    if (hidden == 0) return 0;
    // With one row too many, a bottom row of only blanks and line or frame characters (B3h-DAh) is
    // left out, wherever the cursor is.
    if (hidden == 1) {
        bool only_edge = true;
        for (int column = 0; column < pc::Vga::columns && only_edge; ++column) {
            const std::uint8_t c = vga.cell(pc::Vga::rows - 1, column).character;
            only_edge = c == ' ' || c == 0 || (c >= 0xB3 && c <= 0xDA);
        }
        if (only_edge) return 0;
    }
    const auto at = vga.cursor();
    if (!at) return 0;
    // Scrolls just far enough to show the cursor. With 24 lines, cursor row 24 gives 24 - 24 + 1 =
    // 1, and row 10 gives -13, clamped to 0.
    return std::clamp(at->row - (pc::Vga::rows - hidden) + 1, 0, hidden);
}

// `screen` is null until newterm succeeds. `colours` and `pairs` stay 0 on a terminal without
// colour, which leads terminal_style() to bold alone.
struct Terminal::Screen {
    SCREEN* screen = nullptr;
    int colours = 0;
    int pairs = 0;
    std::deque<dos::Key> typed; // keys for the PC typed while it was not waiting
    std::string status;
    std::string status_forward;
    std::string status_shown;
};

Terminal::Terminal(const pc::Vga& vga) : vga_(vga), screen_(std::make_unique<Screen>()) {
    // Curses takes its character encoding from the locale, so this must come before newterm.
    std::setlocale(LC_ALL, "");
    // The glyphs of code page 437 need a UTF-8 character set; take it when the locale gives
    // none (a bare "C" locale, as in many containers).
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
    if (!available()) throw std::runtime_error("standard input and output are not a terminal");
    const char* term = std::getenv("TERM");
    const std::string name = term && *term ? "the terminal (TERM=" + std::string(term) + ")"
                                           : "the terminal (TERM is not set)";
    const std::string advice = "; run in one that can show the PC's 80 x 25 screen (such as "
                               "TERM=xterm-256color), or drive the run with a key script (--keys)";
    if (!terminfo_knows_terminal(fileno(stdout)))
        throw std::runtime_error(name + " is not known" + advice);
    // Unlike initscr, which ends the program when it fails, newterm returns null, so the caller
    // gets an exception it can report.
    screen_->screen = newterm(nullptr, stdout, stdin);
    if (!screen_->screen) throw std::runtime_error(name + " is not known" + advice);
    set_term(screen_->screen);
    // Without cursor addressing (a "dumb" terminal) the screen could only come out garbled.
    const char* move_cursor = tigetstr(const_cast<char*>("cup"));
    // tigetstr returns null for an absent capability and -1 for a name that is not a string
    // capability.
    if (!move_cursor || move_cursor == reinterpret_cast<char*>(-1)) {
        // The destructor does not run for an object whose constructor throws, so the terminal is
        // given back here.
        endwin();
        delscreen(screen_->screen);
        screen_->screen = nullptr;
        throw std::runtime_error(name + " cannot place its cursor" + advice);
    }
    raw(); // Ctrl+C comes as a key, so the terminal is always given back
    noecho();
    nonl();
    // Arrow and function keys then come as single KEY_ codes instead of escape sequences.
    keypad(stdscr, TRUE);
    // Milliseconds to wait after an escape byte to tell the Esc key from the start of a sequence.
    // The usual wait of a second would make Esc feel stuck.
    set_escdelay(25);
    if (has_colors()) {
        start_color();
        // start_color sets COLORS and COLOR_PAIRS, so they are read after it.
        screen_->colours = COLORS;
        screen_->pairs = COLOR_PAIRS;
        // The same test and pair numbers as in terminal_style(); a change to one needs the same
        // change in the other.
        const bool sixteen = COLORS >= 16 && COLOR_PAIRS > 16 * 8;
        if (sixteen) {
            for (int bg = 0; bg < 8; ++bg)
                for (int fg = 0; fg < 16; ++fg)
                    init_pair(static_cast<short>(1 + fg + 16 * bg),
                              static_cast<short>(ansi_colour(fg)),
                              static_cast<short>(ansi_colour(bg)));
        } else if (COLOR_PAIRS >= 64) {
            // init_pair cannot set pair 0, so light grey on black becomes the default colours
            // instead, and the loop passes over it.
            assume_default_colors(COLOR_WHITE, COLOR_BLACK);
            for (int bg = 0; bg < 8; ++bg)
                for (int fg = 0; fg < 8; ++fg) {
                    const int pair = (fg ^ 7) + 8 * bg;
                    if (pair != 0)
                        init_pair(static_cast<short>(pair), static_cast<short>(ansi_colour(fg)),
                                  static_cast<short>(ansi_colour(bg)));
                }
        }
    }
}

Terminal::~Terminal() {
    if (screen_->screen) {
        endwin();
        delscreen(screen_->screen);
    }
}

namespace {

// The PC's 25 rows fit in 24 (see first_shown_row).
constexpr int least_rows = pc::Vga::rows - 1;
constexpr int f12 = KEY_F(12);

// Asks for the size anew at each call, so the answer follows a resize.
bool too_small() {
    int rows = 0, columns = 0;
    getmaxyx(stdscr, rows, columns);
    return rows < least_rows || columns < pc::Vga::columns;
}

void show_too_small() {
    int rows = 0, columns = 0;
    getmaxyx(stdscr, rows, columns);
    erase();
    attrset(A_NORMAL);
    char text[160];
    std::snprintf(text, sizeof text,
                  "The PC's screen needs 80 x 24; this terminal is %d x %d. Make it bigger, or "
                  "press q to quit.",
                  columns, rows);
    // Word-wrapped within the width there is.
    int y = 0, x = 0;
    for (const char* word = text; *word && y < rows;) {
        const int length = static_cast<int>(std::strcspn(word, " "));
        // The 1 is the space before the word. At 20 columns "The PC's screen" ends at 15, and
        // "needs" would reach 21, so it starts the next line.
        if (x > 0 && x + 1 + length > columns) {
            ++y;
            x = 0;
        } else if (x > 0) {
            ++x;
        }
        // The line may just have moved below the last row, and a word wider than the terminal is
        // cut.
        if (y < rows) mvaddnstr(y, x, word, std::min(length, columns));
        x += length;
        word += length;
        while (*word == ' ')
            ++word;
    }
    curs_set(0);
    refresh();
}

} // namespace

// Redraws the whole page into curses' buffer; refresh() then sends just what changed. Below 80 x
// 24 it shows a notice instead.
void Terminal::show() {
    if (too_small()) {
        show_too_small();
        return;
    }
    int lines = 0, columns = 0;
    getmaxyx(stdscr, lines, columns);
    const int shown = std::min(lines, pc::Vga::rows);
    const int first = first_shown_row(vga_, lines);
    for (int line = 0; line < shown; ++line) {
        const int row = first + line;
        for (int column = 0; column < pc::Vga::columns; ++column) {
            const auto cell = vga_.cell(row, column);
            const TerminalStyle style =
                terminal_style(cell.attribute, screen_->colours, screen_->pairs);
            attr_t attributes = style.bold ? A_BOLD : A_NORMAL;
            const short pair = style.colour ? static_cast<short>(style.pair) : 0;
            // Without colours, a cell whose background is not black is shown reversed, so that
            // bars and selections still stand out.
            if (!style.colour && (cell.attribute & 0x70) != 0) attributes |= A_REVERSE;
            const wchar_t text[2] = {static_cast<wchar_t>(cp437_unicode[cell.character]), 0};
            cchar_t glyph;
            setcchar(&glyph, text, attributes, pair, nullptr);
            mvadd_wch(line, column, &glyph);
        }
    }
    if (lines > pc::Vga::rows) {
        attrset(A_DIM);
        const std::string& status = fast_forward_ ? screen_->status_forward : screen_->status;
        mvaddnstr(pc::Vga::rows, 0, status.c_str(), columns);
        // A new status is sent whole, not as the difference from the old one, so it reads
        // as one text in the terminal's output too (recorded sessions, tests).
        if (status != screen_->status_shown) wredrawln(stdscr, pc::Vga::rows, 1);
        screen_->status_shown = status;
        clrtoeol();
        attrset(A_NORMAL);
    }
    // Comes after the drawing, which moves the cursor itself. A cursor on a row that is not shown
    // is hidden.
    const auto at = vga_.cursor();
    if (at && at->row >= first && at->row < first + shown) {
        curs_set(1);
        move(at->row - first, at->column);
    } else {
        curs_set(0);
    }
    refresh();
}

// The texts appear at the next show(), which picks one by the fast-forward state.
void Terminal::set_status(std::string paced, std::string forward) {
    screen_->status = std::move(paced);
    screen_->status_forward = std::move(forward);
}

// Keeps back what is meant for the terminal itself (resize, Ctrl+C, F12) and translates the rest
// for the PC. Both poll() and next() pass their input through here.
std::optional<dos::Key> Terminal::take(int got, unsigned code) {
    const bool function_key = got == KEY_CODE_YES;
    if (function_key && code == KEY_RESIZE) return std::nullopt;
    if (!function_key && code == ctrl_c) {
        interrupted_ = true;
        return std::nullopt;
    }
    if (function_key && static_cast<int>(code) == f12) {
        fast_forward_ = !fast_forward_;
        return std::nullopt;
    }
    return terminal_key(static_cast<int>(code), function_key);
}

// Collects the waiting input without blocking, so Ctrl+C and F12 take effect while the PC is
// running; other keys queue up for next().
void Terminal::poll() {
    nodelay(stdscr, TRUE);
    for (;;) {
        wint_t code = 0;
        const int got = get_wch(&code);
        if (got == ERR) break;
        // take() runs even when the terminal is too small, so Ctrl+C still works; keys for the PC
        // are dropped then.
        if (auto key = take(got, code); key && !too_small()) screen_->typed.push_back(*key);
    }
    // next() relies on get_wch blocking.
    nodelay(stdscr, FALSE);
}

std::optional<dos::Key> Terminal::next() {
    for (;;) {
        // Tested before the queue, so after an interrupt the keys still queued are not delivered.
        if (interrupted_) return std::nullopt;
        if (!screen_->typed.empty()) {
            const dos::Key key = screen_->typed.front();
            screen_->typed.pop_front();
            return key;
        }
        // Drawn just before waiting; a queued key is returned above without a redraw. After a
        // resize or F12 the loop comes back here and shows the new state.
        show();
        wint_t code = 0;
        const int got = get_wch(&code);
        if (got == ERR) return std::nullopt; // the terminal went away
        // While the notice is up, q quits as it promises; at a sufficient size it is an ordinary
        // key.
        if (too_small() && got != KEY_CODE_YES && (code == 'q' || code == 'Q')) {
            interrupted_ = true;
            return std::nullopt;
        }
        auto key = take(got, code);
        if (key && !too_small()) return key;
    }
}

} // namespace conio
