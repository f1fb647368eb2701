// The temporary-file rewrite: the new content beside the file, then two renames.
#include "setup/sysfiles/reecriture.h"

#include "platform/dos/dos.h"
#include "setup/sysfiles/sysfiles_statics.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int LONGNOM = 255;
// The new content goes out in blocks, as the C run-time's stream buffer would send it, not
// a DOS write per line.
constexpr std::size_t TAMPON = 4096;

dos::File* entree;
dos::File* sortie;
char nomfichier[LONGNOM];
char nomnouveau[LONGNOM];
char nomrecupere[LONGNOM];
bool echec;        // a read or a write failed: the new content is not to be used
bool debutdeligne; // the last character written ended a line (or nothing is written yet)
char lignefinie[256];
char tampon[TAMPON];
std::size_t remplissage;

bool existe(const char* nom) {
    return dos::access(nom, 0) == 0;
}

void vide_tampon() {
    if (remplissage == 0 || echec) return;
    if (dos::fwrite(tampon, 1, remplissage, sortie) != remplissage) echec = true;
    remplissage = 0;
}

} // namespace

void reset_reecriture_statics() {
    entree = sortie = nullptr;
    std::memset(nomfichier, 0, sizeof nomfichier);
    std::memset(nomnouveau, 0, sizeof nomnouveau);
    std::memset(nomrecupere, 0, sizeof nomrecupere);
    echec = false;
    debutdeligne = false;
    std::memset(lignefinie, 0, sizeof lignefinie);
    std::memset(tampon, 0, sizeof tampon);
    remplissage = 0;
}

void NomNouveau(const char* outfile, char* nom, int taille) {
    std::snprintf(nom, static_cast<std::size_t>(taille), "%s", outfile);
    char* debut = nom;
    for (char* p = nom; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') debut = p + 1;
    char* point = std::strrchr(debut, '.');
    if (point) *point = '\0';
    const std::size_t place = static_cast<std::size_t>(taille) - std::strlen(nom);
    std::snprintf(nom + std::strlen(nom), place, ".$$$");
}

void RecupereFichier(const char* outfile) {
    char* nouveau = nomrecupere;
    NomNouveau(outfile, nouveau, sizeof nomrecupere);
    if (!existe(nouveau)) return;
    if (existe(outfile)) {
        // The file itself was never moved: what lies beside it is an unfinished new content.
        dos::unlink(nouveau);
        return;
    }
    // Cut between the two renames: the new content is complete, and so is the old one when
    // VDX_NULL.VDX still holds it. Going back lets the interrupted change run again as a whole.
    if (existe(FICHIER_TEMPORAIRE)) {
        if (dos::rename(FICHIER_TEMPORAIRE, outfile) == 0) dos::unlink(nouveau);
        return;
    }
    dos::rename(nouveau, outfile);
}

int OuvreReecriture(const char* outfile) {
    RecupereFichier(outfile);
    std::snprintf(nomfichier, sizeof nomfichier, "%s", outfile);
    NomNouveau(outfile, nomnouveau, sizeof nomnouveau);
    echec = false;
    debutdeligne = true;
    remplissage = 0;
    entree = dos::fopen(nomfichier, "rt");
    if (!entree) return -1;
    sortie = dos::fopen(nomnouveau, "w+t");
    if (!sortie) {
        dos::fclose(entree);
        entree = nullptr;
        return -1;
    }
    return 0;
}

bool LitLigne(char* ligne, int taille) {
    if (echec) return false;
    if (!dos::fgets(ligne, taille, entree)) {
        // A read error is not the end of the file: what follows it would be lost.
        if (dos::ferror(entree)) echec = true;
        return false;
    }
    return true;
}

void EcritTexte(const char* texte) {
    std::size_t reste = std::strlen(texte);
    if (echec || reste == 0) return;
    debutdeligne = texte[reste - 1] == '\n';
    while (reste > 0 && !echec) {
        if (remplissage == TAMPON) vide_tampon();
        const std::size_t n = std::min(reste, TAMPON - remplissage);
        std::memcpy(tampon + remplissage, texte, n);
        remplissage += n;
        texte += n;
        reste -= n;
    }
}

void EcritLignes(const char* texte) {
    if (!debutdeligne) EcritTexte("\n");
    EcritTexte(texte);
}

int FermeReecriture(bool garde_null) {
    vide_tampon();
    dos::fclose(entree);
    if (dos::fclose(sortie) == EOF) echec = true;
    entree = sortie = nullptr;
    if (echec) {
        dos::unlink(nomnouveau);
        return -1;
    }
    dos::unlink(FICHIER_TEMPORAIRE);
    if (dos::rename(nomfichier, FICHIER_TEMPORAIRE) != 0) {
        dos::unlink(nomnouveau);
        return -1;
    }
    if (dos::rename(nomnouveau, nomfichier) != 0) {
        // Put the old content back; should that fail too, RecupereFichier does it next time.
        if (dos::rename(FICHIER_TEMPORAIRE, nomfichier) == 0) dos::unlink(nomnouveau);
        return -1;
    }
    if (!garde_null) dos::unlink(FICHIER_TEMPORAIRE);
    return 0;
}

const char* LigneEntiere(const char* ligne) {
    const std::size_t n = std::strlen(ligne);
    if (n == 0 || ligne[n - 1] == '\n' || n + 2 > sizeof lignefinie) return ligne;
    std::memcpy(lignefinie, ligne, n);
    lignefinie[n] = '\n';
    lignefinie[n + 1] = '\0';
    return lignefinie;
}
