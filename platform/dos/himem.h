// HIMEM.SYS, the extended-memory manager that CONFIG.SYS loads first on a PC of this time, as
// the built-in driver "himem". It offers its device "XMSXXXX0" as the real one does (programs
// find the manager through INT 2Fh, which nothing here uses) and takes no control data.
#pragma once

namespace dos {

// Registers it as driver "himem"; call once before booting.
void register_himem();

} // namespace dos
