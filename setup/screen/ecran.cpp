// The installation screen: frame, title, status line, activity indicator and debug panel.
#include "platform/conio/conio.h"
#include "setup/control/load.h"
#include "setup/control/state.h"
#include "setup/screen/screen.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

const unsigned char indexcadre[2][8] = {
    {0xC4, 0xB3, 0xDA, 0xC0, 0xBF, 0xD9, 0xC3, 0xB4},
    {0xCD, 0xBA, 0xC9, 0xC8, 0xBB, 0xBC, 0xCC, 0xB9},
};

namespace {

enum Couleur {
    NOIR = 0,
    BLEU = 1,
    ROUGE = 4,
    GRISCLAIR = 7,
    ROUGECLAIR = 12,
    JAUNE = 14,
    BLANC = 15
};
enum Cadre {
    HORIZ = 0,
    VERT = 1,
    HAUTGAUCHE = 2,
    BASGAUCHE = 3,
    HAUTDROITE = 4,
    BASDROITE = 5,
    SEPGAUCHE = 6,
    SEPDROITE = 7
};
constexpr int STYLE_ECRAN = 1;

SETUP_DATA char status[250];
// Index of the next phase to show. It stands at 4 after the last one, and RotateCursor wraps it on
// the following call.
SETUP_DATA std::int16_t position;
SETUP_DATA char titre[100];
// The debug panel's texts, and one serial port entry.
SETUP_DATA char ligne_debug[100];
SETUP_DATA char szResult[100];

// The end pieces replace cells of the side frame, so the sides must be drawn first.
void separateur(int row) {
    for (int col = 1; col <= 80; ++col) {
        conio::gotoxy(col, row);
        pokecar(indexcadre[STYLE_ECRAN][col == 1 ? SEPGAUCHE : col == 80 ? SEPDROITE : HORIZ]);
    }
}

// Leaves its text in ligne_debug, empty if the card was not looked for, so it must be shown before
// the next text is built. The result is printed with two zeros after it: 0xC8 gives C800, 0x0E
// gives a blank and E00.
void texte_carte(const char* nom, std::int16_t resultat) {
    ligne_debug[0] = '\0';
    if (resultat == DETECT_NOT_LOOKED) return;
    if (resultat == DETECT_NOT_FOUND)
        std::snprintf(ligne_debug, sizeof ligne_debug, "%s VIC = not found", nom);
    else // printed as the 16-bit word it is
        std::snprintf(ligne_debug, sizeof ligne_debug, "%s VIC = %2X00", nom,
                      static_cast<unsigned>(static_cast<std::uint16_t>(resultat)));
}

void texte_tonality() {
    ligne_debug[0] = '\0';
    // The three special results are compared first, because as small negative numbers they also
    // have bit 0x4000 set. Otherwise the low four bits are the interrupt and bits 8-9 and 10-11
    // the DMA channels: 0x0D05 reads int5 DMA 1,3.
    const std::int16_t t = debug_tonality;
    if (t == DETECT_NOT_LOOKED) return;
    if (t == DETECT_NOT_FOUND)
        std::snprintf(ligne_debug, sizeof ligne_debug, "KN-TONALITY = not found");
    else if (t == DETECT_NOT_CONFIGURED)
        std::snprintf(ligne_debug, sizeof ligne_debug, "KN-TONALITY = not configured");
    else if (t & 0x4000)
        std::snprintf(ligne_debug, sizeof ligne_debug, "KN-TONALITY = int%d, no wave", t & 0x0F);
    else
        std::snprintf(ligne_debug, sizeof ligne_debug, "KN-TONALITY = int%d DMA %d,%d", t & 0x0F,
                      (t >> 8) & 0x03, (t >> 10) & 0x03);
}

// An entry holds the port in its low word and the interrupt in its high word, so 0x000502A0 in
// ComList[3] reads Com3:2A0,5. A zero entry is skipped.
void texte_ports(int premier, int dernier) {
    ligne_debug[0] = '\0';
    for (int n = premier; n <= dernier; ++n) {
        if (ComList[n] == 0) continue;
        std::snprintf(szResult, sizeof szResult, "Com%d:%X,%d ", n,
                      static_cast<unsigned>(ComList[n] & 0xFFFF),
                      static_cast<int>(static_cast<std::int16_t>(ComList[n] >> 16)));
        std::strncat(ligne_debug, szResult, sizeof ligne_debug - std::strlen(ligne_debug) - 1);
    }
}

} // namespace

