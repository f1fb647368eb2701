// The installation record KHCINS.INI, which the Windows-side setup program reads: board-set
// type, audio card, the cards' register windows and the frame buffer.
#pragma once

// Writes KHCINS.INI afresh in the current directory from the installation state.
void CreateKhcInsIni();
