// The restart of the PC after the driver line was written: the disk cache flushed, the
// notice that the driver is installed, a key, then the processor's reset entry.
#pragma once

// style 1: the driver is now configured; 2: the current version is now installed; 3: the
// driver is now installed. startname: the program's path as DOS handed it over. Every file
// must be closed before: nothing runs after the restart.
[[noreturn]] void reboot(const char* startname, int style);
