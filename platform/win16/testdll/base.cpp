// TESTBASE: a library that others import by ordinal; counts its entry and WEP in a file of the
// virtual disk so the tests can see them run.
#include "platform/win16/api/import_library.h"
#include "platform/win16/api/windows.h"

namespace {

int Twice(int v) {
    return 2 * v;
}

// How often it was called since the module was loaded: 1 at the first call of every load.
int Count() {
    static int calls = 0;
    return ++calls;
}

int LibMain(HINSTANCE instance, WORD data_segment, WORD heap_size, LPSTR command_line) {
    (void)command_line;
    if (heap_size != 0 && !LocalInit(data_segment, 0, heap_size)) return 0;
    if (heap_size != 0) UnlockData(data_segment);
    char text[32];
    wsprintf(text, "%u", static_cast<unsigned>(instance));
    WritePrivateProfileString("TESTBASE", "LibMain", text, "TESTDLL.INI");
    return 1;
}

int WEP(int exit_type) {
    (void)exit_type;
    WritePrivateProfileString("TESTBASE", "WEP", "called", "TESTDLL.INI");
    return 1;
}

const win16::ExportEntry exports[] = {
    {1, "WEP", true, reinterpret_cast<FARPROC>(WEP)},
    {42, "TWICE", false, reinterpret_cast<FARPROC>(Twice)},
    {44, "COUNT", false, reinterpret_cast<FARPROC>(Count)},
};

const win16::ModuleDefinition definition = {
    win16::module_abi, "TESTBASE", "Loader test base", 1024, 0x030A, exports, 3, LibMain, nullptr,
    nullptr,           0,
};

} // namespace

WIN16_MODULE_DEFINITION(definition)
