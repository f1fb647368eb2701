// Dumps of the VGA's text page for reports, screen files and tests, and the code page 437
// table the terminal shares with them.
#pragma once
#include "platform/devices/vga.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace conio {

// The Unicode character that code page 437 shows for each byte. 0x00 and 0x20 are blanks;
// 0x01-0x1F and 0x7F are the glyphs the display draws for them (smileys, arrows, house).
extern const std::array<char32_t, 256> cp437_unicode;

// One byte of code page 437 as UTF-8.
std::string cp437_to_utf8(std::uint8_t byte);

// 25 strings, one per row from the top, each of 80 characters in UTF-8.
std::vector<std::string> screen_text(const pc::Vga& vga);

// 25 strings of 160 upper-case hexadecimal digits, one attribute byte (two digits) per cell.
std::vector<std::string> screen_attrs(const pc::Vga& vga);

} // namespace conio
