// GRAB: the field the graphics frame buffer grabs. The driver variable block keeps the
// field asked for; the card's grab register (element 9, word 0x7C, bits 7..6) gets the field
// the hardware needs, which depends on how element 9 is strapped and on the interlace state.
#include "setup/ljexlib/ljexlib.h"
#include "setup/ljexlib/vg_access.h"
#include "setup/ljexlib/vg_globals.h"

namespace {
constexpr int SLOT_GFB9 = 11;
constexpr std::uint16_t DV_GRAB_FIELD = 0xA4;
constexpr std::uint16_t GRAB_REGISTER = 0x7C;
constexpr std::uint16_t GRAB_FIELD_BITS = 0x00C0;
} // namespace

void GFB_GrabSetField(std::uint8_t field) {
    if (_VG_DrvVar.is_null()) return;
    std::uint8_t f = field;
    if (f <= 3) f ^= 2; // 0 <-> 2, 1 <-> 3
    set_dv8(DV_GRAB_FIELD, f);

    const pc::FarPtr mem9 = _VG_Mem ? _VG_Mem[SLOT_GFB9] : pc::FarPtr{};
    const pc::FarPtr reg9 = _VG_Reg ? _VG_Reg[SLOT_GFB9] : pc::FarPtr{};
    if (mem9.is_null() || reg9.is_null()) return;
    const unsigned parity = pc::load8(mem9 + 6) + pc::load8(mem9 + 10) + (dv8(8) != 0 ? 1 : 0);
    if ((pc::load8(mem9 + 4) & 1) != 0 || (parity & 1) != 0) f |= 2;
    std::uint16_t word = pc::load16(mem9 + GRAB_REGISTER);
    word = static_cast<std::uint16_t>((word & ~GRAB_FIELD_BITS) | ((f & 3u) << 6));
    pc::store16(mem9 + GRAB_REGISTER, word);
    pc::store16(reg9 + GRAB_REGISTER, word);
}
