// DRST: the default values the modules write into the driver variable block at the first
// start-up after the driver was loaded. Offsets are those of the block's layout.
#include "setup/ljexlib/ljexlib.h"
#include "setup/ljexlib/vg_access.h"
#include "setup/ljexlib/vg_defaults.h"
#include "setup/ljexlib/vg_globals.h"

namespace {

// These are indexes into the _VG_Reg and _VG_Mem tables and must agree with the slots that
// init.cpp fills. Slots 1 to 3 hold the video frame buffers in a row, which lets _VFB_DrvVarReset
// add a buffer number to SLOT_VFB1.
constexpr int SLOT_VFB1 = 1, SLOT_DVB4 = 6, SLOT_GFB5 = 7, SLOT_GFB9 = 11;
constexpr std::uint16_t DV_WIDTH = 3, DV_HEIGHT = 5, DV_INTERLACE = 8;
constexpr std::uint16_t DV_CURRENT_VFB = 0x13E;

// Both ends are included: fill8(0x67, 0x68, 0) writes two bytes. last must stay below 0xFFFF, or
// the 16-bit counter wraps and the loop does not end.
void fill8(std::uint16_t first, std::uint16_t last, std::uint8_t v) {
    for (std::uint16_t o = first; o <= last; ++o)
        set_dv8(o, v);
}

// Each offset stands for two bytes, so neighbouring words are listed in steps of 2.
void zero16(std::initializer_list<std::uint16_t> offsets) {
    for (const auto o : offsets)
        set_dv16(o, 0);
}

void zero32(std::initializer_list<std::uint16_t> offsets) {
    for (const auto o : offsets)
        set_dv32(o, 0);
}

// A negative difference wraps modulo 65536: -2 is stored as 0xFFFE.
std::uint16_t u16(int v) {
    return static_cast<std::uint16_t>(v);
}

} // namespace

// Has to run before the other defaults: _GFB_DrvVarDefaults and _VFB_DrvVarReset read the width
// and height stored here, and GFB_GrabSetField reads the interlace byte. That byte is the inverse
// of bit 0 of AL.
void _GEN_DrvVarDefaults() {
    const pc::REGS mode = vg_call(VG_FN_DISPLAY);
    set_dv8(DV_INTERLACE, (mode.h.al & 1) == 0 ? 1 : 0);
    set_dv16(DV_WIDTH, mode.x.bx);
    set_dv16(0xBB, mode.x.bx);
    set_dv16(DV_HEIGHT, mode.x.cx);
    set_dv16(0xBD, mode.x.cx);
}

void _GFB_TakePixelFormat() {
    const pc::FarPtr reg = _VG_Reg ? _VG_Reg[SLOT_GFB5] : pc::FarPtr{};
    const pc::FarPtr mem = _VG_Mem ? _VG_Mem[SLOT_GFB5] : pc::FarPtr{};
    if (reg.is_null() || mem.is_null()) return;
    pc::store8(mem + 14, pc::load8(reg + 14));
    // Bits 4..3 hold the pixel size less one: a format byte of 0x0B gives (1 & 3) + 1 = 2.
    _GFB_PixelSize = static_cast<std::uint8_t>(((pc::load8(mem + 14) >> 3) & 3) + 1);
}

// Needs the block's width and height from _GEN_DrvVarDefaults, and the windows of elements 5 and 9
// for the grab field and the pixel format.
void _GFB_DrvVarDefaults() {
    fill8(0x67, 0x68, 0);
    zero16({0x69, 0x6B});
    zero32({0x6D});
    zero16({0x71});
    zero32({0x75});
    fill8(0x79, 0x7B, 1);
    fill8(0x7C, 0x7D, 0);
    zero32({0x7E, 0x82, 0x86});
    zero16({0x8A, 0x8C});
    zero32({0x8E});
    zero16({0x92, 0x94});
    fill8(0x96, 0x97, 0);
    zero32({0xA5});
    zero16({0xA9, 0xAB});
    // The words end at 0xA3. Byte 0xA4, the grab field, is left to the call below.
    zero16({0x98, 0x9A, 0x9C, 0x9E, 0xA0, 0xA2});

    // Field 0 is stored as 2 in byte 0xA4, because GFB_GrabSetField swaps 0 with 2 and 1 with 3.
    // The card's register is written too when element 9 is mapped.
    GFB_GrabSetField(0);

    zero16({0xA9, 0xAB});
    zero32({0xA5, 0xAD});
    zero16({0xB1, 0xB3});
    fill8(0xB5, 0xB6, 0);
    zero16({0xB7, 0xB9});
    const std::uint16_t width = dv16(DV_WIDTH);
    const std::uint16_t height = dv16(DV_HEIGHT);
    set_dv16(0xBB, width);
    set_dv16(0xBF, width);
    set_dv16(0xBD, height);
    set_dv16(0xC1, height);
    fill8(0xC3, 0xC7, 0);
    zero32({0xC8});
    zero16({0xCC, 0xCE});
    zero32({0xD0});
    zero16({0xD4, 0xD6});
    fill8(0xD8, 0xDA, 0);
    fill8(0xDB, 0xDD, 1);
    fill8(0xDE, 0xE0, 0);
    zero16({0xE4, 0xE6, 0xE8, 0xEA});
    fill8(0xE1, 0xE3, 1);
    fill8(0x103, 0x104, 0);
    fill8(0x105, 0x118, 0xFF);
    zero16({0xEC, 0xEE, 0xF0, 0xF2});
    fill8(0xF4, 0xF5, 0);
    fill8(0xFA, 0xFD, 0xFF);
    set_dv8(0xFE, 0);

    _GFB_TakePixelFormat();
}

