// Only this file knows the PNG library and the font file's format.
#include "platform/conio/screen_image.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

#ifndef KINETA_CONSOLE_FONT
// A build can define its own path; this one is the fallback that console_font() hands to
// read_psf_font().
#define KINETA_CONSOLE_FONT "/usr/share/consolefonts/default8x16.psf.gz"
#endif

namespace conio {

// The index is the colour number in an attribute: bit 0 adds blue, bit 1 green, bit 2 red, and bit
// 3 brightens all three. Entry 6 breaks the pattern: it is brown, 0xAA5500, not 0xAAAA00.
const std::array<std::uint32_t, 16> vga_palette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {

// Loads the whole content into memory, because the parser jumps about in it by offset.
std::string read_gzip_file(const std::filesystem::path& path) {
    // gzread reads an uncompressed file as it is, so both kinds come through here.
    const std::unique_ptr<gzFile_s, int (*)(gzFile)> in(gzopen(path.c_str(), "rb"), gzclose);
    if (!in) throw std::runtime_error("the console font " + path.string() + " cannot be read");
    std::string bytes;
    char buffer[16384];
    for (;;) {
        const int got = gzread(in.get(), buffer, sizeof buffer);
        // gzread gives a negative count for an error and 0 at the end of the data, so the two must
        // be told apart.
        if (got < 0) throw std::runtime_error("the console font " + path.string() + " is damaged");
        if (got == 0) break;
        // The count is passed along because glyph data is full of zero bytes, at which a C string
        // would end.
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

// Reads four bytes, lowest first, by starting from the highest: 72 B5 4A 86 becomes 0x864AB572.
// The caller makes sure that at + 3 is inside the string. The cast keeps bytes from 0x80 up from
// being sign-extended.
std::uint32_t le32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// A UTF-8 character of a PSF 2 Unicode table, moving `at` past it; nullopt when malformed.
std::optional<char32_t> utf8_at(const std::string& b, std::size_t& at) {
    // The caller has checked that `at` is inside the string.
    const auto lead = static_cast<unsigned char>(b[at]);
    // The lead byte's top bits tell the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4 is 14, so
    // three.
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 4;
    if (at + static_cast<std::size_t>(length) > b.size()) return std::nullopt;
    // The mask drops the length bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. Each later byte adds six bits, so E2 95 94 goes 0x2, 0x95, 0x2554, the double top
    // left corner.
    char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int i = 1; i < length; ++i)
        c = c << 6 | (static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]) & 0x3F);
    at += static_cast<std::size_t>(length);
    return c;
}

} // namespace

// Works in three steps: the header gives the place and size of the glyphs, the Unicode table (if
// there is one) tells which glyph shows which character, and then 256 glyphs are copied out in
// code page 437 order.
Font read_psf_font_bytes(const std::string& b) {
    std::size_t glyph_count = 0, glyph_bytes = 0, glyphs_at = 0, height = 0;
    bool has_table = false, psf2 = false;
    if (b.size() >= 4 && static_cast<unsigned char>(b[0]) == 0x36 &&
        static_cast<unsigned char>(b[1]) == 0x04) {
        const auto mode = static_cast<unsigned char>(b[2]);
        // Mode bit 0 doubles the glyph count; either of bits 1 and 2 announces a Unicode table.
        glyph_count = (mode & 0x01) ? 512 : 256;
        has_table = (mode & 0x06) != 0;
        // Version 1 glyphs are 8 pixels wide, one byte a row, so a single header byte is both the
        // height and the glyph's size.
        height = glyph_bytes = static_cast<unsigned char>(b[3]);
        glyphs_at = 4;
        if (glyph_bytes != cell_height)
            throw std::runtime_error("the console font is not 8 x 16 pixels");
    } else if (b.size() >= 32 && le32(b, 0) == 0x864AB572) {
        psf2 = true;
        // The header states its own length, so the glyphs are found even behind a header longer
        // than 32 bytes.
        glyphs_at = le32(b, 8);
        has_table = (le32(b, 12) & 1) != 0;
        glyph_count = le32(b, 16);
        glyph_bytes = le32(b, 20);
        height = le32(b, 24);
        if (le32(b, 28) != 8 || height != cell_height || glyph_bytes != cell_height)
            throw std::runtime_error("the console font is not 8 x 16 pixels");
    } else {
        throw std::runtime_error("the console font is not a PSF font");
    }
    // At least 256 glyphs are needed because a byte may serve directly as a glyph number below.
    // The size test keeps the final copy inside the data: 256 version 1 glyphs need 4 + 256 * 16 =
    // 4100 bytes.
    if (glyph_count < 256 || glyphs_at + glyph_count * glyph_bytes > b.size())
        throw std::runtime_error("the console font is cut short");

    // Which glyph shows each character, from the Unicode table.
    std::map<char32_t, std::size_t> glyph_of;
    if (has_table) {
        // The table follows the last glyph and has one entry per glyph, in glyph order.
        std::size_t at = glyphs_at + glyph_count * glyph_bytes;
        for (std::size_t glyph = 0; glyph < glyph_count && at < b.size(); ++glyph) {
            bool sequence = false; // characters after a sequence mark combine: not one glyph
            for (;;) {
                if (psf2) {
                    if (at >= b.size()) break;
                    const auto byte = static_cast<unsigned char>(b[at]);
                    // 0xFF ends a glyph's entry and 0xFE starts a sequence. Neither byte occurs in
                    // UTF-8, so both are tested before decoding.
                    if (byte == 0xFF) {
                        ++at;
                        break;
                    }
                    if (byte == 0xFE) {
                        sequence = true;
                        ++at;
                        continue;
                    }
                    const auto c = utf8_at(b, at);
                    if (!c) break;
                    // When several glyphs claim a character, try_emplace keeps the first.
                    if (!sequence) glyph_of.try_emplace(*c, glyph);
                } else {
                    // Version 1 entries are 16-bit values, low byte first: 54 25 is U+2554.
                    if (at + 2 > b.size()) break;
                    const auto c =
                        static_cast<char32_t>(static_cast<unsigned char>(b[at]) |
                                              static_cast<unsigned char>(b[at + 1]) << 8);
                    at += 2;
                    if (c == 0xFFFF) break;
                    if (c == 0xFFFE) {
                        sequence = true;
                        continue;
                    }
                    if (!sequence) glyph_of.try_emplace(c, glyph);
                }
            }
        }
    }

    Font font;
    for (int byte = 0; byte < 256; ++byte) {
        // A character that the table lacks, or a font without a table, leaves the byte itself as
        // the glyph number.
        std::size_t glyph = static_cast<std::size_t>(byte);
        if (const auto it = glyph_of.find(cp437_unicode[static_cast<std::size_t>(byte)]);
            it != glyph_of.end())
            glyph = it->second;
        std::memcpy(font.glyphs[static_cast<std::size_t>(byte)].data(),
                    b.data() + glyphs_at + glyph * glyph_bytes, cell_height);
    }
    return font;
}

