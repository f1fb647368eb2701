// TESTGOOD: imports TESTBASE's ordinal 42 and calls it through its export 2.
#include "platform/win16/api/import_library.h"
#include "platform/win16/api/windows.h"

namespace {

WIN16_IMPORT("TESTBASE", 42, Twice, int (*)(int));

int Quadruple(int v) {
    return Twice(Twice(v));
}

const win16::ExportEntry exports[] = {
    {2, "QUADRUPLE", false, reinterpret_cast<FARPROC>(Quadruple)},
};

const win16::ModuleDefinition definition = {
    win16::module_abi, "TESTGOOD", "Loader test", 0, 0x030A, exports, 1,
    nullptr,           nullptr,    nullptr,       0,
};

} // namespace

WIN16_MODULE_DEFINITION(definition)
