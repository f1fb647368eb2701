// TESTREFU: its library entry refuses the load.
#include "platform/win16/api/import_library.h"
#include "platform/win16/api/windows.h"

namespace {

int LibMain(HINSTANCE, WORD, WORD, LPSTR) {
    return 0;
}

const win16::ModuleDefinition definition = {
    win16::module_abi, "TESTREFU", "Loader test", 0, 0x030A, nullptr, 0,
    LibMain,           nullptr,    nullptr,       0,
};

} // namespace

WIN16_MODULE_DEFINITION(definition)
