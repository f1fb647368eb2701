// NVRESET, the board-set reset DLL: its one script function JEXZAP invalidates the board-set
// record in the switcher card's EEPROM, so that the next run of setup asks for the board-set
// type again. It reaches the card only through the maker's board DLL JEXMAIN.
#pragma once
#include "platform/bus/regs.h"
#include "platform/win16/api/windows.h"

// The record: 64 words of the switcher card's EEPROM, word 63 its checksum.
inline constexpr unsigned RECORD_WORDS = 64;
inline constexpr unsigned CHECKSUM_WORD = 63;

// EEPROM functions of the driver call (AH); AL is the word address.
inline constexpr BYTE JEX_EEPROM_READ = 0x10;
inline constexpr BYTE JEX_EEPROM_WRITE = 0x11;

// The module's instance handle, kept by the library entry.
extern HINSTANCE hInstDLL;

// ---- Imported from JEXMAIN, by ordinal ----------------------------------------------------
using REGS = pc::REGS;
using SREGS = pc::SREGS;
using BOARDOPENPROC = WORD (*)();
using BOARDCLOSEPROC = void (*)();
using BOARDDRIVERCALLPROC = WORD (*)(const REGS* in, REGS* out, const SREGS* segs);
using BOARDMAPPHYSICALPROC = LPVOID (*)(DWORD address, DWORD length);
using BOARDUNMAPPHYSICALPROC = void (*)(LPVOID view, WORD reserved);

extern BOARDOPENPROC BoardOpen;
extern BOARDCLOSEPROC BoardClose;
extern BOARDDRIVERCALLPROC BoardDriverCall;
extern BOARDMAPPHYSICALPROC BoardMapPhysical;
extern BOARDUNMAPPHYSICALPROC BoardUnmapPhysical;

// ---- Library entry and exports ------------------------------------------------------------
int LibMain(HINSTANCE hInstance, WORD wDataSeg, WORD cbHeapSize, LPSTR lpszCmdLine);
int WEP(int nExitType);
LONG JEXZAP(HWND hwnd, LPVOID strings, LPVOID numbers);
