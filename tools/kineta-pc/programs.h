// The built-in programs and drivers that the stub files on the virtual disks name.
#pragma once

namespace launcher {

// Registers them all with DOS (dos::register_program, dos::register_driver). Each area adds
// its own line in programs.cpp.
void register_builtins();

} // namespace launcher