// Reads element 9's window, which _GFB_Init maps, not _RGB_Init. On a board where that slot is
// null, byte 0x13F keeps its value.
void _RGB_DrvVarDefaults() {
    const pc::FarPtr mem9 = _VG_Mem ? _VG_Mem[SLOT_GFB9] : pc::FarPtr{};
    if (mem9.is_null()) return;
    set_dv8(0x13F, pc::load8(mem9 + 0xC3));
}

// Unpacks the settings found in element 4's memory window into separate bytes. With w = 0x0A80 and
// b = 0x0D, byte 0x61 becomes 1 * 2 + 1 = 3, byte 0x63 becomes 2, word 0x64 becomes 0x280 and byte
// 0x66 becomes 1.
void _DVB_DrvVarDefaults() {
    const pc::FarPtr mem4 = _VG_Mem ? _VG_Mem[SLOT_DVB4] : pc::FarPtr{};
    if (mem4.is_null()) return;
    const std::uint16_t w = pc::load16(mem4);
    const std::uint8_t b = pc::load8(mem4 + 3);
    const std::uint8_t d = pc::load8(mem4 + 6);
    set_dv8(0x5F, d & 3);
    set_dv8(0x60, (d >> 2) & 3);
    set_dv8(0x61, static_cast<std::uint8_t>(((w >> 11) & 1) * 2 + (b & 1)));
    set_dv8(0x62, 0);
    set_dv8(0x63, (b >> 1) & 3);
    set_dv16(0x64, w & 0x07FF);
    set_dv8(0x66, (b >> 3) & 1);
}

void _VFB_DrvVarReset() {
    if (_VG_DrvVar.is_null() || !_VG_Mem) return;
    // Buffer numbers 0, 1 and 2 select slots 1, 2 and 3. The bound check comes before the table is
    // indexed, since the number is a byte read from the shared block.
    const int slot = SLOT_VFB1 + dv8(DV_CURRENT_VFB);
    if (slot >= VG_SLOTS || _VG_Mem[slot].is_null()) return;
    const pc::FarPtr window = _VG_Mem[slot];
    const auto V = [&](std::uint16_t o) { return pc::load16(window + o); };
    // Factor for the values that are doubled when the interlace state is 1.
    const int k = _GEN_GetInterlaceSt() == 1 ? 2 : 1;
    const std::uint16_t width = dv16(DV_WIDTH);
    const std::uint16_t height = dv16(DV_HEIGHT);

    set_dv16(0x119, u16((V(0x24) & 0x1FF) * 2));
    // Both ends are masked before the subtraction, so that the other bits of the words cannot
    // disturb the difference. Ends of 0x20 and 0x60 give a start of 0x40 and an extent of 0x80.
    set_dv16(0x11B, u16(((V(0x26) & 0x1FF) - (V(0x24) & 0x1FF)) * 2));
    set_dv16(0x11D, u16(V(0x18) & 0x7FF));
    set_dv16(0x11F, u16((V(0x1A) & 0x3FF) * 2));
    set_dv8(0x121, 0);
    set_dv16(0x122, width);
    set_dv16(0x124, height);
    set_dv16(0x126, u16(V(0x2C) & 0x7FF));
    set_dv16(0x128, u16((V(0x30) & 0x7FF) * k));
    // With k = 2, ends of 16 and 256 give a start of 32 above and an extent of 480 here.
    set_dv16(0x12A, u16(((V(0x32) & 0x7FF) - (V(0x30) & 0x7FF)) * k));
    set_dv16(0x12C, u16((V(0x38) & 0x7FF) * k));
    set_dv16(0x12E, u16(((V(0x3A) & 0x7FF) - (V(0x38) & 0x7FF)) * k));
    set_dv16(0x130, u16(V(0x12) & 0xFFF));
    set_dv16(0x132, u16((V(0x28) & 0xFFF) * k));
    set_dv16(0x134, u16(((V(0x2A) & 0xFFF) - (V(0x28) & 0xFFF)) * k));
    set_dv16(0x136, 0);
    set_dv16(0x138, 0);
    set_dv16(0x13A, width);
    set_dv16(0x13C, height);
    set_dv8(0x141, 0);
    set_dv16(0x142, 0);
    set_dv16(0x144, u16((V(0x22) & 0x3FF) - (V(0x20) & 0x3FF)));
    set_dv16(0x146, u16((V(0x2E) & 0x7FF) - (V(0x2C) & 0x7FF)));
    set_dv16(0x148, 0);
    set_dv16(0x14A, u16((V(0x36) & 0x7FF) - (V(0x34) & 0x7FF)));
    set_dv16(0x14C, u16((V(0x14) & 0xFFF) - (V(0x12) & 0xFFF)));
}
