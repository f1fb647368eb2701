// The library's static data: one set per program, zero at load.
#include "setup/ljexlib/ljexlib.h"
#include "setup/ljexlib/vg_globals.h"

#include <algorithm>
#include <iterator>

std::int16_t _VG_DriverHandle;
// Is 1 from a start-up that opened the driver until GEN_LibQuit; a repeated GEN_LibInit does not
// raise it.
std::uint8_t _VG_LocalInitCounter;
pc::FarPtr _VG_CardInfo;
pc::FarPtr _VG_DrvVar;
pc::FarPtr _VG_RegStr[VG_SLOTS];
pc::FarPtr _VG_MemStr[VG_SLOTS];
// Null until _GEN_OpenDriver points them at the two arrays above, so code that may run earlier
// tests the table pointer before indexing it.
pc::FarPtr* _VG_Reg;
pc::FarPtr* _VG_Mem;
std::uint16_t _VG_BoardType;
std::uint8_t _VG_BoardVersion;
std::uint8_t _VG_ElementMapping[13];
std::uint8_t _VG_DPMIHost;
std::uint8_t _VG_MovieAndDPMI;
// When nonzero, GEN_LibInit carries on after a failed _GFB_Init and returns its code as a warning.
std::uint8_t _VG_JexInit;

std::uint16_t _VG_MemSizeX;
std::uint16_t _VG_MemSizeY;
std::uint32_t _VG_AcsBufSize;
pc::FarPtr _VG_AcsBufAdd[2];
std::uint8_t _GFB_PixelSize;
std::uint8_t _YUV_PixelSize;
pc::FarPtr _RGB_Vsdp;
pc::FarPtr _VFB_TangoSlowRegion[3];
// Counts just the optional buffers, so it is 0 when element 1 alone is mapped.
std::uint8_t _VG_MaximumVFB;
std::uint8_t _VIN_field_rate;
VG_BufCopyFunc _VG_BufCopyVector;

// Forgets the handle and pointers without closing or releasing them. Every variable defined above
// needs its line here, or its value leaks into the next start-up.
void reset_ljexlib_statics() {
    _VG_DriverHandle = 0;
    _VG_LocalInitCounter = 0;
    _VG_CardInfo = _VG_DrvVar = pc::FarPtr{};
    std::fill(std::begin(_VG_RegStr), std::end(_VG_RegStr), pc::FarPtr{});
    std::fill(std::begin(_VG_MemStr), std::end(_VG_MemStr), pc::FarPtr{});
    _VG_Reg = _VG_Mem = nullptr;
    _VG_BoardType = 0;
    _VG_BoardVersion = 0;
    std::fill(std::begin(_VG_ElementMapping), std::end(_VG_ElementMapping), 0);
    _VG_DPMIHost = _VG_MovieAndDPMI = _VG_JexInit = 0;
    _VG_MemSizeX = _VG_MemSizeY = 0;
    _VG_AcsBufSize = 0;
    _VG_AcsBufAdd[0] = _VG_AcsBufAdd[1] = pc::FarPtr{};
    _GFB_PixelSize = _YUV_PixelSize = 0;
    _RGB_Vsdp = pc::FarPtr{};
    std::fill(std::begin(_VFB_TangoSlowRegion), std::end(_VFB_TangoSlowRegion), pc::FarPtr{});
    _VG_MaximumVFB = 0;
    _VIN_field_rate = 0;
    _VG_BufCopyVector = nullptr;
}
