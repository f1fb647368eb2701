// SMARTDRV, the disk cache, as the built-in program "smartdrv" that C:\DOS\SMARTDRV.EXE's stub
// names. DOS writes here go to the disks at once, so there is never anything to flush; what
// the program does is say, on standard output, that it was asked to.
#pragma once
#include <string_view>

namespace dos {

// What "SMARTDRV /C" prints: the trace of a flush that a report or a test can look for.
inline constexpr std::string_view smartdrv_flushed = "SMARTDRV: cache flushed\n";

int smartdrv_main(int argc, char** argv);
// Registers it as program "smartdrv"; call once before running programs.
void register_smartdrv();

} // namespace dos
