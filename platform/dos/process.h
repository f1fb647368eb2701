// How a DOS program ends, seen from the process boundary. A program is native code; its end is
// an exception that unwinds it (and everything it called) back to the caller that started it.
// A restart of the PC is pc::MachineRestart (platform/bus/restart.h).
#pragma once
#include <string>
#include <vector>

namespace dos {

// A program's entry, as DOS calls main: argv[0] is the program's full DOS path.
using ProgramEntry = int (*)(int argc, char** argv);

// exit(status), or a return from main.
struct ProgramExit {
    int status;
};

// The program replaced itself (exec): what DOS starts in its place.
struct ProgramReplaced {
    std::string path;              // full DOS path of the new program, 'C:\WINDOWS\WIN.COM'
    std::vector<std::string> args; // its argv, argv[0] as the caller gave it
    std::string cwd;               // current drive and directory at the exec, 'C:\WINDOWS'
};

// The program waited for a key and the key script has none left.
struct KeysExhausted {
    std::string waiting = "at the DOS keyboard"; // where, as a phrase
};

} // namespace dos
