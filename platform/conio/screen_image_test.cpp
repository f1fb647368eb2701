// The screen as a picture: a known screen against a stored picture, pixel for pixel, and the
// glyphs of the console font where they matter (the frame's corners, a letter).
#include "platform/conio/screen_image.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string_view>

namespace fs = std::filesystem;

namespace conio {
namespace {

const fs::path fixture = fs::path(__FILE__).parent_path().parent_path().parent_path() / "tests" /
                         "fixtures" / "screens" / "known.png";

void put(TextPage& page, int row, int column, std::string_view text, std::uint8_t attribute) {
    for (const char c : text)
        page.cells[static_cast<std::size_t>(row * pc::Vga::columns + column++)] = {
            static_cast<std::uint8_t>(c), attribute};
}

// A frame of double lines in yellow on blue, a letter in each of the 16 colours, a cell of
// each background, blink set on one, the cursor under the last letter.
TextPage known_screen() {
    TextPage page;
    for (auto& cell : page.cells)
        cell = {' ', 0x07};
    const std::uint8_t frame = 0x1E;
    put(page, 0, 0, "\xC9", frame);
    put(page, 0, 79, "\xBB", frame);
    put(page, 24, 0, "\xC8", frame);
    put(page, 24, 79, "\xBC", frame);
    for (int c = 1; c < 79; ++c) {
        put(page, 0, c, "\xCD", frame);
        put(page, 24, c, "\xCD", frame);
    }
    for (int r = 1; r < 24; ++r) {
        put(page, r, 0, "\xBA", frame);
        put(page, r, 79, "\xBA", frame);
    }
    put(page, 2, 2, "KINETA \xB3 \xC4\xC5\xDB\xB0 caf\x82", 0x1F);
    for (int colour = 0; colour < 16; ++colour) {
        put(page, 4, 2 + colour, "A", static_cast<std::uint8_t>(colour | 0x00));
        put(page, 5, 2 + colour, " ", static_cast<std::uint8_t>(colour << 4 & 0x70));
    }
    put(page, 6, 2, "blink", 0xCE);
    page.cursor_row = 4;
    page.cursor_column = 18;
    return page;
}

// A PNG file as 0xRRGGBB per pixel; empty when it cannot be read.
std::vector<std::uint32_t> read_png(const fs::path& path, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    std::vector<std::uint32_t> pixels;
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
        pixels.push_back(std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 |
                         bytes[i + 2]);
    return pixels;
}

struct Picture : ::testing::Test {
    fs::path file;
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;

