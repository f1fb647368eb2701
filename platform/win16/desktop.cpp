#include "platform/win16/desktop.h"

#include "platform/conio/conio.h"
#include "platform/win16/dialog.h"

#include <algorithm>
#include <string>
#include <vector>

namespace win16 {

namespace {

constexpr int desktop_colour = 3; // cyan
constexpr int window_colour = 7;  // light grey
constexpr int caption_colour = 1; // blue

void text_at(int column, int row, std::string text, int right) {
    if (row < 1 || row > 25 || column > right) return;
    const int room = right - column + 1;
    if (static_cast<int>(text.size()) > room) text.resize(static_cast<std::size_t>(room));
    std::erase(text, '&');
    conio::gotoxy(column, row);
    for (char c : text) {
        // The characters putch acts on (bell, backspace, line ends, tab) show as blanks; the
        // other low codes are the glyphs of code page 437 (the default button's arrows).
        const bool acts = c == '\a' || c == '\b' || c == '\t' || c == '\n' || c == '\r';
        conio::putch(acts ? ' ' : c);
    }
}

void fill(int left, int top, int right, int bottom, int background) {
    conio::textbackground(background);
    for (int row = top; row <= bottom; ++row)
        text_at(left, row, std::string(static_cast<std::size_t>(right - left + 1), ' '), right);
}

// A control as one or more lines of text: its label with the marks of its kind.
struct Item {
    std::string label;
    bool button = false;  // push buttons share the last line
    bool focused = false; // shown in white; a focused line also gets the marker
};

bool is_checkable(DWORD kind) {
    return kind == BS_AUTORADIOBUTTON || kind == BS_RADIOBUTTON || kind == BS_CHECKBOX ||
           kind == BS_AUTOCHECKBOX;
}

// The push button Enter presses wears the arrows, so the screen tells which one it is; the
// focus moves them from button to button as Windows moves the default frame.
std::vector<Item> items_of(System& s, const Window& w) {
    const HWND enter = enter_button(s, w.handle);
    std::vector<Item> items;
    for (HWND h : s.children(w.handle)) {
        const Window* c = s.window(h);
        if (!c || !c->visible) continue;
        Item item{c->title, false, s.focus() == h};
        if (equal_nocase(c->class_name, "BUTTON")) {
            const DWORD kind = c->style & 0x0F;
            if (kind == BS_AUTORADIOBUTTON || kind == BS_RADIOBUTTON)
                item.label = std::string(c->check ? "(*) " : "( ) ") + item.label;
            else if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX)
                item.label = std::string(c->check ? "[X] " : "[ ] ") + item.label;
            else {
                const bool marked = h == enter;
                item.label = (marked ? "<\x10" : "< ") + item.label + (marked ? "\x11>" : " >");
                item.button = true;
            }
        } else if ((c->style & 0x0F) == SS_ICON) {
            continue; // pictures have no place in text mode
        }
        std::erase(item.label, '&');
        items.push_back(std::move(item));
    }
    return items;
}

// The keys the window takes where its focus stands, for its bottom line.
std::string hint_of(System& s, const Window& w) {
    bool push_buttons = false;
    bool cancel = false;
    for (HWND h : s.children(w.handle)) {
        const Window* c = s.window(h);
        if (!c || !c->visible || !equal_nocase(c->class_name, "BUTTON")) continue;
        push_buttons = push_buttons || !is_checkable(c->style & 0x0F);
        cancel = cancel || c->id == IDCANCEL;
    }
    const Window* focus = s.window(s.focus());
    const bool on_checkable = focus && focus->parent == w.handle &&
                              equal_nocase(focus->class_name, "BUTTON") &&
                              is_checkable(focus->style & 0x0F);
    std::vector<std::string> parts;
    if (focus_can_move(s, w.handle)) parts.emplace_back("Tab/arrows=move");
    parts.emplace_back(push_buttons ? "Enter=press <\x10\x11>" : "Enter=OK");
    if (on_checkable) parts.emplace_back("Space=check");
    if (cancel) parts.emplace_back("Esc=cancel");
    std::string hint;
    for (const std::string& part : parts)
        hint += (hint.empty() ? "" : "  ") + part;
    return hint;
}

// Cuts a text into lines of at most `width` characters, at blanks where it can.
std::vector<std::string> wrap(std::string text, std::size_t width) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        std::size_t cut = text.size();
        if (cut > width) {
            cut = text.rfind(' ', width);
            if (cut == std::string::npos || cut == 0) cut = width;
        }
        lines.push_back(text.substr(0, cut));
        text.erase(0, std::min(text.size(), cut + (cut < text.size() && text[cut] == ' ')));
    }
    return lines;
}

