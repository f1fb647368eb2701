// A jump to the processor's reset entry (FFFF:0000) restarts the virtual PC. The program that
// made it ends there; the exception unwinds it to the process boundary, which boots again.
#pragma once

namespace pc {

struct MachineRestart {
    bool warm; // the BIOS data area word 0040:0072 held 0x1234: skip the memory test
};

} // namespace pc
