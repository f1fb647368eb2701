// Program Manager: a task whose window answers DDE on application and topic "PROGMAN" and
// carries out the group commands, keeping the groups in group files listed under [Groups] in
// PROGMAN.INI.
#pragma once
#include "platform/progman/group_file.h"
#include "platform/win16/system.h"

#include <string>
#include <string_view>
#include <vector>

namespace win16 {

// Starts the Program Manager task with its (hidden) main window; its handle.
HWND start_program_manager(System& system);

// One command of a DDE execute string, "[AddItem(C:\X.EXE, X)]" -> {"AddItem", {"C:\X.EXE", "X"}}.
struct ProgmanCommand {
    std::string name;
    std::vector<std::string> args;
};
// nullopt when the string is not a sequence of [command(arguments)].
std::optional<std::vector<ProgmanCommand>> parse_progman_commands(std::string_view text);

} // namespace win16
