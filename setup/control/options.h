// Start-up: the installation state's start values and the command line.
#pragma once

// The start values of the installation state that main sets before reading the options.
void SetStartValues();
// Looks at each argument from the first for the option words, in the order "?", "debug",
// "donotdetect", "knrsexclude". "?" prints the help text and ends the program (status 0).
void ReadOptions(int argc, char** argv);
// The help text, on standard output.
void PrintHelp();