// Text mode cannot scale a dialog's pixels to cells without texts running into each other, so
// a window is laid out as a form: its controls one under the other in their order, texts
// wrapped to the box, the push buttons side by side below them, the keys it takes on the
// bottom line, the box centred. The focused control other than a push button has the
// marker in the column left of it.
void draw_window(System& s, const Window& w) {
    constexpr std::size_t inner = 60;
    struct Line {
        std::string text;
        bool focused;
    };
    std::vector<Line> lines;
    std::string buttons;
    int focused_button_at = -1;
    std::size_t focused_button_length = 0;
    for (const Item& item : items_of(s, w)) {
        if (item.button) {
            if (!buttons.empty()) buttons += "  ";
            if (item.focused) {
                focused_button_at = static_cast<int>(buttons.size());
                focused_button_length = item.label.size();
            }
            buttons += item.label;
            continue;
        }
        for (std::string& text : wrap(item.label, inner))
            lines.push_back({text, item.focused});
    }
    if (!buttons.empty()) {
        lines.push_back({"", false});
        lines.push_back(
            {std::string((inner - std::min(inner, buttons.size())) / 2, ' ') + buttons, false});
    }
    const std::size_t buttons_line = lines.size() - 1;
    const std::string hint = hint_of(s, w);
    lines.push_back({"", false});
    lines.push_back({std::string((inner - std::min(inner, hint.size())) / 2, ' ') + hint, false});

    const int height = static_cast<int>(lines.size()) + 3; // caption, blank, lines, edge
    const int left = (80 - static_cast<int>(inner) - 4) / 2 + 1;
    const int right = left + static_cast<int>(inner) + 3;
    const int top = std::max(1, (25 - height) / 2 + 1);
    const int bottom = std::min(25, top + height - 1);
    conio::textcolor(0);
    fill(left, top, right, bottom, window_colour);
    conio::textcolor(15);
    fill(left, top, right, top, caption_colour);
    const std::string caption = w.title.substr(0, inner);
    text_at(left + (right - left + 1 - static_cast<int>(caption.size())) / 2, top, caption, right);
    conio::textbackground(window_colour);
    const int first_row = top + 2;
    int row = first_row;
    bool marked = false;
    for (const Line& line : lines) {
        conio::textcolor(line.focused ? 15 : 0);
        if (line.focused && !marked) {
            text_at(left + 1, row, "\x10", left + 1);
            marked = true;
        }
        text_at(left + 2, row, line.text, right - 2);
        ++row;
    }
    if (focused_button_at >= 0) {
        // The focused push button stands out in white, as its dotted frame would.
        const std::string& line = lines[buttons_line].text;
        const auto at = line.size() - buttons.size() + static_cast<std::size_t>(focused_button_at);
        conio::textcolor(15);
        text_at(left + 2 + static_cast<int>(at), first_row + static_cast<int>(buttons_line),
                line.substr(at, focused_button_length), right - 2);
    }
}

} // namespace

void draw_desktop(System& s) {
    const int old_text = conio::textcolor(0);
    const int old_back = conio::textbackground(desktop_colour);
    conio::window(1, 1, 80, 25);
    fill(1, 1, 80, 25, desktop_colour);
    for (HWND h : s.modal_stack())
        if (const Window* w = s.window(h)) draw_window(s, *w);
    conio::textcolor(old_text);
    conio::textbackground(old_back);
}

} // namespace win16
