// Paths beside the program and the elements of PATH.
#include "setup/sysfiles/chemin.h"

#include "setup/sysfiles/poschaine.h"

#include <cstdio>
#include <cstring>

void CheminSource(const char* startdir, const char* nom, char* source, int taille) {
    const std::size_t place = static_cast<std::size_t>(taille);
    std::snprintf(source, place, "%s", startdir);
    int coupe = PosChaine(source, "SETUP.EXE");
    if (coupe == -1) {
        // No program name to replace: the file is taken from the program's own directory.
        coupe = 0;
        for (int i = 0; source[i]; ++i)
            if (source[i] == '\\' || source[i] == '/' || source[i] == ':') coupe = i + 1;
    }
    source[coupe] = '\0';
    std::strncat(source, nom, place - std::strlen(source) - 1);
}

const char* ElementSuivant(const char* chemin, const char* reste, char* element, int longueur) {
    const char* deuxpoints = std::strchr(reste, ':');
    if (!deuxpoints) return nullptr;
    element[0] = '\0';
    if (deuxpoints > chemin) {
        const char* debut = deuxpoints - 1;
        int n = 0;
        while (n < longueur && debut[n] && debut[n] != ';') {
            element[n] = debut[n];
            ++n;
        }
        element[n] = '\0';
    }
    return deuxpoints + 1;
}
