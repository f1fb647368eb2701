// The static data of each module of setup, zeroed as a fresh load of the program would find
// it. One function per module that keeps statics; setup_load_statics calls them all.
#pragma once

void reset_state_statics();