Font read_psf_font(const std::filesystem::path& path) {
    try {
        return read_psf_font_bytes(read_gzip_file(path));
    } catch (const std::runtime_error& bad) {
        const std::string what = bad.what();
        // Errors from read_gzip_file() already name the path; those from the parser do not and get
        // it added.
        if (what.find(path.string()) != std::string::npos) throw;
        throw std::runtime_error(what + " (" + path.string() + ")");
    }
}

const Font& console_font() {
    // Initialised on the first call. If reading throws, the next call tries again.
    static const Font font = read_psf_font(KINETA_CONSOLE_FONT);
    return font;
}

std::vector<std::uint8_t> screen_pixels(const TextPage& page, const Font& font) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(image_width * image_height));
    for (int row = 0; row < pc::Vga::rows; ++row)
        for (int column = 0; column < pc::Vga::columns; ++column) {
            const pc::Vga::Cell cell = page.at(row, column);
            // Attribute 0x1E gives text colour 14 on background 1. Masking with 0x07 drops the
            // blink bit, so 0xCE has background 4, not 12.
            const auto fg = static_cast<std::uint8_t>(cell.attribute & 0x0F);
            const auto bg = static_cast<std::uint8_t>((cell.attribute >> 4) & 0x07);
            const auto& glyph = font.glyphs[cell.character];
            const bool line_drawing = cell.character >= 0xC0 && cell.character <= 0xDF;
            // With the cursor off its row is -1, which no cell matches.
            const bool cursor = row == page.cursor_row && column == page.cursor_column;
            for (int y = 0; y < cell_height; ++y) {
                std::uint8_t* out = &pixels[static_cast<std::size_t>(
                    (row * cell_height + y) * image_width + column * cell_width)];
                // The cell's 9 pixels as bits, the leftmost highest: the glyph's 8 and the
                // ninth, which repeats the eighth for the line-drawing characters.
                const unsigned bits = glyph[static_cast<std::size_t>(y)];
                // A glyph row of 0xFF becomes 0x1FF in a line-drawing character and 0x1FE in
                // others. On the cursor's scan lines all nine bits are set, whatever the glyph.
                const unsigned nine = cursor && (y == 13 || y == 14)
                                          ? 0x1FFu
                                          : bits << 1 | (line_drawing ? bits & 1 : 0);
                for (int x = 0; x < cell_width; ++x)
                    out[x] = (nine >> (cell_width - 1 - x)) & 1 ? fg : bg;
            }
        }
    return pixels;
}

namespace {

// libpng reports errors by longjmp: nothing with a destructor lives in this frame.
bool write_png(std::FILE* file, const std::uint8_t* pixels, const png_color* palette) {
    // Without error handlers of our own, libpng prints its message and jumps to the point set by
    // setjmp.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // Must precede the calls that may fail: a later libpng error comes back here with a nonzero
    // result. `info` is not assigned after setjmp, so its value still holds after the jump.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, file);
    // 16 colours: 4 bits a pixel, packed by the library from a byte each. A text screen is
    // runs of two colours: run-length matching compresses it as well as the default, faster.
    png_set_IHDR(png, info, image_width, image_height, 4, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, 16);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_strategy(png, Z_RLE);
    png_write_info(png, info);
    // screen_pixels() gives a byte per pixel, while the header promises 4 bits: the library packs
    // each row of 720 bytes into 360.
    png_set_packing(png);
    for (int y = 0; y < image_height; ++y)
        png_write_row(png, pixels + static_cast<std::size_t>(y) * image_width);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

void write_screen_png(const std::filesystem::path& path, const TextPage& page, const Font& font) {
    const std::vector<std::uint8_t> pixels = screen_pixels(page, font);
    std::array<png_color, 16> palette{};
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = {static_cast<png_byte>(vga_palette[i] >> 16),
                      static_cast<png_byte>(vga_palette[i] >> 8),
                      static_cast<png_byte>(vga_palette[i])};
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                               std::fclose);
    // The order matters: a null file goes no further, and flushing here makes a full disk show up
    // as an error, since the result of the closing fclose is not looked at.
    const bool written = file && write_png(file.get(), pixels.data(), palette.data()) &&
                         std::fflush(file.get()) == 0 && !std::ferror(file.get());
    if (!written) throw std::runtime_error("cannot write the picture " + path.string());
}

} // namespace conio
