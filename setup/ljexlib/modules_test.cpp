// The module inits: which windows each maps, their error codes, the settings derived from the
// windows, and the defaults written into the driver variable block at the first start-up.
#include "setup/ljexlib/ljexlib.h"
#include "setup/ljexlib/ljexlib_fixture.h"
#include "setup/ljexlib/vg_globals.h"

#include <gtest/gtest.h>

namespace {

using ljexlib_test::LibFixture;

// Runs GEN_LibInit against a simulated board and checks the pointers, the driver variable block
// and the card registers it leaves behind. A test edits the board description before load(),
// because load() is what hands it to the board; marker bytes in the variable block and flags such
// as _VG_DPMIHost are set between load() and GEN_LibInit(). Tests that start more than once zero
// the library's statics to stand for a new program, and reset and boot the machine to stand for a
// restarted PC. Window contents are given as bytes, so this helper splits each word low byte
// first: 0x1123 at 0x12 becomes 0x23 at 0x12 and 0x11 at 0x13.
void set_word(std::map<std::uint16_t, std::uint8_t>& bytes, std::uint16_t offset,
              std::uint16_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

class Modules : public LibFixture {};

// Each case spoils one window of an otherwise standard board, so the code returned names the
// module that asked for it. The three bad addresses cover the limits of _GEN_MakeFarPtr: 0,
// 0xFFFFF, which its >= test already refuses, and 0x100000.
TEST_F(Modules, UnreachableWindowsGiveTheModulesErrorCodes) {
    enum Window { reg, mem };
    struct Case {
        unsigned element;
        Window window;
        std::uint32_t address;
        std::int16_t expected;
    } const cases[] = {
        /* 0 */ {8, reg, 0, GEN_ERR_REG},
        /* 1 */ {8, mem, 0, GEN_ERR_MEM},
        /* 2 */ {0, reg, 0x100000, GFB_ERR_REG},
        /* 3 */ {0, mem, 0, GFB_ERR_MEM},
        /* 4 */ {9, reg, 0xFFFFF, GFB_ERR_REG},
        /* 5 */ {7, mem, 0, GFB_ERR_MEM},
        /* 6 */ {1, reg, 0, VFB_ERR_REG},
        /* 7 */ {1, mem, 0, VFB_ERR_MEM},
        /* 8 */ {16, reg, 0, VFB_ERR_MEM}, // a slow region counts as memory
        /* 9 */ {2, reg, 0, RGB_ERR_REG},
        /* 10 */ {2, mem, 0, RGB_ERR_MEM},
        /* 11 */ {4, reg, 0, DVB_ERR_REG},
        /* 12 */ {4, mem, 0, DVB_ERR_MEM},
        /* 13 */ {6, reg, 0, VIN_ERR_REG},
        /* 14 */ {6, mem, 0, VIN_ERR_MEM},
        /* 15 */ {3, reg, 0, VOUT_ERR_REG},
        /* 16 */ {3, mem, 0, VOUT_ERR_MEM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "element " << c.element << (c.window ? " mem" : " reg"));
        LibFixture::description = vizzdrv::BoardDescription::standard(card_base);
        vizzdrv::Element& e = LibFixture::description.elements[c.element];
        (c.window == reg ? e.register_window : e.memory_window) = c.address;
        // Without fresh statics and a restarted machine, pointers, counters and variable block
        // bytes of the case before could decide this one.
        setup_load_statics();
        requests.clear();
        machine.reset();
        system.boot();
        load();
        EXPECT_EQ(GEN_LibInit(), c.expected);
        EXPECT_FALSE(attached());
        EXPECT_TRUE(all_released());
        // A failed module init still counts as a start, which is why the quit below is needed to
        // close the device.
        EXPECT_EQ(_VG_LocalInitCounter, 1);
        GEN_LibQuit();
    }
}

// Element 10 uses slot 2 and slow region 1, element 11 slot 3 and slow region 2, so a missing
// element leaves a null entry and the later one does not move down. The sizes passed to
// _GEN_MakeFarPtr do not affect the comparison, as it ignores them.
TEST_F(Modules, OptionalFrameBufferTenAbsentElevenPresent) {
    description.elements[11].register_window = card_base + 0x1B00;
    description.elements[11].memory_window = card_base + 0x3B00;
    load();
    ASSERT_EQ(GEN_LibInit(), GEN_STARTED);
    EXPECT_TRUE(_VG_RegStr[2].is_null());
    EXPECT_TRUE(_VG_MemStr[2].is_null());
    EXPECT_EQ(_VG_RegStr[3], _GEN_MakeFarPtr(card_base + 0x1B00, 8));
    EXPECT_EQ(_VG_MemStr[3], _GEN_MakeFarPtr(card_base + 0x3B00, 118));
    EXPECT_EQ(_VG_MaximumVFB, 1);
    EXPECT_TRUE(_VFB_TangoSlowRegion[1].is_null());
    EXPECT_EQ(_VFB_TangoSlowRegion[2], _GEN_MakeFarPtr(card_base + 0x1200, 4));
    EXPECT_EQ(_VFB_TangoSlowRegion[0], _GEN_MakeFarPtr(card_base + 0x1000, 4));
    EXPECT_EQ(count(VG_FN_ELEMENT_REG, 17), 0) << "element 10's slow region is not asked for";
}

// An absent optional element is skipped, but once element 10 has its windows, its slow region,
// element 17, must be reachable too. Failing that, the whole start-up fails with the memory code,
// as for element 16.
TEST_F(Modules, OptionalFrameBufferNeedsItsSlowRegion) {
    description.elements[10].register_window = card_base + 0x1A00;
    description.elements[10].memory_window = card_base + 0x3A00;
    description.elements[17].register_window = 0;
    load();
    EXPECT_EQ(GEN_LibInit(), VFB_ERR_MEM);
}

// VIN and VOUT are set in the board type as well, to show that the movie bit without a DPMI host
// keeps their windows from being asked for too. _VG_DPMIHost is 0 here because the fixture zeroes
// the statics.
TEST_F(Modules, MovieVariantWithoutDpmiHostMapsNoVideoWindows) {
    description.board_type = VG_BT_MOVIE | VG_BT_VIN | VG_BT_VOUT;
    set_word(description.elements[1].memory_bytes, 0x24, 0x0010);
    set_word(description.elements[1].memory_bytes, 0x26, 0x0100);
    load();
    // The range runs to 0x14D, the high byte of the last VFB word at 0x14C, so a default written
    // there would replace a marker.
    for (std::uint16_t o = 0x119; o < 0x14E; ++o)
        set_dv(o, 0xAB);
    set_dv(0x13E, 0xAB);
    ASSERT_EQ(GEN_LibInit(), GEN_STARTED);
    EXPECT_EQ(_VG_MovieAndDPMI, 0);
    for (const int element : {6, 3, 1, 16, 10, 11}) {
        SCOPED_TRACE(element);
        EXPECT_EQ(count(VG_FN_ELEMENT_REG, element), 0);
    }
    EXPECT_EQ(dv(0x13E), 0) << "the frame buffer index is still reset";
    EXPECT_EQ(_YUV_PixelSize, 2);
    EXPECT_EQ(dv(0x119), 0xAB) << "the VFB defaults write nothing";
    EXPECT_EQ(dv(0x14C), 0xAB);
}

TEST_F(Modules, MovieVariantWithDpmiHostTakesTheSlowRegionFromElementOne) {
    description.board_type = VG_BT_MOVIE;
    load();
    // Set by hand in place of a detected host; load() leaves the library's statics alone, so the
    // value lasts until GEN_LibInit reads it.
    _VG_DPMIHost = 1;
    ASSERT_EQ(GEN_LibInit(), GEN_STARTED);
    EXPECT_EQ(_VG_MovieAndDPMI, 1);
    // The slow region is found 2 bytes into element 1's own register window, so this variant needs
    // no separate window for it.
    EXPECT_EQ(_VFB_TangoSlowRegion[0], _VG_RegStr[1] + 2);
    EXPECT_EQ(count(VG_FN_ELEMENT_REG, 10), 0);
}

// Byte 12 of element 5 places the buffers and byte 14 gives the frame buffer format. The rows fit
// a size of 0x1000 shifted left by bits 1..0, and a start of 0x80000 plus 0x4000 times bits 6..2,
// rounded down to twice the size. For 0x7F that is 0x8000 and 0xFC000, rounded down to 0xF0000. In
// byte 14, bits 4..3 of 0, 1 and 3 go with 1, 2 and 4 bytes a pixel.
TEST_F(Modules, AccessBufferAndFrameBufferSize) {
    struct Case {
        std::uint8_t c, format;
        std::int16_t result;
        std::uint32_t start, size;
        std::uint16_t x, y;
        std::uint8_t pixel;
    } const cases[] = {
        /* 0 */ {0x05, 0x0B, 0, 0x84000, 0x2000, 0x400, 0x400, 2},
        /* 1 */ {0x00, 0x01, 0, 0x80000, 0x1000, 0x400, 0x200, 1},
        /* 2 */ {0x7F, 0x1A, 0, 0xF0000, 0x8000, 0x400, 0x200, 4},
        /* 3 */ {0x06, 0x04, 0, 0x80000, 0x4000, 0x400, 0x400, 1},
        /* 4 */ {0x61, 0x07, 0, 0xE0000, 0x2000, 0x200, 0x200, 1},
        /* 5 */ {0x80, 0x0B, GFB_ERR_ACSBUF_HIGH, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "byte 12 = " << int(c.c));
        setup_load_statics();
        requests.clear();
        machine.reset();
        system.boot();
        description = vizzdrv::BoardDescription::standard(card_base);
        description.elements[5].register_bytes = {{12, c.c}, {14, c.format}};
        load();
        ASSERT_EQ(GEN_LibInit(), c.result);
        // Bit 7 of byte 12 puts the buffer at 1 MB or above, which is refused when there is no
        // DPMI host. No sizes are checked for that row, but the quit is still due because the
        // start was counted.
        if (c.result != 0) {
            EXPECT_FALSE(attached());
            EXPECT_TRUE(all_released());
            GEN_LibQuit();
            continue;
        }
        EXPECT_EQ(_VG_AcsBufAdd[0], _GEN_MakeFarPtr(c.start, 0));
        // The second buffer follows the first directly: 0x84000 with size 0x2000 puts it at
        // 0x86000.
        EXPECT_EQ(_VG_AcsBufAdd[1], _GEN_MakeFarPtr(c.start + c.size, 0));
        EXPECT_EQ(_VG_AcsBufSize, c.size);
        EXPECT_EQ(_VG_MemSizeX, c.x);
        EXPECT_EQ(_VG_MemSizeY, c.y);
        EXPECT_EQ(_GFB_PixelSize, c.pixel);
        EXPECT_EQ(_VG_BufCopyVector, &_VG_BufCopy286);
        EXPECT_EQ(board->memory_byte(5, 12), c.c) << "copied into the memory window";
        EXPECT_EQ(board->memory_byte(5, 14), c.format);
        GEN_LibQuit();
    }
}

// With a host present, bit 7 of byte 12 gets past the check that gives GFB_ERR_ACSBUF_HIGH, and
// the failure comes later, when _GEN_MakeFarPtr returns null for the address. The size and the
// mapping kind are set by then and are not undone; the release clears pointers only.
TEST_F(Modules, AccessBufferAboveOneMegabyteWithADpmiHost) {
    description.elements[5].register_bytes = {{12, 0x85}, {14, 0x0B}};
    load();
    _VG_DPMIHost = 1;
    EXPECT_EQ(GEN_LibInit(), GFB_ERR_ACSBUF) << "1 MB and up cannot be a real-mode pointer";
    EXPECT_EQ(_VG_ElementMapping[12], 1) << "the mapping kind stays";
    EXPECT_EQ(_VG_AcsBufSize, 0x80000u);
    EXPECT_TRUE(all_released());
}

// The GFB code still reaches the caller with _VG_JexInit set, and the start is counted. By then
// _GEN_FreePointers has made _VG_DrvVar null, which is address 0, so a later store through it
// would land in low memory; the word read at 0 would show that.
TEST_F(Modules, GfbErrorIsOnlyAWarningForTheMakersLibrary) {
    description.elements[9].memory_window = 0;
    load();
    _VG_JexInit = 1;
    EXPECT_EQ(GEN_LibInit(), GFB_ERR_MEM);
    EXPECT_EQ(_VG_LocalInitCounter, 1);
    EXPECT_EQ(machine.bus().read16(0), 0x1000) << "the vector table is not written through a "
                                                  "released block pointer";
}

// ---- defaults ------------------------------------------------------------------------------

class Defaults : public LibFixture {
  protected:
    // The inputs are chosen so that a missing mask, factor or sign step changes a result. 0x1123
    // must come back as 0x0123 at 0x130, and 0x0010 less 0x0030 as 0xFFE0 at 0x144.
    Defaults() {
        description.display_al = 0x00; // interlaced
        description.display_width = 720;
        description.display_height = 486;
        auto& v = description.elements[1].memory_bytes;
        set_word(v, 0x12, 0x1123);
        set_word(v, 0x14, 0x0456);
        set_word(v, 0x18, 0xF812);
        set_word(v, 0x1A, 0x0405);
        set_word(v, 0x20, 0x0030);
        set_word(v, 0x22, 0x0010); // smaller than 0x20: the difference wraps
        set_word(v, 0x24, 0x0210);
        set_word(v, 0x26, 0x0130);
        set_word(v, 0x28, 0x0100);
        set_word(v, 0x2A, 0x0180);
        set_word(v, 0x2C, 0x0020);
        set_word(v, 0x2E, 0x0120);
        set_word(v, 0x30, 0x0011);
        set_word(v, 0x32, 0x0101);
        set_word(v, 0x34, 0x0002);
        set_word(v, 0x36, 0x0040);
        set_word(v, 0x38, 0x0003);
        set_word(v, 0x3A, 0x0033);
        auto& e4 = description.elements[4].memory_bytes;
        set_word(e4, 0, 0x0ABC); // bit 11 set, low 11 bits 0x2BC
        e4[3] = 0x0F;
        e4[6] = 0x0E;
        description.elements[9].memory_bytes[0xC3] = 0x5C;
        description.elements[8].memory_bytes[5] = 0x81; // mode 5
    }
    // Marks the block so that an untouched byte can be told from one written as 0. Byte 0 is left
    // out because its low bit says the defaults are already in place, and bytes 9 to 16 because
    // client counters live there: 0xAB in byte 9 would look like many attached programs.
    void sentinels() {
        for (std::uint16_t o = 1; o < 334; ++o)
            if (o < 9 || o > 16) set_dv(o, 0xAB);
    }
};

// The markers go in after load() and before the start, so each 0xAB expected below is a byte the
// defaults must leave alone.
TEST_F(Defaults, FirstStartupWritesThem) {
    load();
    sentinels();
    ASSERT_EQ(GEN_LibInit(), GEN_STARTED);
    // GEN
    EXPECT_EQ(dv(8), 1);
    EXPECT_EQ(dv16(3), 720);
    EXPECT_EQ(dv16(5), 486);
    EXPECT_EQ(dv16(0xBB), 720);
    EXPECT_EQ(dv16(0xBD), 486);
    // GFB
    struct Byte {
        // Rows with 0xAB guard the edges of filled ranges: 0xFA to 0xFD become 0xFF while 0xF9
        // before them keeps its marker. For the display size only the low byte is compared, 0xD0
        // for 720 and 0xE6 for 486.
        std::uint16_t offset;
        std::uint8_t value;
    } const bytes[] = {
        {0x67, 0},
        {0x6D, 0},
        {0x70, 0},
        {0x71, 0},
        {0x73, 0xAB},
        {0x74, 0xAB},
        {0x75, 0},
        {0x78, 0},
        {0x79, 1},
        {0x7B, 1},
        {0x7C, 0},
        {0x89, 0},
        {0x97, 0},
        {0x98, 0},
        {0xA3, 0},
        {0xA4, 2},
        {0xA5, 0},
        {0xB0, 0},
        {0xB6, 0},
        {0xBF, 720 & 0xFF},
        {0xC1, 486 & 0xFF},
        {0xC3, 0},
        {0xC7, 0},
        {0xCB, 0},
        {0xDA, 0},
        {0xDB, 1},
        {0xDD, 1},
        {0xDE, 0},
        {0xE0, 0},
        {0xE1, 1},
        {0xE3, 1},
        {0xE4, 0},
        {0xEB, 0},
        {0xF3, 0},
        {0xF5, 0},
        {0xF6, 0xAB},
        {0xF9, 0xAB},
        {0xFA, 0xFF},
        {0xFD, 0xFF},
        {0xFE, 0},
        {0xFF, 0xAB},
        {0x102, 0xAB},
        {0x103, 0},
        {0x104, 0},
        {0x105, 0xFF},
        {0x118, 0xFF},
        // RGB, DVB, global mode
        {0x13F, 0x5C},
        {0x5F, 2},
        {0x60, 3},
        {0x61, 3},
        {0x62, 0},
        {0x63, 3},
        {0x66, 1},
        {0x13, 5},
        // VFB
        {0x121, 0},
        {0x13E, 0},
        {0x141, 0},
    };
    for (const Byte& b : bytes) {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << b.offset);
        EXPECT_EQ(dv(b.offset), b.value);
    }
    // The low 11 bits of element 4's first word: 0x0ABC & 0x07FF is 0x02BC.
    EXPECT_EQ(dv16(0x64), 0x02BC);
    struct Word {
        // Vertical figures are doubled in this interlaced mode: 0x0011 from element 1 becomes
        // 0x0022 at 0x128, and 0x0101 less 0x0011 is 0xF0, doubled to 0x01E0 at 0x12A.
        std::uint16_t offset, value;
    } const words[] = {
        {0x119, 0x0020}, {0x11B, 0x0240}, {0x11D, 0x0012}, {0x11F, 0x000A}, {0x122, 720},
        {0x124, 486},    {0x126, 0x0020}, {0x128, 0x0022}, {0x12A, 0x01E0}, {0x12C, 0x0006},
        {0x12E, 0x0060}, {0x130, 0x0123}, {0x132, 0x0200}, {0x134, 0x0100}, {0x136, 0},
        {0x138, 0},      {0x13A, 720},    {0x13C, 486},    {0x142, 0},      {0x144, 0xFFE0},
        {0x146, 0x0100}, {0x148, 0},      {0x14A, 0x003E}, {0x14C, 0x0333},
    };
    for (const Word& w : words) {
        SCOPED_TRACE(testing::Message() << "word 0x" << std::hex << w.offset);
        EXPECT_EQ(dv16(w.offset), w.value);
    }
    // Field 0 is stored as 2 by GFB_GrabSetField, and 2 shifted left by 6 is 0x80.
    EXPECT_EQ(board->register_byte(9, 0x7C) & 0xC0, 0x80) << "the card's grab field bits";
    EXPECT_TRUE(initialised());
}

// The same element 1 figures as in the interlaced test, so 0x0011 and 0x0100 here against 0x0022
// and 0x0200 there isolate the factor.
TEST_F(Defaults, NonInterlacedModeHalvesNothing) {
    description.display_al = 0x01;
    load();
    ASSERT_EQ(GEN_LibInit(), GEN_STARTED);
    EXPECT_EQ(dv(8), 0);
    EXPECT_EQ(dv16(0x128), 0x0011) << "k = 1";
    EXPECT_EQ(dv16(0x132), 0x0100);
}

// The initialised bit lives in the driver's block and outlasts the program, so a later program
// must map its own windows yet leave the settings of the first in place.
TEST_F(Defaults, SecondStartupWritesNoneAndTouchesNoCardRegister) {
    load();
    ASSERT_EQ(GEN_LibInit(), GEN_STARTED);
    GEN_LibQuit();
    sentinels();
    set_dv(0, 1); // still initialised
    // A known pattern over element 9's registers makes a stray write visible, such as the grab
    // field that a first start-up sets at 0x7C.
    for (std::uint16_t o = 0; o < 256; ++o)
        board->write8(description.elements[9].register_window + o, 0x3C);
    const std::size_t before = requests.size();
    const int display_queries = count(VG_FN_DISPLAY);

    // Clears the pointers and counters as a new program would find them; the driver's block and
    // the card keep their contents.
    setup_load_statics(); // another program
    ASSERT_EQ(GEN_LibInit(), GEN_STARTED);
    for (std::uint16_t o = 1; o < 334; ++o) {
        // GEN_LibInit counts the program in byte 9, so the counter bytes carry no marker and are
        // not compared.
        if (o >= 9 && o <= 16) continue;
        SCOPED_TRACE(o);
        const std::uint8_t expected = o == 0x13E ? 0 : 0xAB; // VFB's index is reset every time
        ASSERT_EQ(dv(o), expected);
    }
    for (std::uint16_t o = 0; o < 256; ++o)
        ASSERT_EQ(board->register_byte(9, o), 0x3C) << o;
    EXPECT_EQ(count(VG_FN_DISPLAY), display_queries) << "no display mode asked for";
    EXPECT_GT(requests.size(), before);
    EXPECT_FALSE(_VG_MemStr[11].is_null()) << "the windows are mapped again";
    // The sizes are statics of the program, so they are worked out from the windows at each start,
    // even when no default is written.
    EXPECT_EQ(_VG_MemSizeX, 0x400);
}

// Loading the driver afresh clears the initialised bit, and that alone makes the defaults due
// again. The request log is kept over the restart, so the display queries are compared with the
// count taken before the start.
TEST_F(Defaults, WrittenAgainOnceTheDriverIsLoadedAgain) {
    load();
    ASSERT_EQ(GEN_LibInit(), GEN_STARTED);
    GEN_LibQuit();
    ASSERT_TRUE(initialised());

    machine.reset(); // the PC restarts and CONFIG.SYS loads the driver again
    system.boot();
    load();
    EXPECT_FALSE(initialised());
    setup_load_statics();
    const int display_queries = count(VG_FN_DISPLAY);
    ASSERT_EQ(GEN_LibInit(), GEN_STARTED);
    EXPECT_GT(count(VG_FN_DISPLAY), display_queries);
    EXPECT_EQ(dv16(3), 720);
    EXPECT_EQ(dv(0xA4), 2);
    EXPECT_TRUE(initialised());
}

// ---- the grab field ------------------------------------------------------------------------

class GrabField : public LibFixture {
  protected:
    // GFB_GrabSetField returns at once without _VG_DrvVar and leaves the card alone without both
    // slot 11 pointers, so each test needs a completed start-up.
    void SetUp() override {
        load();
        ASSERT_EQ(GEN_LibInit(), GEN_STARTED);
    }
    // Sets the inputs of the field choice: bit 0 of byte 4, and the parity of bytes 6 and 10 plus
    // the interlace state. The memory window word starts with bits 7..6 clear and all others set,
    // while the register starts at 0, so a result with the other bits set proves the word was
    // built from the memory window.
    void strap(std::uint8_t b4, std::uint8_t b6, std::uint8_t b10, std::uint8_t interlace) {
        const std::uint32_t mem9 = description.elements[9].memory_window;
        machine.bus().write8(mem9 + 4, b4);
        machine.bus().write8(mem9 + 6, b6);
        machine.bus().write8(mem9 + 10, b10);
        machine.bus().write16(mem9 + 0x7C, 0xFF3F);
        machine.bus().write16(description.elements[9].register_window + 0x7C, 0x0000);
        set_dv(8, interlace);
    }
    std::uint16_t card_word() {
        return machine.bus().read16(description.elements[9].register_window + 0x7C);
    }
};

// Fields 0 and 1 turn into 2 and 3, which already have bit 1 set, so the OR with 2 that the straps
// can cause changes nothing.
TEST_F(GrabField, FieldZeroAndOneWhateverTheStraps) {
    struct Strap {
        std::uint8_t b4, b6, b10, interlace;
    } const straps[] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 1, 1, 1}, {0, 0, 0, 1}};
    for (const Strap& s : straps) {
        SCOPED_TRACE(testing::Message()
                     << int(s.b4) << int(s.b6) << int(s.b10) << int(s.interlace));
        strap(s.b4, s.b6, s.b10, s.interlace);
        GFB_GrabSetField(0);
        EXPECT_EQ(dv(0xA4), 2);
        EXPECT_EQ(card_word(), 0xFFBF) << "bits 7..6 = 10, the others kept";
        strap(s.b4, s.b6, s.b10, s.interlace);
        GFB_GrabSetField(1);
        EXPECT_EQ(dv(0xA4), 3);
        EXPECT_EQ(card_word(), 0xFFFF) << "bits 7..6 = 11";
    }
}

