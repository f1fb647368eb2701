// Paths: the files that lie beside the running program on the installation disk, the
// elements of PATH and the walk along them, and the directories the searches make current.
#pragma once
#include "platform/dos/dos.h"
#include "setup/screen/screen.h"

#include <cstdio>

// Where the last component of a path begins: just after its last "\", "/" or ":" (0 when it
// has none). 'A:\SETUP.EXE' gives 3.
int DebutDuNom(const char* chemin);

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

// Makes the drive named by `lettre` (either case) current; false when it is no drive letter or
// the drive cannot be made current (no such drive, drive not ready).
bool VaSurLecteur(char lettre);

// Makes a directory typed at a prompt current: the directory on its drive, then the drive. An
// entry without a drive letter is taken on the current drive. False when either fails.
bool VaDans(const char* repertoire);

// The walk along PATH shared by the CONFIG.SYS and SYSTEM.INI searches: PATH copied into `path`
// (`taille` characters with the NUL, the rest cut; unset gives nothing), then for each element
// that names a drive (ElementSuivant, into `element`) the activity indicator advanced and,
// unless the element is empty, `traite(element)` called.
template <class Traite>
void ParcoursPATH(char* path, int taille, char* element, int longueur, Traite traite) {
    const char* valeur = dos::getenv("PATH");
    std::snprintf(path, static_cast<std::size_t>(taille), "%s", valeur ? valeur : "");
    const char* reste = path;
    while ((reste = ElementSuivant(path, reste, element, longueur)) != nullptr) {
        RotateCursor(1);
        if (element[0] != '\0') traite(static_cast<const char*>(element));
    }
}
