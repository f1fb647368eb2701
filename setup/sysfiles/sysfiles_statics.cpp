// One reset for the statics of every file of the system file module.
#include "setup/sysfiles/sysfiles_statics.h"
#include "setup/control/load.h"

void reset_sysfiles_statics() {
    reset_reecriture_statics();
    reset_editeurs_statics();
    reset_configsys_statics();
    reset_systemini_statics();
    reset_khcins_statics();
}
