// The switcher card's installable driver (SWITCHER.DRV, alias "switcher" in [mci]): present or
// not, and what it answers to the query-configure message, as the machine file says. With the
// answer 1 it has a configuration dialog of its own, which keeps the chosen video input in its
// section of SYSTEM.INI.
#pragma once

namespace switcherdrv {

// Registers it as a built-in installable driver of Windows (win16::register_builtin_driver).
void register_driver();

} // namespace switcherdrv
