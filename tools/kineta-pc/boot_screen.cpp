/*
 * Plays the boot on the virtual PC: power_on lets the self test's time pass, then show_boot prints
 * the start-up lines and lets DOS's start time pass.
 */
#include "tools/kineta-pc/boot_screen.h"

#include "platform/bus/machine.h"
#include "platform/conio/conio.h"
#include "platform/dos/state.h"
#include "platform/dos/system.h"

#include <string>

namespace launcher {

void power_on(pc::Machine& machine) {
    pc::MachineBinding binding(machine);
    machine.spend(power_on_self_test);
}

void show_boot(pc::Machine& machine, dos::System& system) {
    pc::MachineBinding binding(machine);
    conio::cputs("Starting MS-DOS...\r\n\r\n");
    for (const auto& device : system.state().devices) {
        const std::string line = "Device " + std::string(device->name()) + " installed\r\n";
        conio::cputs(line.c_str());
    }
    for (const std::string& message : system.boot_messages()) {
        const std::string line = message + "\r\n";
        conio::cputs(line.c_str());
    }
    conio::cputs("\r\n");
    // Spent after the last line, so the whole text stands for this virtual second.
    machine.spend(dos_start);
}

} // namespace launcher
