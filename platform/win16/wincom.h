// WIN.COM, the DOS program that starts Windows: over the current machine and DOS it starts
// Windows (its shell, Program Manager, when the machine has it), runs the program named on its
// command line as a Windows task and returns to DOS when that program ends or Windows is exited.
#pragma once
#include "platform/win16/api/types.h"

namespace win16 {

class System;

// The program registered as "win" (the launcher's programs table).
int win_main(int argc, char** argv);

// The shell WIN.COM starts with Windows: its main window, 0 when it could not start.
using ShellStart = HWND (*)(System& system);
// Registered once at start-up, with the programs; without one Windows has no shell.
void register_shell(ShellStart start);

} // namespace win16
