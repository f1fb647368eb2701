// WIN.COM, the DOS program that starts Windows: over the current machine and DOS it starts
// Windows (Program Manager when the machine has it), runs the program named on its command line
// as a Windows task and returns to DOS when that program ends or Windows is exited.
#pragma once

namespace win16 {

int win_main(int argc, char** argv);

// Registers WIN.COM ("win") and the Windows-side setup program ("vdxsetup") with DOS.
void register_programs();

} // namespace win16
