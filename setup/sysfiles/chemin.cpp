// Paths beside the program, the elements of PATH and the directories the searches go to.
#include "setup/sysfiles/chemin.h"

#include "setup/sysfiles/casse.h"
#include "setup/sysfiles/poschaine.h"

#include <cstdio>
#include <cstring>

int DebutDuNom(const char* chemin) {
    int debut = 0;
    for (int i = 0; chemin[i]; ++i)
        if (chemin[i] == '\\' || chemin[i] == '/' || chemin[i] == ':') debut = i + 1;
    return debut;
}

void CheminSource(const char* startdir, const char* nom, char* source, int taille) {
    const std::size_t place = static_cast<std::size_t>(taille);
    std::snprintf(source, place, "%s", startdir);
    int coupe = PosChaine(source, "SETUP.EXE");
    // No program name to replace: the file is taken from the program's own directory.
    if (coupe == -1) coupe = DebutDuNom(source);
    source[coupe] = '\0';
    // The bound is the room left less one for the NUL: with 'A:\' in a buffer of 255, at most 251
    // characters are added.
    std::strncat(source, nom, place - std::strlen(source) - 1);
}

const char* ElementSuivant(const char* chemin, const char* reste, char* element, int longueur) {
    const char* deuxpoints = std::strchr(reste, ':');
    if (!deuxpoints) return nullptr;
    element[0] = '\0';
    // A colon that opens the path has no letter before it, and `debut` would point in front of the
    // buffer.
    if (deuxpoints > chemin) {
        const char* debut = deuxpoints - 1;
        int n = 0;
        // `element` needs longueur + 1 characters, the last for the NUL.
        while (n < longueur && debut[n] && debut[n] != ';') {
            element[n] = debut[n];
            ++n;
        }
        element[n] = '\0';
    }
    return deuxpoints + 1;
}

bool VaSurLecteur(char lettre) {
    const char lecteur = majuscule(lettre);
    // _chdrive counts drives from 1: 'C' is 0x43 and gives 3.
    return lecteur >= 'A' && lecteur <= 'Z' && dos::_chdrive(lecteur - 0x40) == 0;
}

bool VaDans(const char* repertoire) {
    if (dos::chdir(repertoire) != 0) return false;
    // On DOS, chdir with a drive letter sets that drive's directory and leaves the current drive
    // as it was, so the drive is changed afterwards.
    return repertoire[0] == '\0' || repertoire[1] != ':' || VaSurLecteur(repertoire[0]);
}
