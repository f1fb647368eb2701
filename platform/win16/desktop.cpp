#include "platform/win16/desktop.h"

#include "platform/conio/conio.h"

#include <algorithm>
#include <string>

namespace win16 {

namespace {

constexpr int desktop_colour = 3; // cyan
constexpr int window_colour = 7;  // light grey
constexpr int caption_colour = 1; // blue

int column_of(const System& s, int x) {
    return std::clamp(x * 80 / std::max(s.settings().screen_width, 1), 0, 79) + 1;
}
int row_of(const System& s, int y) {
    return std::clamp(y * 25 / std::max(s.settings().screen_height, 1), 0, 24) + 1;
}

void text_at(int column, int row, std::string text, int right) {
    if (row < 1 || row > 25 || column > right) return;
    const int room = right - column + 1;
    if (static_cast<int>(text.size()) > room) text.resize(static_cast<std::size_t>(room));
    std::erase(text, '&');
    conio::gotoxy(column, row);
    for (char c : text)
        conio::putch(static_cast<unsigned char>(c) < 0x20 ? ' ' : c);
}

void fill(int left, int top, int right, int bottom, int background) {
    conio::textbackground(background);
    for (int row = top; row <= bottom; ++row)
        text_at(left, row, std::string(static_cast<std::size_t>(right - left + 1), ' '), right);
}

void draw_window(System& s, const Window& w) {
    const int left = column_of(s, w.rect.left),
              right = std::max(column_of(s, w.rect.right - 1), left + 10);
    const int top = row_of(s, w.rect.top), bottom = std::max(row_of(s, w.rect.bottom - 1), top + 3);
    conio::textcolor(0);
    fill(left, top, right, bottom, window_colour);
    conio::textcolor(15);
    fill(left, top, right, top, caption_colour);
    const std::string caption = w.title.substr(0, static_cast<std::size_t>(right - left - 1));
    text_at(left + (right - left + 1 - static_cast<int>(caption.size())) / 2, top, caption, right);
    conio::textbackground(window_colour);
    for (HWND h : s.children(w.handle)) {
        const Window* c = s.window(h);
        if (!c || !c->visible) continue;
        const int col = std::max(column_of(s, c->rect.left), left + 1);
        const int row = std::clamp(row_of(s, c->rect.top), top + 1, bottom);
        const bool focused = s.focus() == h;
        conio::textcolor(focused ? 15 : 0);
        std::string label = c->title;
        if (equal_nocase(c->class_name, "BUTTON")) {
            const DWORD kind = c->style & 0x0F;
            if (kind == BS_AUTORADIOBUTTON || kind == BS_RADIOBUTTON)
                label = std::string(c->check ? "(\x07) " : "( ) ") + label;
            else if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX)
                label = std::string(c->check ? "[X] " : "[ ] ") + label;
            else
                label = (kind == BS_DEFPUSHBUTTON ? "<\x10" : "< ") + label +
                        (kind == BS_DEFPUSHBUTTON ? "\x11>" : " >");
        } else if ((c->style & 0x0F) == SS_ICON) {
            label = "[#]";
        }
        // Long static text wraps inside its control.
        const int width = std::max(column_of(s, c->rect.right - 1) - col + 1, 4);
        int r = row;
        while (!label.empty() && r <= bottom && r <= row_of(s, c->rect.bottom - 1) + 1) {
            std::size_t cut = label.size();
            if (static_cast<int>(cut) > width) {
                cut = label.rfind(' ', static_cast<std::size_t>(width));
                if (cut == std::string::npos || cut == 0) cut = static_cast<std::size_t>(width);
            }
            text_at(col, r++, label.substr(0, cut), right - 1);
            label = label.substr(
                std::min(label.size(), cut + (cut < label.size() && label[cut] == ' ' ? 1 : 0)));
        }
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
