// The static data of each module of setup, zeroed as a fresh load of the program would find
// it. One function per module that keeps statics; setup_load_statics calls them all.
#pragma once

void reset_state_statics();
void reset_screen_statics();
void reset_main_statics();
void reset_eeprom_statics();
void reset_board_set_statics();
void reset_ljexlib_statics();
void reset_reboot_statics();
void reset_sysfiles_statics();
void reset_serial_statics();
