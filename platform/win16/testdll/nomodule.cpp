// TESTNOMO: imports from a module that is nowhere, so Windows refuses to load it.
#include "platform/win16/api/import_library.h"
#include "platform/win16/api/windows.h"

namespace {

WIN16_IMPORT("NOWHERE", 1, Missing, void (*)());

void Call() {
    Missing();
}

const win16::ExportEntry exports[] = {{2, "CALL", false, reinterpret_cast<FARPROC>(Call)}};

const win16::ModuleDefinition definition = {
    win16::module_abi, "TESTNOMO", "Loader test", 0, 0x030A, exports, 1,
    nullptr,           nullptr,    nullptr,       0,
};

} // namespace

WIN16_MODULE_DEFINITION(definition)
