// The statics of the system file module live in several files; reset_sysfiles_statics
// (setup/control/load.h) clears them all.
#pragma once

void reset_reecriture_statics();
void reset_editeurs_statics();
void reset_configsys_statics();
void reset_systemini_statics();
void reset_khcins_statics();
