// Pictures of the text page as a VGA draws it in text mode 3: 720 x 400 pixels, 80 x 25 cells
// of 9 x 16, the glyphs of a PSF console font in code page 437 order, the ninth column blank
// except for the line-drawing characters C0h-DFh, which repeat their eighth, and the VGA's 16
// colours. The attribute's bit 7 is blink, the VGA's power-on setting: the picture shows the
// phase in which the text is visible, on the background of bits 4-6. The hardware cursor is
// drawn as the BIOS sets it, an underline on the cell's scan lines 13 and 14.
#pragma once
#include "platform/conio/screen_dump.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace conio {

inline constexpr int cell_width = 9;
inline constexpr int cell_height = 16;
inline constexpr int image_width = pc::Vga::columns * cell_width; // 720
inline constexpr int image_height = pc::Vga::rows * cell_height;  // 400

// The 16 colours of the VGA's default palette, as 0xRRGGBB.
extern const std::array<std::uint32_t, 16> vga_palette;

// 8 x 16 glyphs by code page 437 byte: 16 rows, bit 7 the leftmost pixel.
struct Font {
    std::array<std::array<std::uint8_t, cell_height>, 256> glyphs{};
};

// Reads a PSF font (version 1 or 2, 8 pixels wide, 16 high, plain or gzip-compressed). A font
// with a Unicode table gives each code page 437 byte the glyph of its character; one without
// is taken to be in code page 437 order. Throws std::runtime_error saying what is wrong.
Font read_psf_font(const std::filesystem::path& path);
Font read_psf_font_bytes(const std::string& bytes); // the file's content, uncompressed
// The console font the build found (a Debian console font package), read once.
const Font& console_font();

// The picture, one palette index (0-15) per pixel, row by row from the top left.
std::vector<std::uint8_t> screen_pixels(const TextPage& page, const Font& font);

// Writes the picture as an indexed-colour PNG. Throws std::runtime_error when it cannot.
void write_screen_png(const std::filesystem::path& path, const TextPage& page, const Font& font);

} // namespace conio
