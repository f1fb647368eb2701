// What the PC's screen shows while it boots, as a real PC shows it: the screen cleared while
// the BIOS tests the machine, then DOS starting, a line for each device the drivers of
// CONFIG.SYS installed and each line it skipped. The boot takes virtual time, so the screen
// stands there a moment before the program starts (briefly, in a paced run).
#pragma once
#include "platform/bus/timing.h"

namespace pc {
class Machine;
}
namespace dos {
class System;
}

namespace launcher {

inline constexpr pc::timing::Nanoseconds power_on_self_test = pc::timing::milliseconds(500);
inline constexpr pc::timing::Nanoseconds dos_start = pc::timing::milliseconds(1000);

// After machine.reset(): the self test's blank screen; then, once `system` has booted, its lines.
void power_on(pc::Machine& machine);
void show_boot(pc::Machine& machine, dos::System& system);

} // namespace launcher
