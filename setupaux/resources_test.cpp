// SETUPAUX's resource script and artwork: the dialog template, the two icons drawn as the
// colour bars they stand for, and the logo bitmap.
#include "setupaux/fixture.h"

namespace {

using setupaux_testing::Setupaux;

// These tests check the resources at two levels: the parsed dialogs and bitmap names in the loaded
// module, and the raw bytes of the files the module definition carries. file() fetches those
// bytes, u16() and u32() read little-endian fields at fixed offsets, and pixel() turns a position
// into a colour through the palette. load() has to come first, because file() looks the module up
// by module_.
class ResourcesTest : public Setupaux {
  protected:
    // Returns a copy of the file's bytes. An unknown name records a failure and gives an empty
    // string, so callers that test the size next stop there instead of reading past the end.
    std::string file(const std::string& name) {
        const win16::Module* m = windows().module(module_);
        const auto* def = m->definition;
        for (std::size_t i = 0; i < def->resource_file_count; ++i)
            if (name == def->resource_files[i].name)
                return std::string(reinterpret_cast<const char*>(def->resource_files[i].data),
                                   def->resource_files[i].size);
        ADD_FAILURE() << name << " is not in the module";
        return {};
    }
};

std::uint32_t u32(const std::string& b, std::size_t at) {
    // Going through unsigned char matters where char is signed: a byte of 0x80 would otherwise
    // extend to 0xFFFFFF80 and spoil the bytes above it. The top byte is widened to an unsigned
    // 32-bit value first so that the shift by 24 cannot run into a sign bit.
    return static_cast<std::uint32_t>(
        static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8 |
        static_cast<unsigned char>(b[at + 2]) << 16 |
        static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
}
std::uint16_t u16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}

// RGB of pixel (x, y), y from the top, of a 4-bit DIB whose header starts at `dib`.
std::uint32_t pixel(const std::string& b, std::size_t dib, std::size_t bits, int x, int y) {
    const int width = static_cast<int>(u32(b, dib + 4));
    const int height = static_cast<int>(u32(b, dib + 8));
    // An icon's header gives the height of the colour image and the mask together, so a 32-pixel
    // icon says 64. Without the halving, y = 0 would be looked for in row 63, beyond the colour
    // data.
    const int rows = u32(b, dib) == 40 && height == 2 * width ? width : height; // icons: two planes
    // Rows are padded to 4 bytes: 32 pixels of 4 bits are 128 bits, and (128 + 31) / 32 * 4 gives
    // 16.
    const int stride = (width * 4 + 31) / 32 * 4;
    // Rows are stored bottom first. In a 32 x 32 icon y = 0 is stored row 31, at byte 496, and x =
    // 5 is in that row's byte 2.
    const auto byte = static_cast<unsigned char>(
        b[bits + static_cast<std::size_t>((rows - 1 - y) * stride + x / 2)]);
    // Two pixels share a byte, and the left one is in the high half.
    const int index = x % 2 == 0 ? byte >> 4 : byte & 0x0F;
    // The palette follows the 40-byte header. The mask drops an entry's fourth byte, which is no
    // part of the colour.
    return u32(b, dib + 40 + 4 * static_cast<std::size_t>(index)) & 0xFFFFFF;
}

// 0xRRGGBB, as a palette entry (blue, green, red, 0) reads as a little-endian word.
constexpr std::uint32_t white = 0xFFFFFF, yellow = 0xFFFF00, cyan = 0x00FFFF, green = 0x00FF00,
                        magenta = 0xFF00FF, red = 0xFF0000, blue = 0x0000FF, black = 0;

TEST_F(ResourcesTest, DialogTemplate) {
    load();
    const auto& d = windows().module(module_)->resources->dialogs.at("CBSELECT");
    EXPECT_EQ(d.style, 0x90C000C0u);
    EXPECT_EQ(std::tie(d.x, d.y, d.cx, d.cy), std::make_tuple(90, 61, 174, 119));
    EXPECT_EQ(d.caption, "KINETA Homespun Composer Installation");
    EXPECT_EQ(d.font_size, 8);
    EXPECT_EQ(d.font, "MS Sans Serif");
    struct Control {
        int id;
        const char* cls;
        const char* text;
        int x, y, cx, cy;
        DWORD style;
    } expected[] = {
        {101, "STATIC",
         "Which type of color bars pattern do you want to use for the 'Prepare Tape' operation?",
         14, 12, 150, 22, WS_CHILD | WS_VISIBLE | SS_LEFT | WS_GROUP},
        {103, "STATIC", "_IDI_CB_FULL", 20, 37, 18, 20, WS_CHILD | WS_VISIBLE | SS_ICON | WS_GROUP},
        {105, "STATIC", "_IDI_CB_SMPTE", 20, 66, 18, 20, WS_CHILD | WS_VISIBLE | SS_ICON},
        {102, "BUTTON", "full screen color bars", 56, 44, 112, 10,
         WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP},
        {106, "BUTTON", "SMPTE color bars ", 56, 72, 114, 10,
         WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON},
        {107, "BUTTON", "Ok", 66, 99, 40, 14,
         WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
    };
    ASSERT_EQ(d.controls.size(), 6u);
    // The comparison is by position because the order has meaning in a dialog. WS_GROUP on 102
    // starts a group, 106 joins it and 107 starts the next, which makes the two automatic radio
    // buttons exclude each other.
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const auto& c = d.controls[i];
        EXPECT_EQ(c.id, expected[i].id);
        EXPECT_EQ(c.class_name, expected[i].cls);
        EXPECT_EQ(c.text, expected[i].text);
        EXPECT_EQ(std::tie(c.x, c.y, c.cx, c.cy),
                  std::tie(expected[i].x, expected[i].y, expected[i].cx, expected[i].cy));
        EXPECT_EQ(c.style, expected[i].style);
    }
    EXPECT_NE(win16::LoadIcon(module_, "_IDI_CB_FULL"), 0);
    EXPECT_NE(win16::LoadIcon(module_, "_IDI_CB_SMPTE"), 0);
}

TEST_F(ResourcesTest, FullScreenBarsIcon) {
    load();
    const std::string ico = file("cbfull.ico");
    // The sum is 6 + 16 bytes of icon directory, the header, 16 palette entries of 4 bytes, 32
    // rows of 16 bytes of colour and 32 rows of 4 bytes of mask: 766.
    ASSERT_GE(ico.size(), 22u + 40 + 64 + 512 + 128);
    EXPECT_EQ(u16(ico, 4), 1); // one image
    EXPECT_EQ(ico[6], 32);     // 32 x 32
    EXPECT_EQ(ico[8], 16);     // 16 colours
    const std::size_t dib = u32(ico, 18);
    // pixel() reads half-bytes, so its answers below hold only for this depth.
    EXPECT_EQ(u16(ico, dib + 14), 4); // bits per pixel
    const std::uint32_t bars[] = {white, yellow, cyan, green, magenta, red, blue, black};
    for (int y : {0, 15, 31})
        for (int x = 0; x < 32; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            // Eight bars of 4 pixels fill the 32 columns; x = 13 is in bar 3, green.
            EXPECT_EQ(pixel(ico, dib, dib + 40 + 64, x, y), bars[x / 4]);
        }
}

TEST_F(ResourcesTest, SmpteBarsIcon) {
    load();
    const std::string ico = file("cbsmpte.ico");
    const std::size_t dib = u32(ico, 18), bits = dib + 40 + 64;
    // The widths add up to 32, so x, which runs on from bar to bar below, covers the whole row:
    // yellow takes columns 4 to 8 and blue 29 to 31.
    const int widths[] = {4, 5, 5, 5, 5, 5, 3};
    const std::uint32_t top[] = {white, yellow, cyan, green, magenta, red, blue};
    const std::uint32_t strip[] = {blue, black, magenta, black, cyan, black, white};
    int x = 0;
    for (int bar = 0; bar < 7; ++bar)
        for (int k = 0; k < widths[bar]; ++k, ++x) {
            SCOPED_TRACE(x);
            for (int y : {0, 10, 20})
                EXPECT_EQ(pixel(ico, dib, bits, x, y), top[bar]);
            // The sampled rows bracket the bands: bars down to row 20, the strip from 21 to 23,
            // and the bottom band from 24.
            for (int y : {21, 23})
                EXPECT_EQ(pixel(ico, dib, bits, x, y), strip[bar]);
        }
    for (int xx = 0; xx < 32; ++xx)
        for (int y : {24, 31}) {
            SCOPED_TRACE(std::to_string(xx) + "," + std::to_string(y));
            EXPECT_EQ(pixel(ico, dib, bits, xx, y), xx >= 5 && xx < 12 ? white : black);
        }
}

TEST_F(ResourcesTest, LogoBitmap) {
    load();
    const auto& bitmaps = windows().module(module_)->resources->bitmaps;
    ASSERT_TRUE(bitmaps.contains("#18880"));
    const std::string bmp = file(bitmaps.at("#18880"));
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(u32(bmp, 2), bmp.size());
    EXPECT_EQ(u32(bmp, 18), 420u);
    EXPECT_EQ(u32(bmp, 22), 315u);
    EXPECT_EQ(u16(bmp, 28), 4);
    EXPECT_EQ(u32(bmp, 46), 16u);
    // A row of 420 pixels needs 210 bytes and is padded to 212. With 118 bytes of headers and
    // palette the file has 66898 bytes.
    EXPECT_EQ(bmp.size(), 14u + 40 + 64 + 212 * 315);
}

} // namespace
