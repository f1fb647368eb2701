// SYSTEM.INI for the board set, in every Windows directory named in PATH (or the one the user
// gives): the audio card's drivers out, the standard VGA display driver back, the board set's
// serial driver, the upper-memory exclusion and the serial ports found in [386Enh]; beside it
// the installation record, and VDXCOM.DRV in its SYSTEM subdirectory.
#pragma once

// Returns the number of Windows directories changed (at least 1: a confirmed cancel at the
// prompt ends the program instead). Leaves repertoire holding the last one, and the current
// directory in its SYSTEM subdirectory.
int ModifieSYSTEMINI(const char* startdir);
// Rewrites SYSTEM.INI of the current directory, leaving the content before the change in
// VDX_NULL.VDX. 0, or -1 when it could not be rewritten (SYSTEM.INI is then as it was).
int changesystemini();
// First-time backups SYSTEM.XDV and SYSTEM.KHC of the SYSTEM.INI in the current directory.
void CreateSystemIniBackup();