// Fields 2 and 3 turn into 0 and 1, so here the straps decide bit 1 on the card. The variable
// block keeps the value from before that step: field 3 with interlace stores 1 but sends 3. Field
// 5 is stored whole, and 5 & 3 sends 1.
TEST_F(GrabField, OtherFieldsFollowTheStraps) {
    struct Case {
        std::uint8_t field, b4, b6, b10, interlace, stored, bits;
    } const cases[] = {
        /* 0 */ {2, 0, 0, 0, 0, 0, 0},
        /* 1 */ {2, 1, 0, 0, 0, 0, 2},
        /* 2 */ {2, 0, 1, 0, 0, 0, 2}, // odd sum
        /* 3 */ {2, 0, 1, 1, 0, 0, 0}, // even sum
        /* 4 */ {2, 0, 1, 1, 1, 0, 2},
        /* 5 */ {3, 0, 0, 0, 0, 1, 1},
        /* 6 */ {3, 0, 0, 0, 1, 1, 3},
        /* 7 */ {5, 0, 0, 0, 0, 5, 1}, // larger values unchanged
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "field " << int(c.field));
        strap(c.b4, c.b6, c.b10, c.interlace);
        GFB_GrabSetField(c.field);
        EXPECT_EQ(dv(0xA4), c.stored);
        EXPECT_EQ(card_word(), (0xFF3F | c.bits << 6));
        // The grab word is kept in both windows; the memory copy must match because the next call
        // reads its starting value from there.
        EXPECT_EQ(board->memory_byte(9, 0x7C), (0x3F | c.bits << 6));
    }
}

