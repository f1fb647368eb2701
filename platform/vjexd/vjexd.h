// VJEXD, the board set's virtual device: the part of the maker's software that lives inside
// enhanced-mode Windows and through which the maker's board DLL JEXMAIN reaches the card.
// JEXMAIN imports its services by ordinal, as it imports any module's; the virtual device
// forwards each driver call to the resident graphics driver "VIZZDRVX" with an IOCTL write,
// its register images in conventional memory, where the real-mode driver can read them.
//
// This header is what both sides agree on: the module name, the ordinals and the procedure
// types. It carries no code, so the DLL can include it without linking the platform.
#pragma once
#include "platform/bus/regs.h"
#include "platform/win16/api/types.h"

namespace vjexd {

inline constexpr const char module_name[] = "VJEXD";
inline constexpr const char file_name[] = "VJEXD.386";

// 1 when the driver could be opened (the count of opens goes up either way).
inline constexpr WORD ordinal_open = 1;
using OpenProc = WORD (*)();
// Undoes one open; the driver is closed with the last.
inline constexpr WORD ordinal_close = 2;
using CloseProc = void (*)();
// One driver call: the output image is filled; the result is its carry flag.
inline constexpr WORD ordinal_driver_call = 3;
using DriverCallProc = WORD (*)(const pc::REGS* in, pc::REGS* out, const pc::SREGS* segs);
// A view of physical memory (first megabyte only), or nullptr.
inline constexpr WORD ordinal_map_physical = 4;
using MapPhysicalProc = LPVOID (*)(DWORD address, DWORD length);
// Ends a view; the bytes changed through it reach memory now.
inline constexpr WORD ordinal_unmap_physical = 5;
using UnmapPhysicalProc = void (*)(LPVOID view);

} // namespace vjexd
