// Modules that are part of Windows itself (KERNEL, USER, GDI, MMSYSTEM): their export tables
// are the platform's functions. Another built-in module may be registered before Windows
// starts; every System installs all of them.
#pragma once
#include "platform/win16/system.h"

#include <string>
#include <vector>

namespace win16 {

struct BuiltinExport {
    WORD ordinal;
    std::string name; // as the name tables hold it, upper case
    FARPROC proc;
};

void register_builtin_module(std::string name, std::string file,
                             std::vector<BuiltinExport> exports);
void install_builtin_modules(System& system);

} // namespace win16