void pokecar(int car) {
    conio::putch(car & 0xFF);
}

void Affiche(const char* string, int coultext, int coulfond, int posx, int posy) {
    conio::textcolor(coultext);
    conio::textbackground(coulfond);
    conio::cputs_at(posx, posy, string);
}

void EffaceEcran() {
    conio::set_rows(25);
    conio::textbackground(BLEU);
    conio::scroll_up(25);
    // Scrolling one more line with a black background leaves row 25 black and rows 1 to 24 blue.
    conio::textbackground(NOIR);
    conio::scroll_up(1);
    conio::textbackground(BLEU);
    conio::textcolor(JAUNE);
    for (int col = 1; col <= 80; ++col) {
        conio::gotoxy(col, 1);
        pokecar(indexcadre[STYLE_ECRAN][HORIZ]);
        conio::gotoxy(col, 24);
        pokecar(indexcadre[STYLE_ECRAN][HORIZ]);
    }
    // Comes after the horizontals so that the corners replace their ends.
    for (int row = 1; row <= 24; ++row) {
        conio::gotoxy(1, row);
        pokecar(indexcadre[STYLE_ECRAN][row == 1 ? HAUTGAUCHE : row == 24 ? BASGAUCHE : VERT]);
        conio::gotoxy(80, row);
        pokecar(indexcadre[STYLE_ECRAN][row == 1 ? HAUTDROITE : row == 24 ? BASDROITE : VERT]);
    }
    separateur(3);
    separateur(22);
    if (DEBUGMODE == 1) {
        separateur(18);
        RedrawEcran();
    }
    std::strcpy(titre, "KINETA Homespun Composer installation");
    conio::textcolor(ROUGECLAIR);
    conio::gotoxy(40 - static_cast<int>(std::strlen(titre)) / 2, 2);
    conio::cputs(titre);
}

// Option 1 stores a new text; another value shows the stored one again, as is needed after
// EffaceEcran has blanked the row. The 75 columns include column 75, so this also wipes the
// activity indicator.
void UpdateStatus(const char* texte, int option) {
    if (option == 1) {
        // Padded with blanks and cut to exactly 75, so an empty text also blanks column 77.
        std::snprintf(status, sizeof status, "%-75.75s", texte);
    }
    Affiche(status, ROUGECLAIR, BLEU, 3, 23);
}

void RotateCursor(int option) {
    static const char phases[] = "|/-\\";
    if (position > 3 || position < 0) position = 0;
    char car[2] = {' ', '\0'};
    // Only option 1 moves to the next phase; a blank leaves position as it is.
    if (option == 1) car[0] = phases[position++];
    Affiche(car, ROUGECLAIR, BLEU, 75, 23);
}

void UpdateEcran() {
    if (DEBUGMODE == 1) RedrawEcran();
}

void RedrawEcran() {
    conio::textbackground(BLEU);
    conio::textcolor(JAUNE);
    conio::set_rows(25);
    conio::textbackground(BLEU);
    // The window stops short of the side frame, so the scroll blanks the panel's inside only. This
    // happens outside debug mode too; the return comes after it.
    conio::window(2, 19, 79, 21);
    conio::scroll_up(3);
    conio::window(1, 1, 80, 25);
    if (DEBUGMODE != 1) return;

    std::strcpy(ligne_debug, "Vendax KINETA card set = ");
    if (BoardSetType & BST_NTSC) std::strcat(ligne_debug, "NTSC ");
    if (BoardSetType & BST_PAL) std::strcat(ligne_debug, "PAL ");
    if (BoardSetType & BST_CCIR) std::strcat(ligne_debug, "CCIR ");
    if (BoardSetType & BST_SQP) std::strcat(ligne_debug, "SQP ");
    Affiche(ligne_debug, BLANC, BLEU, 4, 19);
    texte_carte("KN-SEGUE-FADE", debug_switcher);
    Affiche(ligne_debug, BLANC, BLEU, 50, 19);
    texte_carte("KN-TABLO-32", debug_tablo32);
    Affiche(ligne_debug, BLANC, BLEU, 50, 20);
    texte_tonality();
    Affiche(ligne_debug, BLANC, BLEU, 50, 21);
    // Written after the column 50 texts, so a list of more than 46 characters covers the start of
    // the one on row 20.
    texte_ports(3, 6);
    Affiche(ligne_debug, BLANC, BLEU, 4, 20);
    texte_ports(7, 9);
    Affiche(ligne_debug, BLANC, BLEU, 4, 21);
}
