#include "setup/control/exits.h"

#include "platform/dos/dos.h"
#include "setup/screen/screen.h"

void termine() {
    AfficheDansCadre("Are you sure you want to CANCEL installation?\n(Y/N)", 4, 4, 7, 1, 40, 21);
    if (AttendReponse(KEY_Y | KEY_N) == KEY_Y) dos::exit(0);
    // Blanks rows 19 to 21, which takes the question away; its bottom edge on row 22 lies
    // over the screen's separator and stays.
    RedrawEcran();
}

void finbrutale() {
    dos::exit(0);
}
