/*
 * Checks SMARTDRV's command line and answers with text and a status, without touching any disk. A
 * run reaches smartdrv_main through the name that register_smartdrv ties to it.
 */
#include "platform/dos/smartdrv.h"

#include "platform/dos/dos.h"
#include "platform/dos/system.h"

#include <cctype>
#include <cstring>

namespace dos {

namespace {

bool is_option(const char* arg, char letter) {
    // "/c" and "-C" match, "/CX" does not. A lone "/" fails at its terminator, before arg[2] is
    // read.
    return (arg[0] == '/' || arg[0] == '-') &&
           std::toupper(static_cast<unsigned char>(arg[1])) == letter && arg[2] == '\0';
}

} // namespace

int smartdrv_main(int argc, char** argv) {
    bool flush = false;
    for (int i = 1; i < argc; ++i) {
        if (is_option(argv[i], 'C')) {
            flush = true;
        } else {
            puts_stdout("SMARTDRV: unknown option ");
            puts_stdout(argv[i]);
            puts_stdout("\nUsage: SMARTDRV [/C]\n");
            return 1;
        }
    }
    if (flush)
        puts_stdout(smartdrv_flushed);
    else
        puts_stdout("SMARTDRV: disk cache installed, nothing to write\n");
    return 0;
}

void register_smartdrv() {
    register_program("smartdrv", smartdrv_main);
}

} // namespace dos
