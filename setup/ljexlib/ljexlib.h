// The board driver client library: how a DOS program talks to the resident graphics driver,
// the character device "VIZZDRVX". Every request is one IOCTL write carrying far pointers to
// register images; the driver answers by filling the output image. A program brackets its
// driver calls between GEN_LibInit and GEN_LibQuit.
#pragma once
#include "platform/bus/far_ptr.h"
#include "platform/bus/regs.h"

#include <cstdint>

// Start-up results (GEN_LibInit) and the error codes of the module inits.
inline constexpr std::int16_t GEN_STARTED = 0;
inline constexpr std::int16_t GEN_ALREADY_STARTED = 1;
inline constexpr std::int16_t GEN_OTHER_CLIENT_ATTACHED = 2;
inline constexpr std::int16_t GEN_ERR_NO_DRIVER = -1;
inline constexpr std::int16_t GEN_ERR_DRIVER_BLOCKS = -12;
inline constexpr std::int16_t GEN_ERR_REG = -10, GEN_ERR_MEM = -11;
inline constexpr std::int16_t GFB_ERR_REG = -20, GFB_ERR_MEM = -21;
inline constexpr std::int16_t GFB_ERR_ACSBUF = -22, GFB_ERR_ACSBUF_HIGH = -23;
inline constexpr std::int16_t VFB_ERR_REG = -30, VFB_ERR_MEM = -31;
inline constexpr std::int16_t RGB_ERR_REG = -40, RGB_ERR_MEM = -41;
inline constexpr std::int16_t DVB_ERR_REG = -50, DVB_ERR_MEM = -51;
inline constexpr std::int16_t VIN_ERR_REG = -60, VIN_ERR_MEM = -61;
inline constexpr std::int16_t VOUT_ERR_REG = -70, VOUT_ERR_MEM = -71;

// Start-up and shut-down.
std::int16_t GEN_LibInit();
void GEN_LibQuit();
std::uint16_t GEN_LibGetVersion();

// One driver call. The images are the caller's; they travel to the driver through a transfer
// buffer in the program's conventional memory and the output and segment images come back.
// Gives the AX that DOS returns for the IOCTL write.
int _GEN_intVVDX(pc::REGS* in, pc::REGS* out, pc::SREGS* segs);

// Driver addresses as far pointers. Real mode: a linear address below FFFFF is normalised,
// anything else (and 0) is the null pointer; nothing is ever released.
pc::FarPtr _GEN_MakeFarPtr(std::uint32_t linear, std::uint32_t size);
pc::FarPtr _GEN_FreeFarPtr(pc::FarPtr pointer, std::uint8_t kind);
void _GEN_FreePointers();
void _GEN_SegRead(pc::SREGS* segs);

// The grab field of the graphics frame buffer (also run by the first start-up).
void GFB_GrabSetField(std::uint8_t field);