    void SetUp() override {
        std::random_device random;
        file = fs::temp_directory_path() / ("kineta-screen-" + std::to_string(random()) + ".png");
        write_screen_png(file, known_screen(), console_font());
        pixels = read_png(file, width, height);
        ASSERT_FALSE(pixels.empty());
    }
    void TearDown() override { fs::remove(file); }

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    // A cell's pixels as '#' (the text colour `fg`) and '.' (anything else), row by row.
    std::vector<std::string> cell_art(int row, int column, std::uint32_t fg) const {
        std::vector<std::string> art;
        for (int y = 0; y < cell_height; ++y) {
            std::string line;
            for (int x = 0; x < cell_width; ++x)
                line += at(column * cell_width + x, row * cell_height + y) == fg ? '#' : '.';
            art.push_back(line);
        }
        return art;
    }
};

TEST_F(Picture, MatchesTheStoredPicturePixelForPixel) {
    EXPECT_EQ(width, 720);
    EXPECT_EQ(height, 400);
    // KINETA_UPDATE_FIXTURES=1 writes the picture anew (look at it before committing it).
    if (std::getenv("KINETA_UPDATE_FIXTURES"))
        fs::copy_file(file, fixture, fs::copy_options::overwrite_existing);
    int fixture_width = 0, fixture_height = 0;
    const auto stored = read_png(fixture, fixture_width, fixture_height);
    ASSERT_FALSE(stored.empty()) << fixture;
    ASSERT_EQ(fixture_width, width);
    ASSERT_EQ(fixture_height, height);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i)
        differ += pixels[i] != stored[i];
    EXPECT_EQ(differ, 0u);
}

TEST_F(Picture, TheFrameCornersJoinAcrossTheNinthColumnAndALetterDoesNot) {
    const std::uint32_t yellow = 0xFFFF55, blue = 0x0000AA;
    // Top left corner: the double lines turn down; the horizontal ones run on into the ninth
    // column, as the line-drawing characters C0h-DFh do.
    const std::vector<std::string> top_left = {
        ".........", ".........", ".........", ".........", ".........", "..#######",
        "..#......", "..#.#####", "..#.#....", "..#.#....", "..#.#....", "..#.#....",
        "..#.#....", "..#.#....", "..#.#....", "..#.#....",
    };
    const auto art = cell_art(0, 0, yellow);
    for (int y = 0; y < cell_height; ++y) {
        SCOPED_TRACE(y);
        // The font's strokes may be one or two pixels wide: compare where the lines are.
        EXPECT_EQ(art[static_cast<std::size_t>(y)][8] == '#',
                  top_left[static_cast<std::size_t>(y)][8] == '#')
            << "ninth column";
    }
    EXPECT_EQ(at(0, 0), blue) << "the corner's background";
    // Top right corner (BBh is below C0h): its ninth column stays background.
    for (int y = 0; y < cell_height; ++y)
        EXPECT_EQ(at(79 * cell_width + 8, y), blue) << y;
    // Bottom right: the vertical lines come down from the top of the cell.
    EXPECT_EQ(cell_art(24, 79, yellow)[0].find('#') != std::string::npos, true);
    EXPECT_EQ(cell_art(24, 79, yellow)[15].find('#'), std::string::npos);

    // The letter A in light grey on black: its shape, and nothing in the ninth column.
    const std::vector<std::string> letter = cell_art(4, 2 + 7, 0xAAAAAA);
    const std::vector<std::string> expected = {
        ".........", ".........", "...#.....", "..###....", ".##.##...", "##...##..",
        "##...##..", "#######..", "##...##..", "##...##..", "##...##..", "##...##..",
        ".........", ".........", ".........", ".........",
    };
    EXPECT_EQ(letter, expected);
}

TEST_F(Picture, EachAttributeGivesItsPaletteColours) {
    for (int colour = 0; colour < 16; ++colour) {
        SCOPED_TRACE(colour);
        // The letter A's crossbar, row 7 of its cell, in the letter's colour.
        EXPECT_EQ(at((2 + colour) * cell_width + 2, 4 * cell_height + 7),
                  vga_palette[static_cast<std::size_t>(colour)]);
        if (colour < 8) {
            EXPECT_EQ(at((2 + colour) * cell_width + 4, 5 * cell_height + 4),
                      vga_palette[static_cast<std::size_t>(colour)])
                << "background";
        }
    }
    // Blink (bit 7): the text shows, on the background of bits 4-6 (red, not light red).
    EXPECT_EQ(at(2 * cell_width + 8, 6 * cell_height + 1), vga_palette[4]);
}

TEST_F(Picture, TheCursorIsAnUnderlineOnScanLinesThirteenAndFourteen) {
    for (int y = 0; y < cell_height; ++y) {
        SCOPED_TRACE(y);
        const std::uint32_t pixel = at(18 * cell_width + 4, 4 * cell_height + y);
        EXPECT_EQ(pixel == 0x000000 ? 0 : 1, y == 13 || y == 14 ? 1 : 0);
    }
}

TEST(ConsoleFont, BadFontFilesAreRefusedWithAReason) {
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"not a font", "hello", "not a PSF font"},
        {"8 x 8", std::string("\x36\x04\x00\x08", 4) + std::string(256 * 8, '\0'), "8 x 16"},
        {"cut short", std::string("\x36\x04\x00\x10", 4) + std::string(100, '\0'), "cut short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            read_psf_font_bytes(c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& bad) {
            EXPECT_NE(std::string(bad.what()).find(c.reason), std::string::npos) << bad.what();
        }
    }
}

TEST(ConsoleFont, AFontWithoutAUnicodeTableIsTakenInCodePageOrder) {
    std::string bytes("\x36\x04\x00\x10", 4);
    for (int glyph = 0; glyph < 256; ++glyph)
        bytes += std::string(16, static_cast<char>(glyph));
    const Font font = read_psf_font_bytes(bytes);
    EXPECT_EQ(font.glyphs[0xC9][3], 0xC9);
    EXPECT_EQ(font.glyphs['A'][0], 'A');
}

} // namespace
} // namespace conio
