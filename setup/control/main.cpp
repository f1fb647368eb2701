// The program entry of setup: start-up and the command line, then the detection phase and the
// configuration phase.
#include "setup/control/main.h"

#include "setup/control/board_set_prompt.h"
#include "setup/control/load.h"
#include "setup/control/options.h"
#include "setup/control/phases.h"
#include "setup/control/state.h"
#include "setup/screen/screen.h"

#include <cstring>

SETUP_DATA char texte[500];
SETUP_DATA char start_path[200];
SETUP_DATA char newjexdrvparams[50];

int setup_main(int argc, char** argv) {
    setup_load_statics();
    SetStartValues();
    ReadOptions(argc, argv);

    DetectionPhase();
    ConfigurationPhase(argc, argv);
    // The phase comes back only when Windows could not be started: the failure box stays on
    // the screen, and the status tells a batch file that the installation did not go on.
    return 1;
}