// ---- the global mode value -----------------------------------------------------------------

TEST_F(Modules, GlobalModeValue) {
    struct Case {
        std::uint16_t board_type;
        std::uint8_t g, vout7, expected;
    } const cases[] = {
        /* 0 */ {0x023C, 0x00, 0, 0x00},
        /* 1 */ {0x023C, 0xC0, 0, 0x00}, // bit 0 clear
        /* 2 */ {0x023C, 0x01, 0, 0xAB}, // kind 0: nothing
        /* 3 */ {0x023C, 0x41, 0, 0x01},
        /* 4 */ {0x023C, 0x41, 2, 0x02},
        /* 5 */ {0x000C, 0x41, 3, 0x01}, // no VOUT: its window is not mapped
        /* 6 */ {0x0040, 0x41, 1, 0xAB}, // movie variant without DPMI host
        /* 7 */ {0x023C, 0x81, 0, 0x05},
        /* 8 */ {0x023C, 0xC1, 0, 0x03},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "g = " << int(c.g) << " board " << c.board_type);
        setup_load_statics();
        machine.reset();
        system.boot();
        description = vizzdrv::BoardDescription::standard(card_base);
        description.board_type = c.board_type;
        description.elements[8].memory_bytes = {{5, c.g}};
        description.elements[3].memory_bytes = {{7, c.vout7}};
        load();
        // Planted after load() so that a case which stores nothing differs from one which stores
        // 0.
        set_dv(0x13, 0xAB);
        ASSERT_EQ(GEN_LibInit(), GEN_STARTED);
        EXPECT_EQ(dv(0x13), c.expected);
        GEN_LibQuit();
    }
}

} // namespace
