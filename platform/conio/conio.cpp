// The text screen services over the VGA's text page. The state a program's console library
// keeps (colours, window, position) lives in a small device of the current machine, so each
// machine has its own and a boot puts it back to the power-on values.
#include "platform/conio/conio.h"

#include "platform/bus/machine.h"
#include "platform/devices/vga.h"

#include <algorithm>
#include <cstdint>

namespace conio {

namespace {

constexpr int screen_columns = 80;
constexpr int screen_rows = 25;
constexpr std::uint32_t text_page = 0xB8000;
constexpr std::uint16_t crtc_index = 0x3D4; // the data register follows at 0x3D5
constexpr std::uint8_t crtc_cursor_high = 0x0E;
constexpr std::uint8_t crtc_cursor_low = 0x0F;

// Colours, text window (inclusive, absolute 1-based) and position (absolute 1-based).
struct TextState final : pc::Device {
    int foreground = 7;
    int background = 0;
    int left = 1, top = 1, right = screen_columns, bottom = screen_rows;
    int column = 1, row = 1;
    pc::Vga* vga = nullptr; // the machine's display adapter, when it has one

    void reset() override {
        foreground = 7, background = 0;
        left = 1, top = 1, right = screen_columns, bottom = screen_rows;
        column = 1, row = 1;
    }
    std::uint8_t attribute() const {
        return static_cast<std::uint8_t>(background << 4 | foreground);
    }
};

TextState& state() {
    // Every text call needs it: look it up once per machine, not at every character.
    thread_local std::uint64_t cached_machine = 0;
    thread_local TextState* cached = nullptr;
    pc::Machine& machine = pc::current_machine();
    if (cached_machine != machine.id()) {
        cached = machine.find<TextState>();
        if (!cached) {
            cached = &machine.add<TextState>();
            cached->vga = machine.find<pc::Vga>();
        }
        cached_machine = machine.id();
    }
    return *cached;
}

std::uint32_t cell_address(int column, int row) {
    return text_page + 2 * static_cast<std::uint32_t>((row - 1) * screen_columns + column - 1);
}

// The BIOS moves the hardware cursor with the text position; the terminal shows it.
// The editors move it at every line they read, so where nothing but the VGA can see the
// two writes (no trace, the controller answering at its port) they go to its registers
// directly, at the time and with the interrupts the bus cycles would have.
void sync_cursor(const TextState& s) {
    pc::Machine& machine = pc::current_machine();
    const int location = (s.row - 1) * screen_columns + s.column - 1;
    // One OUT DX,AX per register, as the BIOS does: the index in AL, the value in AH.
    const std::uint16_t words[] = {
        static_cast<std::uint16_t>((location & 0xFF00) | crtc_cursor_high),
        static_cast<std::uint16_t>((location & 0xFF) << 8 | crtc_cursor_low)};
    for (const std::uint16_t word : words) {
        if (s.vga && !machine.trace().enabled() &&
            s.vga->crtc_answers_at(machine.bus(), crtc_index)) {
            s.vga->write_crtc(word);
            machine.spend(pc::timing::io_access);
        } else {
            machine.out16(crtc_index, word);
        }
    }
}

void scroll_window(TextState& s, int rows) {
    pc::Machine& machine = pc::current_machine();
    const int height = s.bottom - s.top + 1;
    rows = std::clamp(rows, 0, height);
    for (int r = s.top; r + rows <= s.bottom; ++r)
        for (int c = s.left; c <= s.right; ++c)
            machine.write16(cell_address(c, r), machine.read16(cell_address(c, r + rows)));
    const std::uint16_t blank = static_cast<std::uint16_t>(s.attribute() << 8 | ' ');
    for (int r = s.bottom - rows + 1; r <= s.bottom; ++r)
        for (int c = s.left; c <= s.right; ++c)
            machine.write16(cell_address(c, r), blank);
}

void next_row(TextState& s) {
    s.column = s.left;
    if (s.row < s.bottom) {
        ++s.row;
    } else {
        scroll_window(s, 1);
    }
}

void output(TextState& s, std::uint8_t c) {
    switch (c) {
    case '\n': next_row(s); return;
    case '\r': s.column = s.left; return;
    case '\b':
        if (s.column > s.left) --s.column;
        return;
    case '\a': return; // the bell sounds; nothing is written
    default: break;
    }
    pc::current_machine().write16(cell_address(s.column, s.row),
                                  static_cast<std::uint16_t>(s.attribute() << 8 | c));
    if (++s.column > s.right) next_row(s);
}

} // namespace

void set_rows(int rows) {
    if (rows != screen_rows) return;
    TextState& s = state();
    s.left = 1, s.top = 1, s.right = screen_columns, s.bottom = screen_rows;
    s.column = 1, s.row = 1;
    sync_cursor(s);
}

int textcolor(int colour) {
    TextState& s = state();
    const int before = s.foreground;
    s.foreground = colour & 0x0F;
    return before;
}

int textbackground(int colour) {
    TextState& s = state();
    const int before = s.background;
    s.background = colour & 0x07;
    return before;
}

void window(int left, int top, int right, int bottom) {
    if (left < 1 || top < 1 || right > screen_columns || bottom > screen_rows || left > right ||
        top > bottom)
        return;
    TextState& s = state();
    s.left = left, s.top = top, s.right = right, s.bottom = bottom;
    s.column = left, s.row = top;
    sync_cursor(s);
}

void scroll_up(int rows) {
    scroll_window(state(), rows);
}

void gotoxy(int column, int row) {
    TextState& s = state();
    const int x = s.left + column - 1, y = s.top + row - 1;
    if (column < 1 || row < 1 || x > s.right || y > s.bottom) return;
    s.column = x, s.row = y;
    sync_cursor(s);
}

int wherex() {
    const TextState& s = state();
    return s.column - s.left + 1;
}

int wherey() {
    const TextState& s = state();
    return s.row - s.top + 1;
}

void cputs(const char* text) {
    TextState& s = state();
    for (const char* p = text; *p; ++p)
        output(s, static_cast<std::uint8_t>(*p));
    sync_cursor(s);
}

void putch(int c) {
    TextState& s = state();
    output(s, static_cast<std::uint8_t>(c));
    sync_cursor(s);
}

} // namespace conio
