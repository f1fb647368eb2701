// Small helpers the modules share: a driver call by function code, bytes and words of the
// driver variable block, and the card's status byte with its attach bit.
#pragma once
#include "platform/bus/pc.h"
#include "setup/ljexlib/ljexlib.h"
#include "setup/ljexlib/vg_globals.h"

#include <cstdint>

// One driver call with AX = function and BL = element (the element functions); ES = 0.
inline pc::REGS vg_call(std::uint16_t function, std::uint8_t bl = 0) {
    pc::REGS in{};
    pc::REGS out{};
    pc::SREGS segs{};
    in.x.ax = function;
    in.h.bl = bl;
    _GEN_intVVDX(&in, &out, &segs);
    return out;
}

inline std::uint8_t dv8(std::uint16_t offset) {
    return pc::load8(_VG_DrvVar + offset);
}
inline std::uint16_t dv16(std::uint16_t offset) {
    return pc::load16(_VG_DrvVar + offset);
}
inline void set_dv8(std::uint16_t offset, std::uint8_t v) {
    pc::store8(_VG_DrvVar + offset, v);
}
inline void set_dv16(std::uint16_t offset, std::uint16_t v) {
    pc::store16(_VG_DrvVar + offset, v);
}
inline void set_dv32(std::uint16_t offset, std::uint32_t v) {
    pc::store32(_VG_DrvVar + offset, v);
}

inline bool vg_drvvar_initialised() {
    return (dv8(VG_DV_FLAGS) & VG_DV_INITIALISED) != 0;
}

// The current card's status byte in the card information block.
inline pc::FarPtr vg_card_status() {
    const std::uint8_t k = pc::load8(_VG_CardInfo + VG_CARDINFO_INDEX);
    return _VG_CardInfo + static_cast<std::uint16_t>(VG_CARDINFO_STATUS + VG_CARDINFO_STRIDE * k);
}

inline void vg_clear_attach() {
    if (_VG_CardInfo.is_null()) return;
    const pc::FarPtr status = vg_card_status();
    pc::store8(status, static_cast<std::uint8_t>(pc::load8(status) & ~VG_STATUS_ATTACHED));
}
