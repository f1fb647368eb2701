// Dumps of the VGA's text page for reports, screen files and tests, and the code page 437
// table the terminal shares with them.
#pragma once
#include "platform/devices/vga.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace conio {

// The Unicode character that code page 437 shows for each byte. 0x00 and 0x20 are blanks;
// 0x01-0x1F and 0x7F are the glyphs the display draws for them (smileys, arrows, house).
extern const std::array<char32_t, 256> cp437_unicode;

// One byte of code page 437 as UTF-8.
std::string cp437_to_utf8(std::uint8_t byte);

// The text page as the display shows it at one moment: the cells, row by row, and the cursor.
struct TextPage {
    std::array<pc::Vga::Cell, pc::Vga::rows * pc::Vga::columns> cells{};
    int cursor_row = -1; // -1: the cursor is off
    int cursor_column = -1;

    const pc::Vga::Cell& at(int row, int column) const {
        return cells[static_cast<std::size_t>(row * pc::Vga::columns + column)];
    }
    // The same characters and attributes; the cursor is not compared.
    bool same_cells(const TextPage& other) const {
        static_assert(sizeof(pc::Vga::Cell) == 2, "cells without padding compare as bytes");
        return std::memcmp(cells.data(), other.cells.data(), sizeof cells) == 0;
    }
    bool operator==(const TextPage&) const = default;
};
TextPage text_page(const pc::Vga& vga);

// 25 strings, one per row from the top, each of 80 characters in UTF-8.
std::vector<std::string> screen_text(const pc::Vga& vga);
std::vector<std::string> screen_text(const TextPage& page);

// 25 strings of 160 upper-case hexadecimal digits, one attribute byte (two digits) per cell.
std::vector<std::string> screen_attrs(const pc::Vga& vga);
std::vector<std::string> screen_attrs(const TextPage& page);

} // namespace conio
