// CHERCHEKINETA: where did a previous installation put the board set's programs? Program
// Manager's own records tell: the group files listed in PROGMAN.INI and the command line of
// every item in them. Every read of a group file stays inside the buffers, whatever the file
// holds: a field that points past the end reads as zeros.
#include "platform/win16/api/crt.h"
#include "setupaux/setupaux.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int NPROGRAMMES = 4;
constexpr int KINETAHC = 3; // index in the program table
constexpr int MAXSLOTS = 100;

struct Programme {
    const char* fichier;
    WORD idtaille;
};

// The order in which each item's command line is examined.
const Programme programmes[NPROGRAMMES] = {
    {"SNDLEVEL.EXE", ID_SIZE_SNDLEVEL},
    {"VIEWFLIP.EXE", ID_SIZE_VIEWFLIP},
    {"DECKCONF.EXE", ID_SIZE_DECKCONF},
    {"KINETAHC.EXE", ID_SIZE_KINETAHC},
};

char repertoires[NPROGRAMMES][95];
char fichiergroupe[90];
char nomgroupe[91];
char ligne[96]; // command line as read (95 bytes and a terminator)
char copie[96]; // working copy, cut at the directory
unsigned char item[40];
WORD slots[MAXSLOTS];

// Reads `taille` bytes at `position`; what lies past the end of the file reads as zeros.
void LitBloc(crt::FILE* f, long position, void* tampon, std::size_t taille) {
    std::memset(tampon, 0, taille);
    if (crt::fseek(f, position, crt::seek_set) == 0) crt::fread(tampon, 1, taille, f);
}

WORD LitMot(crt::FILE* f, long position) {
    unsigned char mot[2];
    LitBloc(f, position, mot, sizeof mot);
    return static_cast<WORD>(mot[0] | mot[1] << 8);
}

void Copie(char* vers, std::size_t taille, const char* de) {
    std::snprintf(vers, taille, "%s", de);
}

// Examines one program of the current item at position p; true when the search ends.
bool ExamineProgramme(int k, int p, const LONG* tailles, const bool* connues, bool groupepropre) {
    if (p == -1) return false;
    if (p > 2) --p;
    copie[p] = '\0';
    crt::FILE* f = crt::fopen(ligne, "rb");
    if (f == nullptr) return false;
    crt::fclose(f);
    const int h = crt::open(ligne, crt::o_rdonly | crt::o_binary);
    const long longueur = h >= 0 ? crt::filelength(h) : -1L;
    const bool taillejuste = connues[k] && longueur == tailles[k];
    if (taillejuste) Copie(repertoires[k], sizeof repertoires[k], copie);
    if (h >= 0) crt::close(h);
    if (lstrcmpi(repertoires[k], "NUL") == 0) Copie(repertoires[k], sizeof repertoires[k], copie);
    return k == KINETAHC && taillejuste && groupepropre;
}

} // namespace

LONG CHERCHEKINETA(HWND hwnd, LPVOID strings, LPVOID numbers) {
    (void)hwnd;
    ShowWaitCursor(0);
    LONG tailles[NPROGRAMMES] = {};
    bool connues[NPROGRAMMES] = {};
    for (int k = 0; k < NPROGRAMMES; ++k)
        connues[k] = GetNumber(numbers, programmes[k].idtaille, &tailles[k]);
    for (auto& r : repertoires)
        Copie(r, sizeof r, "NUL");
    SetString(strings, ID_PREVIOUSDIR, "NUL");

    bool fin = false;
    for (int n = 1; n <= 49 && !fin; ++n) {
        char cle[16];
        std::snprintf(cle, sizeof cle, "group%d", n);
        GetPrivateProfileString("Groups", cle, "NUL*", fichiergroupe, sizeof fichiergroupe,
                                "PROGMAN.INI");
        crt::FILE* f = crt::fopen(fichiergroupe, "rb");
        if (f == nullptr) continue;
        LitBloc(f, LitMot(f, 22), nomgroupe, 90);
        nomgroupe[90] = '\0';
        const bool groupepropre = lstrcmpi(nomgroupe, "Vendax Kineta") == 0;
        WORD nslots = LitMot(f, 32);
        if (nslots > MAXSLOTS) nslots = MAXSLOTS;
        LitBloc(f, 34, slots, static_cast<std::size_t>(nslots) * 2);
        for (int s = 0; s < nslots && !fin; ++s) {
            const unsigned char* octets = reinterpret_cast<const unsigned char*>(&slots[s]);
            const WORD position = static_cast<WORD>(octets[0] | octets[1] << 8);
            if (position == 0) continue;
            LitBloc(f, position, item, sizeof item);
            LitBloc(f, static_cast<WORD>(item[20] | item[21] << 8), ligne, 95);
            ligne[95] = '\0';
            Copie(copie, sizeof copie, ligne);
            int positions[NPROGRAMMES];
            for (int k = 0; k < NPROGRAMMES; ++k)
                positions[k] = PosChaine(copie, programmes[k].fichier);
            for (int k = 0; k < NPROGRAMMES && !fin; ++k)
                fin = ExamineProgramme(k, positions[k], tailles, connues, groupepropre);
        }
        crt::fclose(f);
    }

    // The first directory found, in this order, goes into every result entry.
    const int ordre[NPROGRAMMES] = {KINETAHC, 2, 0, 1};
    const unsigned count = TableCount(strings);
    for (unsigned i = 0; i < count; ++i) {
        if (StringId(strings, i) != ID_PREVIOUSDIR) continue;
        char* texte = StringText(strings, i);
        for (int k : ordre)
            if (lstrcmpi(texte, "NUL") == 0) Copie(texte, STRING_TEXT, repertoires[k]);
    }
    ShowWaitCursor(1);
    return 0;
}
