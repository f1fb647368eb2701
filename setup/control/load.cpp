#include "setup/control/load.h"
#include "setup/control/state.h"

void setup_load_statics() {
    reset_state_statics();
}
