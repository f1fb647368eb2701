// The temporary-file rewrite: the new content beside the file, a journal, then two renames.
#include "setup/sysfiles/reecriture.h"

#include "platform/dos/dos.h"
#include "setup/control/load.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int LONGNOM = 255;
// The new content goes out in blocks, as the C run-time's stream buffer would send it, not
// a DOS write per line.
constexpr std::size_t TAMPON = 4096;
// The journal's first line: what makes it the installer's own.
constexpr const char* MARQUE = "KINETA SETUP SWAP\n";

SETUP_DATA dos::File* entree;
SETUP_DATA dos::File* sortie;
SETUP_DATA char nomfichier[LONGNOM];
SETUP_DATA bool echec;        // a read or a write failed: the new content is not to be used
SETUP_DATA bool debutdeligne; // the last character written ended a line (or nothing is written yet)
SETUP_DATA char lignefinie[256];
SETUP_DATA char tampon[TAMPON];
SETUP_DATA std::size_t remplissage;
SETUP_DATA long longueur_avant; // of the file as it was opened

// What the journal says: the file swapped, the lengths of its content before and after, and
// whether the content before is to stay in VDX_NULL.VDX.
struct Journal {
    char nom[LONGNOM];
    long avant;
    long apres;
    int garde;
};
SETUP_DATA Journal journal;
SETUP_DATA char lignejournal[LONGNOM + 2];

bool existe(const char* nom) {
    return dos::access(nom, 0) == 0;
}

// The length of a file on disk, -1 when it cannot be opened.
long longueur(const char* nom) {
    dos::File* f = dos::fopen(nom, "rb");
    if (!f) return -1;
    const long n = dos::filelength(f);
    dos::fclose(f);
    return n;
}

void vide_tampon() {
    if (remplissage == 0 || echec) return;
    if (dos::fwrite(tampon, 1, remplissage, sortie) != remplissage) echec = true;
    remplissage = 0;
}

// Written and closed before the first rename; false when it could not be made whole.
bool ecrit_journal(long apres, bool garde) {
    dos::File* f = dos::fopen(FICHIER_JOURNAL, "wt");
    if (!f) return false;
    const bool ecrit = dos::fprintf(f, "%s%s\n%ld %ld %d\n", MARQUE, nomfichier, longueur_avant,
                                    apres, garde ? 1 : 0) > 0;
    const bool ferme = dos::fclose(f) != EOF;
    if (ecrit && ferme) return true;
    dos::unlink(FICHIER_JOURNAL);
    return false;
}

// The journal of the current directory, when there is one that is whole.
bool lit_journal() {
    dos::File* f = dos::fopen(FICHIER_JOURNAL, "rt");
    if (!f) return false;
    bool valide = dos::fgets(lignejournal, sizeof lignejournal, f) &&
                  std::strcmp(lignejournal, MARQUE) == 0 &&
                  dos::fgets(lignejournal, sizeof lignejournal, f);
    if (valide) {
        const std::size_t n = std::strlen(lignejournal);
        valide = n > 1 && lignejournal[n - 1] == '\n';
        if (valide) {
            lignejournal[n - 1] = '\0';
            std::snprintf(journal.nom, sizeof journal.nom, "%s", lignejournal);
        }
    }
    valide = valide && dos::fgets(lignejournal, sizeof lignejournal, f) &&
             std::sscanf(lignejournal, "%ld %ld %d", &journal.avant, &journal.apres,
                         &journal.garde) == 3;
    dos::fclose(f);
    return valide;
}

} // namespace

void RecupereFichier() {
    if (!lit_journal()) return;
    const char* nom = journal.nom;
    const bool ancien = longueur(FICHIER_TEMPORAIRE) == journal.avant;
    const bool nouveau = longueur(FICHIER_NOUVEAU) == journal.apres;
    if (existe(nom)) {
        // The file is in place: either the swap never began, and what lies beside it is an
        // unfinished change, or it was over but for deleting what it no longer needs.
        if (nouveau) {
            if (dos::unlink(FICHIER_NOUVEAU) != 0) return;
        } else if (ancien && !journal.garde) {
            if (dos::unlink(FICHIER_TEMPORAIRE) != 0) return;
        }
    } else if (ancien) {
        // Cut between the two renames. Going back lets the interrupted change run again as a
        // whole.
        if (dos::rename(FICHIER_TEMPORAIRE, nom) != 0) return;
        if (nouveau) dos::unlink(FICHIER_NOUVEAU);
    } else if (nouveau) {
        if (dos::rename(FICHIER_NOUVEAU, nom) != 0) return;
    } else {
        return; // neither content is where the journal says: nothing here is the installer's
    }
    dos::unlink(FICHIER_JOURNAL);
}

int OuvreReecriture(const char* outfile) {
    RecupereFichier();
    std::snprintf(nomfichier, sizeof nomfichier, "%s", outfile);
    echec = false;
    debutdeligne = true;
    remplissage = 0;
    entree = dos::fopen(nomfichier, "rt");
    if (!entree) return -1;
    longueur_avant = dos::filelength(entree);
    sortie = longueur_avant < 0 ? nullptr : dos::fopen(FICHIER_NOUVEAU, "w+t");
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
    const long apres = echec ? -1 : longueur(FICHIER_NOUVEAU);
    if (apres < 0 || !ecrit_journal(apres, garde_null)) {
        dos::unlink(FICHIER_NOUVEAU);
        return -1;
    }
    dos::unlink(FICHIER_TEMPORAIRE);
    if (dos::rename(nomfichier, FICHIER_TEMPORAIRE) != 0) {
        dos::unlink(FICHIER_NOUVEAU);
        dos::unlink(FICHIER_JOURNAL);
        return -1;
    }
    if (dos::rename(FICHIER_NOUVEAU, nomfichier) != 0) {
        // Put the old content back; should that fail too, RecupereFichier does it next time
        // from the journal.
        if (dos::rename(FICHIER_TEMPORAIRE, nomfichier) == 0) {
            dos::unlink(FICHIER_NOUVEAU);
            dos::unlink(FICHIER_JOURNAL);
        }
        return -1;
    }
    if (!garde_null) dos::unlink(FICHIER_TEMPORAIRE);
    dos::unlink(FICHIER_JOURNAL);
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
