// setup's static data, kept as a DOS program keeps it in its data segment: every
// namespace-scope variable of setup is defined with SETUP_DATA, which places it in one section
// of its own, and each start of the program zeroes that section, as a fresh load of SETUP.EXE
// would find it. A build check (setup_data_check) fails on a variable defined without it.
#pragma once

#define SETUP_DATA [[gnu::section("kineta_setup_data")]]

// Zeroes the whole of setup's static data. The program's start does it, once per start.
void setup_load_statics();
