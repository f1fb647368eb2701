// The detection phase: the three cards, the upper-memory survey and the board-set type, with a
// notice for every card that is missing or not configured and for an unfavourable layout.
#include "setup/control/board_set_prompt.h"
#include "setup/control/main.h"
#include "setup/control/phases.h"
#include "setup/control/state.h"
#include "setup/hardware/board_set.h"
#include "setup/hardware/cards.h"
#include "setup/hardware/sniffer.h"
#include "setup/hardware/tonality.h"
#include "setup/screen/screen.h"

#include <cstring>
#include <initializer_list>

namespace {

const std::initializer_list<const char*> AVIS_SWITCHER = {
    "The KN-SEGUE-FADE card has not been detected!\n",
    "\n",
    " Maybe the card is not correctly inserted in the       \n",
    " slot, or maybe there is a memory adrressing conflict. \n",
    "\n",
    " You should correct this problem before continuing     \n",
    " the installation.                                     \n",
    "-------------------------------------------------------\n",
    " F3=Exit    Enter=Continue                             ",
};

const std::initializer_list<const char*> AVIS_TABLO32 = {
    "The KN-TABLO32 card has not been detected!\n",
    "\n",
    " Maybe the card is not correctly inserted in the       \n",
    " slot, or maybe there is a memory addressing conflict. \n",
    "\n",
    " You should correct this problem before continuing     \n",
    " the installation.                                     \n",
    "-------------------------------------------------------\n",
    " F3=Exit    Enter=Continue                             ",
};

const std::initializer_list<const char*> AVIS_TONALITY = {
    "The KN-TONALITY card has not been detected!\n",
    "\n",
    " Maybe the card is not correctly inserted in the slot. \n",
    "\n",
    " You should correct this problem before continuing     \n",
    " the installation.                                     \n",
    "-------------------------------------------------------\n",
    " F3=Exit    Enter=Continue                             ",
};

const std::initializer_list<const char*> AVIS_TONALITY_CONFIG = {
    "The KN-TONALITY card is not configured!\n",
    "\n",
    " You MUST run the EISA configuration for the     \n",
    " KN-TONALITY before continuing the installation. \n",
    "-------------------------------------------------\n",
    " F3=Exit    Enter=Continue                        ",
};

const std::initializer_list<const char*> AVIS_FRAME_VIC = {
    "! WARNING !\n",
    "\n",
    " The KN-TABLO32 frame buffer cannot be set to \n",
    " default location D000 with size set to 64k.  \n",
    "\n",
    " Moving your KN-TABLO32 VIC in the Cx00 range \n",
    " would improve system performances.\n",
    "----------------------------------------------\n",
    " F3=Exit    Enter=Continue                    ",
};

const std::initializer_list<const char*> AVIS_FRAME_SCSI = {
    "! WARNING !\n",
    "\n",
    " The KN-TABLO32 frame buffer cannot be set to  \n",
    " default location D000 with size set to 64k.   \n",
    "\n",
    " Moving your SCSI(?) adapter in the Cx00 range \n",
    " would improve system performances.\n",
    "-----------------------------------------------\n",
    " F3=Exit    Enter=Continue                     ",
};

const std::initializer_list<const char*> AVIS_EMS = {
    "! ERROR !\n",
    "\n",
    "The EMS Page Frame is not available\n",
    "\n",
    " You should remove any adapters (or shadowing) \n",
    " using the E000 segment.                       \n",
    "-----------------------------------------------\n",
    " F3=Exit    Enter=Continue                     ",
};

// Builds the notice in main's buffer, line after line, and shows it.
void Avis(std::initializer_list<const char*> lignes) {
    // The rows of one notice, with the terminating zero, must fit the 500 bytes of texte, since
    // strcat does not look at the size. Emptying the buffer first drops the notice shown before.
    texte[0] = '\0';
    for (const char* ligne : lignes)
        std::strcat(texte, ligne);
    AfficheAvis(texte);
}

} // namespace

void DetectionPhase() {
    EffaceEcran();
    UpdateStatus("Searching for your Vendax KINETA cards...", 1);

    // One variable serves the three detections in turn, so each result has to be judged before the
    // next call overwrites it. A missing card does not stop the phase: Enter at its notice goes on
    // to the next card, F3 ends the program with status 0.
    std::int16_t r = DetectSwitcher();
    UpdateEcran();
    if (r == DETECT_NOT_FOUND) Avis(AVIS_SWITCHER);

    r = DetectTablo32();
    UpdateEcran();
    if (r == DETECT_NOT_FOUND) Avis(AVIS_TABLO32);

    r = DetectTonality();
    UpdateEcran();
    if (r == DETECT_NOT_FOUND) Avis(AVIS_TONALITY);
    if (r == DETECT_NOT_CONFIGURED) Avis(AVIS_TONALITY_CONFIG);

    // sniffer reports through these five values; clearing them keeps earlier figures out of the
    // tests below.
    cvm_vic = 0;
    swi_vic = 0;
    cvm_frm = 0;
    frm_size = 0;
    ems_page_error = 0;
    sniffer();

    // A 64 KB frame buffer needs no notice. With the graphics card at D000 and only 32 KB left,
    // the notice asks for that card to be moved; with cvm_vic at C800 the card is already in the
    // Cx00 range, so the SCSI text is shown.
    if (frm_size != 64) Avis(cvm_vic >= 0xD000 ? AVIS_FRAME_VIC : AVIS_FRAME_SCSI);
    if (ems_page_error != 0) Avis(AVIS_EMS);

    if (AUTODETECT == 1) {
        // Zero means that no valid record was read, for want of a switcher card or because the
        // record failed its checks. BoardSetType still holds what could be worked out, which gives
        // the prompt its preselection, and the answer is then stored for the next start.
        if (DetermineBoardSetType() == 0) {
            AskBoardSetType();
            WriteBoardSetTypeToEEPROM();
        }
    } else {
        // The stored record is not read on this path, but the answer still replaces it.
        AskBoardSetType();
        WriteBoardSetTypeToEEPROM();
        // DetermineBoardSetType, which otherwise adds the audio bits, has not run here. An NTSC
        // CCIR answer of 0x05 becomes 0x15 when bit 0x4000 is set and 0x25 when it is clear. The
        // record stores only the picture format, so adding the bits after the write loses nothing.
        if (debug_tonality != DETECT_NOT_FOUND && debug_tonality != DETECT_NOT_CONFIGURED)
            BoardSetType |= (debug_tonality & 0x4000) ? BST_AUDIO_NOWAVE : BST_AUDIO_WAVE;
    }

    UpdateEcran();
}
