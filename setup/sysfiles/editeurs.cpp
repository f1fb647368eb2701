// The three line editors and the file copy.
#include "setup/sysfiles/editeurs.h"

#include "platform/dos/dos.h"
#include "setup/control/load.h"
#include "setup/screen/screen.h"
#include "setup/sysfiles/casse.h"
#include "setup/sysfiles/chemin.h"
#include "setup/sysfiles/poschaine.h"
#include "setup/sysfiles/reecriture.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int LONGLIGNE = 250; // read limit: 249 characters and the NUL
constexpr int MORCEAU = 200;   // copy step

SETUP_DATA char ligne[LONGLIGNE];
SETUP_DATA unsigned char tampon[MORCEAU];
SETUP_DATA char statuscopie[200];
SETUP_DATA char nomcopie[255];

// Whole-line comparison without regard to the case of ASCII letters.
bool memeligne(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (minuscule(*a) != minuscule(*b)) return false;
    return *a == *b;
}

// The copy is written beside its destination under this name and renamed into place once
// complete, so a destination is never left half-written (a backup that exists counts as made).
void nom_copie(const char* dest) {
    std::snprintf(nomcopie, sizeof nomcopie, "%s", dest);
    nomcopie[DebutDuNom(nomcopie)] = '\0';
    std::strncat(nomcopie, "VDX_COPY.VDX", sizeof nomcopie - std::strlen(nomcopie) - 1);
}

} // namespace

int AddLineToFile(const char* outfile, const char* linetoadd, const char* addafterline) {
    if (OuvreReecriture(outfile) != 0) return -1;
    bool ajoute = false;
    for (;;) {
        RotateCursor(1);
        if (!LitLigne(ligne, LONGLIGNE)) break;
        EcritTexte(ligne);
        if (memeligne(LigneEntiere(ligne), addafterline)) {
            EcritLignes(linetoadd);
            ajoute = true;
        }
    }
    if (!ajoute) EcritLignes(linetoadd);
    return FermeReecriture(false) == 0 ? 0 : -1;
}

int RemoveLineFromFile(const char* outfile, const char* linetoremove) {
    if (OuvreReecriture(outfile) != 0) return -1;
    int resultat = 0;
    for (;;) {
        RotateCursor(1);
        if (!LitLigne(ligne, LONGLIGNE)) break;
        if (memeligne(LigneEntiere(ligne), linetoremove))
            resultat = 1;
        else
            EcritTexte(ligne);
    }
    return FermeReecriture(false) == 0 ? resultat : -1;
}

int RemoveKeysFromFile(const char* outfile, const char* key1toremove, const char* key2toremove) {
    if (OuvreReecriture(outfile) != 0) return -1;
    int resultat = 0;
    for (;;) {
        RotateCursor(1);
        if (!LitLigne(ligne, LONGLIGNE)) break;
        if (PosChaine(ligne, key1toremove) != -1 && PosChaine(ligne, key2toremove) != -1)
            resultat = 1;
        else
            EcritTexte(ligne);
    }
    return FermeReecriture(false) == 0 ? resultat : -1;
}

int CopyFichier(const char* source, const char* dest) {
    std::snprintf(statuscopie, sizeof statuscopie, "Copying %s to %s", source, dest);
    UpdateStatus(statuscopie, 1);

    // Same length counts as the same file. The answer is "already there" only when both
    // lengths were seen: a destination that could not be compared or deleted is no copy.
    if (dos::File* d = dos::fopen(dest, "rb")) {
        dos::File* s = dos::fopen(source, "rb");
        const long longueur = dos::filelength(d);
        const bool meme = s && longueur >= 0 && dos::filelength(s) == longueur;
        if (s) dos::fclose(s);
        dos::fclose(d);
        if (!s) return -1;
        if (meme) return 0;
        if (dos::unlink(dest) != 0) return -1;
    }

    dos::File* s = dos::fopen(source, "rb");
    if (!s) return -1;
    nom_copie(dest);
    dos::File* t = dos::fopen(nomcopie, "w+b");
    if (!t) {
        dos::fclose(s);
        return -1;
    }
    bool echec = false;
    while (!echec && !dos::feof(s)) {
        RotateCursor(1);
        const std::size_t lu = dos::fread(tampon, 1, MORCEAU, s);
        if (dos::ferror(s))
            echec = true;
        else if (lu > 0 && dos::fwrite(tampon, 1, lu, t) != lu)
            echec = true;
    }
    dos::fclose(s);
    if (dos::fclose(t) == EOF) echec = true;
    if (echec || dos::rename(nomcopie, dest) != 0) {
        dos::unlink(nomcopie);
        return -1;
    }
    return 0;
}
