// MEM: driver addresses made into far pointers, and their release. In real mode a linear
// address below 1 MB is reached directly, so nothing is ever mapped or released.
#include "setup/ljexlib/ljexlib.h"
#include "setup/ljexlib/vg_globals.h"

pc::FarPtr _GEN_MakeFarPtr(std::uint32_t linear, std::uint32_t size) {
    (void)size;
    if (linear >= 0xFFFFF) return pc::FarPtr{};
    return pc::make_far(static_cast<std::uint16_t>(linear >> 4),
                        static_cast<std::uint16_t>(linear & 0xF));
}

pc::FarPtr _GEN_FreeFarPtr(pc::FarPtr pointer, std::uint8_t kind) {
    (void)pointer;
    (void)kind;
    return pc::FarPtr{};
}

void _GEN_FreePointers() {
    for (auto& p : _VG_AcsBufAdd)
        p = _GEN_FreeFarPtr(p, _VG_ElementMapping[VG_ACSBUF_MAPPING]);
    _VG_CardInfo = _GEN_FreeFarPtr(_VG_CardInfo, 0);
    if (_VG_Reg)
        for (int slot = 0; slot < VG_SLOTS; ++slot)
            _VG_Reg[slot] = _GEN_FreeFarPtr(_VG_Reg[slot], _VG_ElementMapping[slot]);
    if (_VG_Mem)
        for (int slot = 0; slot < VG_SLOTS; ++slot)
            _VG_Mem[slot] = _GEN_FreeFarPtr(_VG_Mem[slot], 0);
    _VG_DrvVar = _GEN_FreeFarPtr(_VG_DrvVar, 0);
}
