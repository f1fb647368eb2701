// MISC: the DPMI support flag, the interlace state and the global mode value.
#include "setup/ljexlib/ljexlib.h"
#include "setup/ljexlib/vg_access.h"
#include "setup/ljexlib/vg_globals.h"

namespace {
constexpr int SLOT_VOUT3 = 5, SLOT_GEN8 = 10;
constexpr std::uint16_t DV_MODE = 0x13;
} // namespace

// A movie board gives 1 only with a host value of exactly 1; _GEN_GlobalInit reads the result.
void _GEN_DetermineDPMISupport() {
    _VG_MovieAndDPMI = ((_VG_BoardType & VG_BT_MOVIE) != 0 && _VG_DPMIHost == 1) ? 1 : 0;
}

std::uint8_t _GEN_GetInterlaceSt() {
    const pc::REGS mode = vg_call(VG_FN_DISPLAY);
    return (mode.h.al & 1) == 0 ? 1 : 0;
}

void _GEN_GlobalInit() {
    // The null test comes first because vg_drvvar_initialised() reads through _VG_DrvVar.
    if (_VG_DrvVar.is_null() || vg_drvvar_initialised()) return;
    const pc::FarPtr gen8 = _VG_Mem ? _VG_Mem[SLOT_GEN8] : pc::FarPtr{};
    if (gen8.is_null()) return;
    const std::uint8_t g = pc::load8(gen8 + 5);
    if ((g & 1) == 0) {
        set_dv8(DV_MODE, 0);
        return;
    }
    // Bits 7..6 pick the mode once bit 0 is set: g = 0x81 gives 2 and stores 5, 0xC1 gives 3 and
    // stores 3, while 0x01 gives 0 and leaves the byte as it was.
    switch ((g >> 6) & 3) {
    case 0: break;
    case 1: {
        if ((_VG_BoardType & VG_BT_MOVIE) != 0 && _VG_MovieAndDPMI == 0) break;
        const pc::FarPtr vout3 = _VG_Mem[SLOT_VOUT3];
        const bool low_bits = !vout3.is_null() && (pc::load8(vout3 + 7) & 3) != 0;
        set_dv8(DV_MODE, low_bits ? 2 : 1);
        break;
    }
    case 2: set_dv8(DV_MODE, 5); break;
    case 3: set_dv8(DV_MODE, 3); break;
    }
}
