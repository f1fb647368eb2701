// The library's globals and module inits: the far pointers to the driver's shared blocks and
// to the board elements' windows, the board description the driver gives, and the settings
// that the module inits derive from the windows.
#pragma once
#include "platform/bus/far_ptr.h"

#include <cstdint>

// Driver functions (AX, or AH and sub-function AL).
inline constexpr std::uint16_t VG_FN_ELEMENT_REG = 0x2000; // BL element -> CX:DX linear
inline constexpr std::uint16_t VG_FN_BOARD = 0x2003;       // AX features, BL version
inline constexpr std::uint16_t VG_FN_VERSION = 0x2004;     // CX driver version
inline constexpr std::uint16_t VG_FN_ELEMENT_MEM = 0x2007; // BL element -> BX:SI
inline constexpr std::uint16_t VG_FN_DRVVAR = 0x2009;      // BX size, CX:SI address
inline constexpr std::uint16_t VG_FN_CARDINFO = 0x6000;    // CX:SI address
inline constexpr std::uint16_t VG_FN_DISPLAY = 0x00FF;     // AL, BX, CX display mode

// Board feature bits of _VG_BoardType.
inline constexpr std::uint16_t VG_BT_GFB = 0x0004;
inline constexpr std::uint16_t VG_BT_RGB = 0x0008;
inline constexpr std::uint16_t VG_BT_VOUT = 0x0010;
inline constexpr std::uint16_t VG_BT_DVB = 0x0020;
inline constexpr std::uint16_t VG_BT_MOVIE = 0x0040;
inline constexpr std::uint16_t VG_BT_VIN = 0x0200 | 0x0400;

// The driver's shared blocks.
inline constexpr std::uint32_t VG_CARDINFO_SIZE = 41;
inline constexpr std::uint32_t VG_DRVVAR_SIZE = 334;
inline constexpr std::uint16_t VG_CARDINFO_INDEX = 39;  // index k of the current card
inline constexpr std::uint16_t VG_CARDINFO_STATUS = 18; // status byte at 18 + 19 k
inline constexpr std::uint16_t VG_CARDINFO_STRIDE = 19;
inline constexpr std::uint8_t VG_STATUS_ATTACHED = 0x01;
inline constexpr std::uint16_t VG_DV_FLAGS = 0x00; // bit 0: initialised by a start-up
inline constexpr std::uint8_t VG_DV_INITIALISED = 0x01;
inline constexpr std::uint16_t VG_DV_CLIENTS = 0x09; // bytes 9 to 16, byte 9 is ours
inline constexpr std::uint16_t VG_DV_CLIENT_SLOTS = 8;

inline constexpr int VG_SLOTS = 12;
inline constexpr int VG_ACSBUF_MAPPING = 12;

using VG_BufCopyFunc = void (*)(pc::FarPtr destination, pc::FarPtr source, std::uint16_t count);

// Library globals.
extern std::int16_t _VG_DriverHandle;
extern std::uint8_t _VG_LocalInitCounter;
extern pc::FarPtr _VG_CardInfo;
extern pc::FarPtr _VG_DrvVar;
extern pc::FarPtr _VG_RegStr[VG_SLOTS];
extern pc::FarPtr _VG_MemStr[VG_SLOTS];
extern pc::FarPtr* _VG_Reg;
extern pc::FarPtr* _VG_Mem;
extern std::uint16_t _VG_BoardType;
extern std::uint8_t _VG_BoardVersion;
extern std::uint8_t _VG_ElementMapping[13];
extern std::uint8_t _VG_DPMIHost;
extern std::uint8_t _VG_MovieAndDPMI;
extern std::uint8_t _VG_JexInit;

// Module globals.
extern std::uint16_t _VG_MemSizeX;
extern std::uint16_t _VG_MemSizeY;
extern std::uint32_t _VG_AcsBufSize;
extern pc::FarPtr _VG_AcsBufAdd[2]; // the access buffer and the one after it
extern std::uint8_t _GFB_PixelSize;
extern std::uint8_t _YUV_PixelSize;
extern pc::FarPtr _RGB_Vsdp;
extern pc::FarPtr _VFB_TangoSlowRegion[3];
extern std::uint8_t _VG_MaximumVFB;
extern std::uint8_t _VIN_field_rate;
extern VG_BufCopyFunc _VG_BufCopyVector;

// The block move of a 286 in real mode, reached through _VG_BufCopyVector.
void _VG_BufCopy286(pc::FarPtr destination, pc::FarPtr source, std::uint16_t count);

// Module inits: flag 0 maps the windows, then each writes its defaults while the driver
// variable block is not yet initialised. 0 or the module's error code.
std::int16_t _GEN_Init(std::uint8_t flag);
std::int16_t _GFB_Init(std::uint8_t flag);
std::int16_t _VFB_Init(std::uint8_t flag);
std::int16_t _VIN_Init(std::uint8_t flag);
std::int16_t _VOUT_Init(std::uint8_t flag);
std::int16_t _RGB_Init(std::uint8_t flag);
std::int16_t _DVB_Init(std::uint8_t flag);
void _GEN_GlobalInit();
void _GEN_DetermineDPMISupport();
std::uint8_t _GEN_GetInterlaceSt();
void _VFB_DrvVarReset();

// Internal to LIB: open the device, reach the shared blocks, register as a client.
std::int16_t _GEN_OpenDriver();
