// Framed message boxes, the key wait and the one-line entry field.
#include "platform/conio/conio.h"
#include "platform/dos/dos.h"
#include "setup/control/exits.h"
#include "setup/control/load.h"
#include "setup/screen/screen.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int MAXLIGNES = 20;
constexpr int LONGLIGNE = 100;
// Indices into a row of indexcadre, so the order must match that table.
enum Cadre { HORIZ = 0, VERT = 1, HAUTGAUCHE = 2, BASGAUCHE = 3, HAUTDROITE = 4, BASDROITE = 5 };

SETUP_DATA char ligne[MAXLIGNES][LONGLIGNE];
SETUP_DATA char texte[200]; // Editeur's field image

constexpr int CODE_ENTREE = 13;
constexpr int CODE_ESC = 27;
constexpr int CODE_BACKSPACE = 8;
constexpr int CODE_DEL = 127;
constexpr int SCAN_F3 = 0x3D;
constexpr int SCAN_HAUT = 0x48;
constexpr int SCAN_BAS = 0x50;
constexpr int SCAN_GAUCHE = 0x4B;

} // namespace

// The lines are split and measured first, since the blanked area and the frame depend on the
// widest one. posx and posy give the centre. The colours in force on entry are put back at the
// end, but the cursor is left where the frame ended.
void AfficheDansCadre(const char* string, int coultext, int coulcadre, int coulfond, int format,
                      int posx, int posy) {
    // The callers keep within 20 lines of 98 characters; a longer text is cut rather than
    // allowed to run past the work area.
    int nblignes = 1;
    int k = 0;
    for (const char* p = string; *p; ++p) {
        if (*p != '\n') {
            if (k < LONGLIGNE - 1) ligne[nblignes - 1][k++] = *p;
        } else {
            // k stops at 99, so on a full line the last character gives way: line feed at index
            // 98, terminator at 99.
            if (k == LONGLIGNE - 1) --k; // keep the line feed that ends the line
            ligne[nblignes - 1][k++] = '\n';
            ligne[nblignes - 1][k] = '\0';
            if (nblignes == MAXLIGNES) break;
            ++nblignes;
            k = 0;
        }
    }
    ligne[nblignes - 1][k] = '\0';

    // The halving rounds down, so an even count sits one row higher: at posy 12, one line goes on
    // row 12, two lines on rows 11 and 12. minx and maxx start at posx, which keeps an empty text
    // one column wide.
    const int ligne1 = posy - nblignes / 2;
    int minx = posx, maxx = posx;
    for (int i = 0; i < nblignes; ++i) {
        const int longueur = static_cast<int>(std::strlen(ligne[i])) - (i < nblignes - 1 ? 1 : 0);
        const int debut = posx - longueur / 2;
        if (debut < minx) minx = debut;
        if (debut + longueur - 1 > maxx) maxx = debut + longueur - 1;
    }

    const int oldcolorbk = conio::textbackground(coulfond);
    const int oldcolortext = conio::textcolor(coultext);

    // The window also takes in the bottom frame row, hence nblignes + 1 rows to blank. The full
    // window must return before the text, whose coordinates are those of the whole screen.
    conio::window(minx, ligne1, maxx, ligne1 + nblignes);
    conio::scroll_up(nblignes + 1);
    conio::window(1, 1, 80, 25);

    for (int i = 0; i < nblignes; ++i) {
        const int longueur = static_cast<int>(std::strlen(ligne[i])) - (i < nblignes - 1 ? 1 : 0);
        conio::gotoxy(posx - longueur / 2, ligne1 + i);
        conio::cputs(ligne[i]);
    }

    conio::textcolor(coulcadre);
    const unsigned char* cadre = indexcadre[format ? 1 : 0];
    const int haut = ligne1 - 1, bas = ligne1 + nblignes;
    for (int col = minx - 1; col <= maxx + 1; ++col) {
        conio::gotoxy(col, haut);
        pokecar(cadre[HORIZ]);
        conio::gotoxy(col, bas);
        pokecar(cadre[HORIZ]);
    }
    // Drawn after the horizontals, because the corners replace the ends of those two rows.
    for (int r = haut; r <= bas; ++r) {
        conio::gotoxy(minx - 1, r);
        pokecar(cadre[r == haut ? HAUTGAUCHE : r == bas ? BASGAUCHE : VERT]);
        conio::gotoxy(maxx + 1, r);
        pokecar(cadre[r == haut ? HAUTDROITE : r == bas ? BASDROITE : VERT]);
    }

    conio::textbackground(oldcolorbk);
    conio::textcolor(oldcolortext);
}

std::uint16_t AttendReponse(std::uint16_t possible) {
    for (;;) {
        const int k = dos::getch();
        if (k == CODE_ENTREE && (possible & KEY_ENTER)) return KEY_ENTER;
        if (k == CODE_ESC && (possible & KEY_ESC)) return KEY_ESC;
        if ((k == 'y' || k == 'Y') && (possible & KEY_Y)) return KEY_Y;
        if ((k == 'n' || k == 'N') && (possible & KEY_N)) return KEY_N;
        if ((k == 'p' || k == 'P') && (possible & KEY_P)) return KEY_P;
        // An extended key gives 0 and then a scan code. The second code is read even if the key is
        // refused; otherwise Down's 0x50 would pass for the letter P on the next turn.
        if (k == 0) {
            const int s = dos::getch();
            if (s == SCAN_F3 && (possible & KEY_F3)) return KEY_F3;
            if (s == SCAN_HAUT && (possible & KEY_UP)) return KEY_UP;
            if (s == SCAN_BAS && (possible & KEY_DOWN)) return KEY_DOWN;
        }
        if (possible & KEY_OTHER) return KEY_OTHER;
    }
}

// buflen counts the terminator and must be at least 1. Enter and Esc both end the entry with the
// text kept, and the caller is not told which it was.
void Editeur(char* buffer, int buflen, int posx, int posy, int coultext, int coulfond) {
    int pos = 0;
    buffer[0] = '\0';
    bool fini = false;
    while (!fini) {
        conio::textcolor(coultext);
        conio::textbackground(coulfond);
        std::snprintf(texte, sizeof texte, "%-*s", buflen - 1, buffer);
        conio::gotoxy(posx, posy);
        conio::cputs(texte);
        conio::gotoxy(posx, posy);
        conio::cputs(buffer);

        const int k = dos::getch();
        if (k >= 32 && k != CODE_DEL) buffer[pos++] = static_cast<char>(k);
        if (k == CODE_BACKSPACE || k == CODE_DEL) --pos;
        if (k == CODE_ENTREE || k == CODE_ESC) fini = true;
        if (k == 0) {
            const int s = dos::getch();
            if (s == SCAN_GAUCHE) --pos;
            if (s == SCAN_F3) termine();
        }
        // A character too many is stored, then overwritten by the terminator: with buflen 30, pos
        // goes from 29 to 30 and back to 29. Deleting in an empty field gives -1, which becomes 0.
        if (pos >= buflen) pos = buflen - 1;
        if (pos <= 0) pos = 0;
        buffer[pos] = '\0';
    }
}

void AfficheAvis(const char* texte_avis) {
    AfficheDansCadre(texte_avis, 4, 4, 7, 1, 40, 12);
    if (AttendReponse(KEY_ENTER | KEY_F3) != KEY_ENTER) finbrutale();
    EffaceEcran();
}
