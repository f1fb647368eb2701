// LIB: start-up and shut-down. Start-up opens the device, reaches the driver's shared blocks,
// registers this program as a client (byte 9 of the variable block, the card's attach bit) and
// runs the module inits; the first successful start-up after the driver was loaded marks the
// variable block initialised, so the defaults are written once per driver load.
#include "platform/dos/dos.h"
#include "setup/ljexlib/ljexlib.h"
#include "setup/ljexlib/vg_access.h"
#include "setup/ljexlib/vg_globals.h"

#include <algorithm>
#include <iterator>

namespace {
constexpr char driver_name[] = "VIZZDRVX";
constexpr std::uint16_t library_version = 0x100;
} // namespace

// The handle comes first because every driver request is sent through it. The attach bit is set
// last, when both shared blocks have been reached.
std::int16_t _GEN_OpenDriver() {
    pc::SREGS segs{};
    _GEN_SegRead(&segs);
    _VG_DriverHandle = static_cast<std::int16_t>(dos::open(driver_name, dos::O_RDWR));
    if (_VG_DriverHandle == -1) return GEN_ERR_NO_DRIVER;

    vg_call(VG_FN_VERSION);

    const pc::REGS card = vg_call(VG_FN_CARDINFO);
    _VG_CardInfo = _GEN_MakeFarPtr(std::uint32_t{card.x.cx} * 16 + card.x.si, VG_CARDINFO_SIZE);
    if (_VG_CardInfo.is_null()) return GEN_ERR_DRIVER_BLOCKS;

    _VG_Mem = _VG_MemStr;
    _VG_Reg = _VG_RegStr;
    // Clears pointers left by an earlier start-up, so that a null slot means not mapped in this
    // one.
    std::fill(_VG_Mem, _VG_Mem + VG_SLOTS, pc::FarPtr{});
    std::fill(_VG_Reg, _VG_Reg + VG_SLOTS, pc::FarPtr{});
    std::fill(std::begin(_VG_ElementMapping), std::end(_VG_ElementMapping), 0);

    const pc::REGS var = vg_call(VG_FN_DRVVAR);
    // BX is checked against the size this library expects; a smaller value is handled like a block
    // that cannot be reached.
    const pc::FarPtr drvvar =
        var.x.bx < VG_DRVVAR_SIZE
            ? pc::FarPtr{}
            : _GEN_MakeFarPtr(std::uint32_t{var.x.cx} * 16 + var.x.si, VG_DRVVAR_SIZE);
    if (drvvar.is_null()) {
        vg_clear_attach();
        _GEN_FreePointers();
        return GEN_ERR_DRIVER_BLOCKS;
    }
    _VG_DrvVar = drvvar;

    const pc::FarPtr status = vg_card_status();
    const std::uint8_t s = pc::load8(status);
    // Still a successful start: GEN_LibInit goes on with this result and hands it to the caller at
    // the end.
    if (s & VG_STATUS_ATTACHED) return GEN_OTHER_CLIENT_ATTACHED;
    pc::store8(status, static_cast<std::uint8_t>(s | VG_STATUS_ATTACHED));
    return GEN_STARTED;
}

// Further calls return GEN_ALREADY_STARTED without counting, so one GEN_LibQuit ends the session
// however often this was called.
std::int16_t GEN_LibInit() {
    if (_VG_LocalInitCounter != 0) return GEN_ALREADY_STARTED;
    _VG_LocalInitCounter = 1;

    const std::int16_t opened = _GEN_OpenDriver();
    if (opened != GEN_STARTED && opened != GEN_OTHER_CLIENT_ATTACHED) {
        // Allows another attempt after a failed open. When a module init fails later on, the
        // counter stays at 1, and GEN_LibQuit is still needed to close the handle.
        _VG_LocalInitCounter = 0;
        return opened;
    }
    set_dv8(VG_DV_CLIENTS, static_cast<std::uint8_t>(dv8(VG_DV_CLIENTS) + 1));

    // The order matters: GEN supplies the board type and display size, and GFB maps the element 9
    // window that RGB reads.
    if (const std::int16_t e = _GEN_Init(0)) return e;
    std::int16_t warning = 0;
    if (_VG_BoardType & VG_BT_GFB) {
        if (const std::int16_t e = _GFB_Init(0)) {
            if (_VG_JexInit == 0) return e;
            warning = e;
        }
    }
    if (_VG_BoardType & VG_BT_VIN)
        if (const std::int16_t e = _VIN_Init(0)) return e;
    if (const std::int16_t e = _VFB_Init(0)) return e;
    if (_VG_BoardType & VG_BT_DVB)
        if (const std::int16_t e = _DVB_Init(0)) return e;
    if (_VG_BoardType & VG_BT_VOUT)
        if (const std::int16_t e = _VOUT_Init(0)) return e;
    if (_VG_BoardType & VG_BT_RGB)
        if (const std::int16_t e = _RGB_Init(0)) return e;

    _GEN_GlobalInit();
    // A GFB warning has released the block pointer: nothing is written through it then.
    if (!_VG_DrvVar.is_null())
        set_dv8(VG_DV_FLAGS, static_cast<std::uint8_t>(dv8(VG_DV_FLAGS) | VG_DV_INITIALISED));
    return warning != 0 ? warning : opened;
}

void GEN_LibQuit() {
    if (_VG_LocalInitCounter == 0) return;
    if (--_VG_LocalInitCounter != 0) return;

    // The block pointer is null after a failed module init has released it, which leaves just the
    // handle to close.
    if (_VG_DrvVar.is_null()) {
        dos::close(_VG_DriverHandle);
        return;
    }
    // The test for zero keeps the byte from wrapping to 255. While other clients are counted, the
    // card stays attached.
    if (dv8(VG_DV_CLIENTS) != 0) {
        set_dv8(VG_DV_CLIENTS, static_cast<std::uint8_t>(dv8(VG_DV_CLIENTS) - 1));
        if (dv8(VG_DV_CLIENTS) != 0) return;
    }
    unsigned clients = 0;
    // Sums the bytes of all client slots in a wider type, so counts of 255 and 1 add up to 256 and
    // not to 0. The card is detached when no slot has a client left.
    for (std::uint16_t i = 0; i < VG_DV_CLIENT_SLOTS; ++i)
        clients += dv8(VG_DV_CLIENTS + i);
    if (clients == 0) vg_clear_attach();
    _GEN_FreePointers();
    dos::close(_VG_DriverHandle);
}

std::uint16_t GEN_LibGetVersion() {
    return library_version;
}
