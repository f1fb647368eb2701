// The text screen services over the VGA's text page. The state a program's console library
// keeps (colours, window, position) lives in a small device of the current machine, so each
// machine has its own and a boot puts it back to the power-on values.
#include "platform/conio/conio.h"

#include "platform/bus/machine.h"
#include "platform/devices/vga.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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

// Every text call needs it: looked up once per machine, not at every character.
thread_local std::uint64_t cached_machine = 0;
thread_local TextState* cached_state = nullptr;

[[gnu::noinline]] TextState& attach(pc::Machine& machine) {
    TextState* found = machine.find<TextState>();
    if (!found) {
        found = &machine.add<TextState>();
        found->vga = machine.find<pc::Vga>();
    }
    cached_state = found;
    cached_machine = machine.id();
    return *found;
}

TextState& state() {
    pc::Machine& machine = pc::current_machine();
    if (cached_machine == machine.id()) [[likely]]
        return *cached_state;
    return attach(machine);
}

std::uint32_t cell_address(int column, int row) {
    return text_page + 2 * static_cast<std::uint32_t>((row - 1) * screen_columns + column - 1);
}

// What the text calls write goes to the VGA without the bus where nothing else can see it:
// no trace records the accesses and their time passes with nothing falling due and no
// interrupt to take. Their time is then charged at once, as the accesses one by one would
// have charged it.
bool unobserved(pc::Machine& machine, pc::timing::Nanoseconds ns) {
    return !machine.trace().enabled() && machine.quiet_for(ns);
}

constexpr pc::timing::Nanoseconds cursor_time = 2 * pc::timing::io_access;

// One OUT DX,AX per cursor register, as the BIOS does: the index in AL, the value in AH.
std::uint16_t cursor_high(const TextState& s) {
    const int location = (s.row - 1) * screen_columns + s.column - 1;
    return static_cast<std::uint16_t>((location & 0xFF00) | crtc_cursor_high);
}
std::uint16_t cursor_low(const TextState& s) {
    const int location = (s.row - 1) * screen_columns + s.column - 1;
    return static_cast<std::uint16_t>((location & 0xFF) << 8 | crtc_cursor_low);
}

// The two writes one by one. Without a trace, where the controller answers at its port,
// still straight to its registers, each with the time and the interrupts of its bus cycle.
[[gnu::noinline]] void sync_cursor_stepwise(const TextState& s, pc::Machine& machine) {
    for (const std::uint16_t word : {cursor_high(s), cursor_low(s)}) {
        if (s.vga && !machine.trace().enabled() &&
            s.vga->crtc_answers_at(machine.bus(), crtc_index)) {
            s.vga->write_crtc(word);
            machine.spend(pc::timing::io_access);
        } else {
            machine.out16(crtc_index, word);
        }
    }
}

// The BIOS moves the hardware cursor with the text position; the terminal shows it. The
// editors move it at every line they read.
void sync_cursor(const TextState& s, pc::Machine& machine) {
    if (s.vga && unobserved(machine, cursor_time) &&
        s.vga->crtc_answers_at(machine.bus(), crtc_index)) [[likely]] {
        s.vga->write_crtc(cursor_high(s));
        s.vga->write_crtc(cursor_low(s));
        machine.clock().advance(cursor_time);
        return;
    }
    sync_cursor_stepwise(s, machine);
}

void sync_cursor(const TextState& s) {
    sync_cursor(s, pc::current_machine());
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

// A text of plain characters that ends on its row, written at (column, row) straight into
// the VGA's cells with the cursor after it, when nothing else can see it; `before` is the time
// of the accesses that come first (the cursor moved to the start). False, with nothing done,
// otherwise. The cursor registers end as the accesses one by one would leave them.
bool cputs_direct(TextState& s, pc::Machine& machine, int column, int row, const char* text,
                  pc::timing::Nanoseconds before) {
    if (!s.vga) return false;
    // The last character may not reach the window's right edge: that moves to the next row.
    const std::size_t length = std::strlen(text);
    if (static_cast<long>(length) > s.right - column) return false;
    const pc::Bus& bus = machine.bus();
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || c == '\r' || c == '\b' || c == '\a') return false;
        if (bus.memory_device(cell_address(column + static_cast<int>(i), row)) != s.vga)
            return false;
    }
    const pc::timing::Nanoseconds time = before + length * pc::timing::memory_access + cursor_time;
    if (!unobserved(machine, time) || !s.vga->crtc_answers_at(bus, crtc_index)) return false;
    const int attribute = s.attribute() << 8;
    for (std::size_t i = 0; i < length; ++i)
        s.vga->write16(cell_address(column + static_cast<int>(i), row),
                       static_cast<std::uint16_t>(attribute | static_cast<unsigned char>(text[i])));
    s.column = column + static_cast<int>(length);
    s.row = row;
    s.vga->write_crtc(cursor_high(s));
    s.vga->write_crtc(cursor_low(s));
    machine.clock().advance(time);
    return true;
}

void cputs(const char* text) {
    TextState& s = state();
    pc::Machine& machine = pc::current_machine();
    if (cputs_direct(s, machine, s.column, s.row, text, 0)) return;
    for (const char* p = text; *p; ++p)
        output(s, static_cast<std::uint8_t>(*p));
    sync_cursor(s, machine);
}

void cputs_at(int column, int row, const char* text) {
    TextState& s = state();
    pc::Machine& machine = pc::current_machine();
    const int x = s.left + column - 1, y = s.top + row - 1;
    // Where the move itself would be ignored, so is it here.
    if (column >= 1 && row >= 1 && x <= s.right && y <= s.bottom &&
        cputs_direct(s, machine, x, y, text, cursor_time))
        return;
    gotoxy(column, row);
    cputs(text);
}

void putch(int c) {
    TextState& s = state();
    output(s, static_cast<std::uint8_t>(c));
    sync_cursor(s);
}

} // namespace conio
