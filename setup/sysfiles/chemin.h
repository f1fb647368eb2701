// Paths of the files that lie beside the running program on the installation disk.
#pragma once

// `startdir` (the program's own path, 'A:\SETUP.EXE') with its first "SETUP.EXE", found in any
// letter case, and all after it replaced by `nom`. A path without "SETUP.EXE" has its last
// component replaced ('A:\INSTALL.EXE' gives 'A:\KINDRV.SYS'). Cut to taille - 1 characters.
void CheminSource(const char* startdir, const char* nom, char* source, int taille);

// Path parsing shared by the CONFIG.SYS and SYSTEM.INI searches along PATH: from `reste`, the
// text of the next element that names a drive, 'C:\WINDOWS', at most `longueur` characters
// (the drive letter, the colon and up to the next ";"). Gives where the search goes on (just
// after that colon), or nullptr when no colon is left. An element whose colon has nothing
// before it gives an empty element.
const char* ElementSuivant(const char* chemin, const char* reste, char* element, int longueur);
