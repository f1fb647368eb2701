/*
 * Clears each listed module's statics through its own reset function, so that a repeated start
 * begins from zeros.
 */
#include "setup/control/load.h"
#include "setup/control/state.h"

void setup_load_statics() {
    reset_state_statics();
    reset_screen_statics();
    reset_main_statics();
    reset_eeprom_statics();
    reset_board_set_statics();
    reset_ljexlib_statics();
    reset_reboot_statics();
    reset_sysfiles_statics();
    reset_serial_statics();
}
