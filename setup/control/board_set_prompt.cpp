/*
 * Draws a three-line menu over a framed text and moves a marker with the arrow keys until Enter.
 * The current BoardSetType picks the starting line, and the chosen line's bits are written back to
 * it.
 */
#include "setup/control/board_set_prompt.h"

#include "setup/control/exits.h"
#include "setup/control/main.h"
#include "setup/control/state.h"
#include "setup/screen/screen.h"

#include <cstdint>
#include <cstring>

namespace {

// Both texts of a line have the same length, so drawing one fully covers the other.
struct Choix {
    const char* surligne;
    const char* simple;
    std::uint16_t bits;
};
const Choix choixtypes[3] = {
    {">> NTSC Square Pixels  ( 640 x 480 )", "   NTSC Square Pixels  ( 640 x 480 )",
     BST_NTSC | BST_SQP},
    {">> NTSC CCIR           ( 720 x 480 )", "   NTSC CCIR           ( 720 x 480 )",
     BST_NTSC | BST_CCIR},
    {">> PAL CCIR            ( 720 x 576 )", "   PAL CCIR            ( 720 x 576 )",
     BST_PAL | BST_CCIR},
};

} // namespace

void AskBoardSetType() {
    // The later test wins: NTSC with CCIR gives 2 even if the PAL bit is set, and no known bits
    // leave 1.
    int choix = 1;
    if (BoardSetType & BST_PAL) choix = 3;
    if ((BoardSetType & BST_NTSC) && (BoardSetType & BST_CCIR)) choix = 2;

    UpdateStatus("                                                ", 1);

    std::strcpy(texte, " What type of Vendax KINETA cards are installed   \n");
    std::strcat(texte, " in your system?                                  \n");
    for (int i = 0; i < 5; ++i)
        std::strcat(texte, "\n");
    std::strcat(texte, "--------------------------------------------------\n");
    std::strcat(texte, "F3=Exit    Enter=Continue    arrows=select        ");
    AfficheDansCadre(texte, 4, 4, 7, 0, 40, 11);

    for (;;) {
        for (int c = 1; c <= 3; ++c) {
            if (c == choix)
                Affiche(choixtypes[c - 1].surligne, 15, 7, 21, 9 + c);
            else
                Affiche(choixtypes[c - 1].simple, 4, 7, 21, 9 + c);
        }
        const std::uint16_t touche = AttendReponse(KEY_ENTER | KEY_F3 | KEY_UP | KEY_DOWN);
        if (touche == KEY_ENTER) break;
        // If termine returns, the loop goes on with the same choice.
        if (touche == KEY_F3) termine();
        if (touche == KEY_UP && choix > 1) --choix;
        if (touche == KEY_DOWN && choix < 3) ++choix;
    }

    BoardSetType = static_cast<std::uint16_t>((BoardSetType & (BST_AUDIO_NOWAVE | BST_AUDIO_WAVE)) |
                                              choixtypes[choix - 1].bits);
    EffaceEcran();
}
