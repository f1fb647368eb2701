/*
 * Gives the installation state its start values and then lets the command line change them.
 * SetStartValues has to run before ReadOptions, since it resets the same flags and exclusion
 * entries that the options set. ReadOptions searches each argument for substrings, so one argument
 * may carry several options, and a question mark ends the program through PrintHelp.
 */
#include "setup/control/options.h"

#include "platform/dos/dos.h"
#include "setup/control/state.h"
#include "setup/sysfiles/poschaine.h"

#include <cstdint>

namespace {

const char* const aide[] = {
    "\n\nVendax KINETA Homespun composer Installation.\n",
    "\n/debug        : The installation program will display information about",
    "\n                detected KINETA cards.\n",
    "\n/donotdetect  : To skip the detection of KINETA boardset type.",
    "\n                The user will be asked to select the boardset type.",
    "\n                note: the configuration of KN-TONALITY is always detected.\n",
    "\n/knrsexcludeX : X is the list of addresses the installation program should not",
    "\n                test for the presence of any KN-RS-422/232 ports",
    "\n                ex: /knrsexclude2D to disable tests of 0x02D0 and 0x02D8",
    "\n                    /knrsexclude2B2C2D to disable tests of 0x02B0 to 0x02D8",
    "\n                Order of tests: 2A? 2B? 1A? 1B? 28? 29? 2C? 2D? 34? 35?.",
    "\n                Detected ports will be assigned to COM3, COM4, COM5...",
    "\n\n\n",
};

// Each code excludes its address and the one 8 above it.
struct Exclusion {
    const char* code;
    // Used directly as an index into SerialExclude.
    std::uint16_t adresse;
};
const Exclusion exclusions[] = {
    {"28", 0x280}, {"29", 0x290}, {"2A", 0x2A0}, {"2B", 0x2B0}, {"2C", 0x2C0},
    {"2D", 0x2D0}, {"34", 0x340}, {"35", 0x350}, {"1A", 0x1A0}, {"1B", 0x1B0},
};

} // namespace

void SetStartValues() {
    debug_tonality = debug_switcher = debug_tablo32 = DETECT_NOT_LOOKED;
    // ComList has 14 entries; entry 0 is left as it is.
    for (int i = 1; i <= 13; ++i)
        ComList[i] = 0;
    DEBUGMODE = 0;
    AUTODETECT = 1;
    // The step of 8 reaches both addresses of every code in the table, for example 0x2D0 and
    // 0x2D8.
    for (int adresse = 0x100; adresse <= 0x3F8; adresse += 8)
        SerialExclude[adresse] = 0;
}

void PrintHelp() {
    for (const char* s : aide)
        dos::printf("%s", s);
}

void ReadOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // Tested before the other words, so "/debug/?" prints the help without setting DEBUGMODE.
        // Options in earlier arguments have already been applied by then.
        if (PosChaine(argument, "?") != -1) {
            PrintHelp();
            dos::exit(0);
        }
        if (PosChaine(argument, "debug") != -1) DEBUGMODE = 1;
        if (PosChaine(argument, "donotdetect") != -1) AUTODETECT = 0;
        if (PosChaine(argument, "knrsexclude") != -1) {
            for (const Exclusion& e : exclusions) {
                // The code may stand anywhere in the argument: "/knrsexclude2A9" still matches
                // "2A" and sets 0x2A0 and 0x2A8.
                if (PosChaine(argument, e.code) == -1) continue;
                SerialExclude[e.adresse] = 1;
                SerialExclude[e.adresse + 8] = 1;
            }
        }
    }
}
