// Draws SETUPAUX's artwork at build time: the two colour-bar icons of the CBSELECT dialog and
// the 420 x 315 product logo, 16 colours each, in the standard 16-colour palette.
//   setupaux_artwork OUTPUT_DIR   writes cbfull.ico, cbsmpte.ico and logo.bmp there
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The 16 colours of the display driver, in its order.
constexpr std::array<std::uint32_t, 16> palette = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};
// The values are indexes into the palette above and must keep to its order: Red is 9 because entry
// 9 is 0xFF0000. They must also stay below 16, as a pixel gets four bits in the file.
enum Colour : std::uint8_t {
    Black = 0,
    DarkBlue = 4,
    Grey = 7,
    DarkGrey = 8,
    Red = 9,
    Green = 10,
    Yellow = 11,
    Blue = 12,
    Magenta = 13,
    Cyan = 14,
    White = 15,
};

using Image = std::vector<std::vector<std::uint8_t>>; // [row][column], row 0 at the top

// Collects a file's bytes in writing order, low byte first as the icon and bitmap formats want it:
// u16(0x1234) appends 34 12. Nothing is patched afterwards, so sizes and offsets must be known
// before the data they describe.
class Bytes {
  public:
    void u8(std::uint8_t v) { data.push_back(v); }
    void u16(std::uint16_t v) { u8(v & 0xFF), u8(v >> 8); }
    void u32(std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
    std::vector<std::uint8_t> data;
};

// Writes the 40-byte header and the 64-byte colour table, 104 bytes together; the callers count on
// that number in their sizes and offsets.
void info_header(Bytes& b, int width, int height, std::uint32_t image_size) {
    b.u32(40);
    b.u32(static_cast<std::uint32_t>(width));
    b.u32(static_cast<std::uint32_t>(height));
    // One plane of 4 bits a pixel, and below it 0 for uncompressed data, which is the layout
    // pixels() writes.
    b.u16(1);
    b.u16(4);
    b.u32(0);
    b.u32(image_size);
    b.u32(2835);
    b.u32(2835);
    b.u32(16);
    b.u32(16);
    // A table entry is blue, green, red and a zero byte, so the 0xRRGGBB value goes out from its
    // low end: 0x800000 becomes 00 00 80 00.
    for (std::uint32_t rgb : palette) {
        b.u8(rgb & 0xFF);
        b.u8((rgb >> 8) & 0xFF);
        b.u8((rgb >> 16) & 0xFF);
        b.u8(0);
    }
}

// Rows bottom-up, two pixels a byte, each row padded to 32 bits.
void pixels(Bytes& b, const Image& image) {
    // The first row sets the width for all, so the image needs at least one row and rows of equal
    // length.
    const int width = static_cast<int>(image[0].size());
    // Rounds the row up to whole 32-bit units. For the logo, 420 pixels are 1680 bits or 210
    // bytes, and the stride is 212; for an icon, 32 pixels fill 16 bytes exactly.
    const int stride = (width * 4 + 31) / 32 * 4;
    for (auto row = image.rbegin(); row != image.rend(); ++row) {
        int written = 0;
        // The left pixel goes into the high half of the byte: White then Yellow gives 0xFB. An odd
        // width leaves 0 in the last low half.
        for (int x = 0; x < width; x += 2, ++written)
            b.u8(static_cast<std::uint8_t>(
                (*row)[static_cast<std::size_t>(x)] << 4 |
                (x + 1 < width ? (*row)[static_cast<std::size_t>(x + 1)] : 0)));
        for (; written < stride; ++written)
            b.u8(0);
    }
}

// Lays out a single-image icon: 6 bytes of file header, a 16-byte directory entry, the image
// header with its colours, the colour pixels, then the mask. The image must be 32 x 32, since the
// sizes are fixed here and not taken from it.
std::vector<std::uint8_t> icon_file(const Image& image) {
    // The colour plane has 32 rows of 16 bytes, 512 in all. The mask has one bit a pixel, 32 rows
    // of 4 bytes, 128 in all.
    constexpr std::uint32_t xor_size = 32 * 16, and_size = 32 * 4;
    Bytes b;
    b.u16(0);
    b.u16(1); // icon
    b.u16(1); // one image
    b.u8(32);
    b.u8(32);
    b.u8(16);
    b.u8(0);
    b.u16(1);
    b.u16(4);
    // Bytes from the image header to the end of the mask: 40 + 64 + 512 + 128 = 744. They start at
    // offset 22, right after the 6 + 16 bytes before them.
    b.u32(40 + 64 + xor_size + and_size);
    b.u32(22);
    info_header(b, 32, 64, xor_size + and_size); // the height counts both planes
    pixels(b, image);
    for (std::uint32_t i = 0; i < and_size; ++i)
        b.u8(0); // opaque everywhere
    return b.data;
}

std::vector<std::uint8_t> bitmap_file(const Image& image) {
    const int width = static_cast<int>(image[0].size()), height = static_cast<int>(image.size());
    // Must use the same row padding as pixels(), or the sizes in the headers would not fit the
    // data. The logo gives 212 * 315 = 66780 bytes.
    const auto image_size = static_cast<std::uint32_t>((width * 4 + 31) / 32 * 4 * height);
    Bytes b;
    b.u8('B');
    b.u8('M');
    b.u32(14 + 40 + 64 + image_size);
    b.u32(0);
    // The pixels start after the 14-byte file header, the 40-byte image header and the 64-byte
    // colour table, at offset 118.
    b.u32(14 + 40 + 64);
    info_header(b, width, height, image_size);
    pixels(b, image);
    return b.data;
}

// Bars of the given widths and colours across a band of rows.
void bars(Image& image, int top, int bottom, const std::vector<int>& widths,
          const std::vector<std::uint8_t>& colours) {
    // Both `top` and `bottom` are painted. Bars are cut at column 32, the icon's width, and
    // columns the widths do not reach keep their colour. `colours` needs an entry for each width.
    for (int y = top; y <= bottom; ++y) {
        int x = 0;
        for (std::size_t i = 0; i < widths.size(); ++i)
            for (int k = 0; k < widths[i] && x < 32; ++k)
                image[static_cast<std::size_t>(y)][static_cast<std::size_t>(x++)] = colours[i];
    }
}

Image full_bars() {
    Image image(32, std::vector<std::uint8_t>(32, Black));
    bars(image, 0, 31, {4, 4, 4, 4, 4, 4, 4, 4},
         {White, Yellow, Cyan, Green, Magenta, Red, Blue, Black});
    return image;
}

// Three bands fill the 32 rows: 0 to 20, 21 to 23 and 24 to 31. The widths of each band add up to
// 32, for example 4 + 5 * 5 + 3, so no background column shows at the right.
Image smpte_bars() {
    Image image(32, std::vector<std::uint8_t>(32, Black));
    const std::vector<int> widths = {4, 5, 5, 5, 5, 5, 3};
    bars(image, 0, 20, widths, {White, Yellow, Cyan, Green, Magenta, Red, Blue});
    bars(image, 21, 23, widths, {Blue, Black, Magenta, Black, Cyan, Black, White});
    bars(image, 24, 31, {5, 7, 20}, {Black, White, Black});
    return image;
}

// Letters of the logo, 5 x 7, one string per row.
const char* glyph(char c) {
    // Each string is 35 characters, and the pixel in row gy, column gx is at gy * 5 + gx. A
    // character without a drawing gets a blank of the same length, so the loops in logo() can read
    // it like any other.
    switch (c) {
    case 'K': return "X...XX..X.X.X..XX...X.X..X..X.X...X";
    case 'I': return ".XXX...X....X....X....X....X...XXX.";
    case 'N': return "X...XXX..XX.X.XX..XXX...XX...XX...X";
    case 'E': return "XXXXXX....X....XXXX.X....X....XXXXX";
    case 'T': return "XXXXX..X....X....X....X....X....X..";
    case 'A': return ".XXX.X...XX...XXXXXXX...XX...XX...X";
    default: return "...................................";
    }
}

Image logo() {
    constexpr int width = 420, height = 315;
    Image image(height, std::vector<std::uint8_t>(width, DarkBlue));
    // A frame, the word in block letters with a shadow, and a strip of colour bars below.
    for (int x = 0; x < width; ++x)
        for (int t = 0; t < 4; ++t)
            image[static_cast<std::size_t>(t)][static_cast<std::size_t>(x)] =
                image[static_cast<std::size_t>(height - 1 - t)][static_cast<std::size_t>(x)] = Grey;
    for (int y = 0; y < height; ++y)
        for (int t = 0; t < 4; ++t)
            image[static_cast<std::size_t>(y)][static_cast<std::size_t>(t)] =
                image[static_cast<std::size_t>(y)][static_cast<std::size_t>(width - 1 - t)] = Grey;
    const std::string word = "KINETA";
    constexpr int scale = 10, gap = 10;
    // Six letters of 50 pixels with gaps of 10 and none after the last: 6 * 60 - 10 = 350, which
    // puts the left edge at 35.
    const int word_width = static_cast<int>(word.size()) * (5 * scale + gap) - gap;
    const int left = (width - word_width) / 2, top = 60;
    // The shadow is drawn first, 5 pixels right and down, so that the white letters of the second
    // pass cover it where they overlap.
    for (int pass = 0; pass < 2; ++pass) {
        const int shift = pass == 0 ? 5 : 0;
        const std::uint8_t colour = pass == 0 ? DarkGrey : White;
        for (std::size_t i = 0; i < word.size(); ++i) {
            const char* g = glyph(word[i]);
            for (int gy = 0; gy < 7; ++gy)
                for (int gx = 0; gx < 5; ++gx) {
                    if (g[gy * 5 + gx] != 'X') continue;
                    for (int py = 0; py < scale; ++py)
                        for (int px = 0; px < scale; ++px) {
                            // With the shadow the largest x is 35 + 300 + 49 + 5 = 389 and the
                            // largest y is 60 + 69 + 5 = 134, both inside the image. A longer word
                            // or a larger scale needs this worked out again.
                            const int x = left + static_cast<int>(i) * (5 * scale + gap) +
                                          gx * scale + px + shift;
                            const int y = top + gy * scale + py + shift;
                            image[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
                                colour;
                        }
                }
        }
    }
    // Seven colours share 360 columns, so the division below spreads the remainder: x = 81 gives
    // 51 * 7 / 360 = 0 and x = 82 gives 1. The last column, 389, gives 6, the last entry.
    const std::uint8_t strip[] = {White, Yellow, Cyan, Green, Magenta, Red, Blue};
    for (int y = 180; y < 250; ++y)
        for (int x = 30; x < width - 30; ++x)
            image[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
                strip[(x - 30) * 7 / (width - 60)];
    for (int y = 262; y < 272; ++y)
        for (int x = 30; x < width - 30; ++x)
            image[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = Cyan;
    return image;
}

// A file that cannot be opened puts the stream in a failed state, the write then does nothing, and
// the result is false. The directory is not created.
bool save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: setupaux_artwork OUTPUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    // Stops at the first file that fails; files written before it stay. The exit status is 0 for
    // success, 1 for a failed write and 2 for wrong arguments.
    const bool ok = save(dir + "/cbfull.ico", icon_file(full_bars())) &&
                    save(dir + "/cbsmpte.ico", icon_file(smpte_bars())) &&
                    save(dir + "/logo.bmp", bitmap_file(logo()));
    if (!ok) std::fprintf(stderr, "setupaux_artwork: cannot write into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
