// The library's static data: one set per program, zeroed at each start of the program.
#include "setup/control/load.h"
#include "setup/ljexlib/ljexlib.h"
#include "setup/ljexlib/vg_globals.h"

// Holds the state the library's inits fill and its other calls read; _GEN_FreePointers sets the
// far pointers back to null, and the flags and sizes keep their values.
SETUP_DATA std::int16_t _VG_DriverHandle;
SETUP_DATA std::uint8_t _VG_LocalInitCounter;
SETUP_DATA pc::FarPtr _VG_CardInfo;
SETUP_DATA pc::FarPtr _VG_DrvVar;
SETUP_DATA pc::FarPtr _VG_RegStr[VG_SLOTS];
SETUP_DATA pc::FarPtr _VG_MemStr[VG_SLOTS];
// Null until start-up aims it at _VG_RegStr, so GFB_GrabSetField and _GEN_FreePointers test it
// before indexing.
SETUP_DATA pc::FarPtr* _VG_Reg;
SETUP_DATA pc::FarPtr* _VG_Mem;
SETUP_DATA std::uint16_t _VG_BoardType;
SETUP_DATA std::uint8_t _VG_BoardVersion;
// Mapping kinds by slot, with entry 12 for the access buffer.
SETUP_DATA std::uint8_t _VG_ElementMapping[13];
SETUP_DATA std::uint8_t _VG_DPMIHost;
SETUP_DATA std::uint8_t _VG_MovieAndDPMI;
SETUP_DATA std::uint8_t _VG_JexInit;

SETUP_DATA std::uint16_t _VG_MemSizeX;
SETUP_DATA std::uint16_t _VG_MemSizeY;
SETUP_DATA std::uint32_t _VG_AcsBufSize;
SETUP_DATA pc::FarPtr _VG_AcsBufAdd[2];
SETUP_DATA std::uint8_t _GFB_PixelSize;
SETUP_DATA std::uint8_t _YUV_PixelSize;
SETUP_DATA pc::FarPtr _RGB_Vsdp;
SETUP_DATA pc::FarPtr _VFB_TangoSlowRegion[3];
SETUP_DATA std::uint8_t _VG_MaximumVFB;
SETUP_DATA std::uint8_t _VIN_field_rate;
SETUP_DATA VG_BufCopyFunc _VG_BufCopyVector;
