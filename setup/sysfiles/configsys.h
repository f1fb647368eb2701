// The board set's driver line in CONFIG.SYS: written into the CONFIG.SYS of every drive named
// in PATH (or of the directory the user gives), backups made the first time, and read back.
#pragma once
#include <cstdint>

// Writes the driver line for KINDRV.SYS with `params` ('NTSC SQP HARD ') into every CONFIG.SYS
// found, after removing every earlier line of this driver and of its predecessor, and copies
// KINDRV.SYS from beside `startdir` (the program's own path) next to each. Asks for the
// directory when no drive of PATH has one; the user may cancel there (that ends the program).
void InstallJexDrv(const char* params, const char* startdir);
// First-time backups CONFIG.XDV and CONFIG.KHC of the CONFIG.SYS in the current directory.
void CreateConfigSysBackup();
// The parameters of the driver line already in the current directory's CONFIG.SYS, rewritten
// as "HARD" (when present) and the board-set words: 'HARD PAL CCIR'. 0, or -1 when there is no
// CONFIG.SYS. `params` holds at least 250 characters.
int GetjexDrvParams(char* params, std::int16_t version_jexdrv);
