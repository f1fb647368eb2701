// What the text-mode desktop shows while a dialog waits, for the tests: a keyboard that keeps
// the screen as it stood at each key it hands out, and the controls the marker points at.
#pragma once
#include "platform/devices/vga.h"
#include "platform/dos/keyboard.h"

#include <memory>
#include <string>
#include <vector>

namespace win16::testing {

inline constexpr std::uint8_t marker = 0x10; // the right-pointing triangle of code page 437
inline constexpr std::uint8_t marker_end = 0x11;

// One marker on the screen and the text it points at, up to the closing marker or two blanks.
struct Marked {
    int row;
    int column;
    std::string text;
};

// The markers of a screen, top to bottom; the keys line (it shows the marker as a sign) is
// left out.
inline std::vector<Marked> marked_controls(const pc::Vga& vga) {
    auto text_from = [&](int row, int column) {
        std::string text;
        for (int c = column; c < 80; ++c) {
            const auto ch = vga.cell(row, c).character;
            if (ch == marker_end || (ch == ' ' && !text.empty() && text.back() == ' ')) break;
            text += static_cast<char>(ch);
        }
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    };
    std::vector<Marked> found;
    for (int row = 0; row < 25; ++row) {
        std::string line;
        for (int c = 0; c < 80; ++c)
            line += static_cast<char>(vga.cell(row, c).character);
        if (line.find("Enter=") != std::string::npos) continue;
        for (int column = 0; column < 80; ++column)
            if (vga.cell(row, column).character == marker) {
                std::string text = text_from(row, column + 1);
                text.erase(0, text.find_first_not_of(' '));
                found.push_back({row, column, text});
            }
    }
    return found;
}

// The screen's row that holds `what`, or -1.
inline int row_holding(const pc::Vga& vga, const std::string& what) {
    for (int row = 0; row < 25; ++row) {
        std::string line;
        for (int c = 0; c < 80; ++c)
            line += static_cast<char>(vga.cell(row, c).character);
        if (line.find(what) != std::string::npos) return row;
    }
    return -1;
}

// Hands out the keys of a script one by one, and before each keeps what the markers point at
// (the controls Enter and Space act on at that moment) and the keys line.
struct MarkerWatch : dos::KeyboardSource {
    MarkerWatch(const pc::Vga& screen, std::vector<dos::Key> script)
        : vga(screen), keys(std::move(script)) {}
    std::optional<dos::Key> next() override {
        std::vector<std::string> texts;
        for (const Marked& m : marked_controls(vga))
            texts.push_back(m.text);
        seen.push_back(std::move(texts));
        if (const int row = row_holding(vga, "Enter="); row >= 0) {
            std::string line;
            for (int c = 0; c < 80; ++c)
                line += static_cast<char>(vga.cell(row, c).character);
            hints.push_back(line);
        } else {
            hints.emplace_back();
        }
        if (taken == keys.size()) return std::nullopt;
        return keys[taken++];
    }
    const pc::Vga& vga;
    std::vector<dos::Key> keys;
    std::size_t taken = 0;
    std::vector<std::vector<std::string>> seen; // before each key: the marked texts
    std::vector<std::string> hints;             // before each key: the keys line
};

} // namespace win16::testing
