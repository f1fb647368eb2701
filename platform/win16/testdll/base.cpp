// TESTBASE: a library that others import by ordinal; counts its entry and WEP in a file of the
// virtual disk so the tests can see them run, and keeps there the order in which the entries
// and WEPs of its importers and its own ran.
#include "platform/win16/api/import_library.h"
#include "platform/win16/api/windows.h"

#include <iterator>

namespace {

int Twice(int v) {
    return 2 * v;
}

// How often it was called since the module was loaded: 1 at the first call of every load.
int Count() {
    static int calls = 0;
    return ++calls;
}

// Appends `what` to [Order] Calls= of TESTDLL.INI.
void Note(LPCSTR what) {
    char calls[256];
    GetPrivateProfileString("Order", "Calls", "", calls, sizeof calls, "TESTDLL.INI");
    if (calls[0] && lstrlen(calls) + lstrlen(what) + 2 <= static_cast<int>(sizeof calls))
        lstrcat(calls, " ");
    if (lstrlen(calls) + lstrlen(what) + 1 <= static_cast<int>(sizeof calls)) lstrcat(calls, what);
    WritePrivateProfileString("Order", "Calls", calls, "TESTDLL.INI");
}

int LibMain(HINSTANCE instance, WORD data_segment, WORD heap_size, LPSTR command_line) {
    (void)command_line;
    if (heap_size != 0 && !LocalInit(data_segment, 0, heap_size)) return 0;
    if (heap_size != 0) UnlockData(data_segment);
    char text[32];
    wsprintf(text, "%u", static_cast<unsigned>(instance));
    WritePrivateProfileString("TESTBASE", "LibMain", text, "TESTDLL.INI");
    Note("base:LibMain");
    return 1;
}

int WEP(int exit_type) {
    (void)exit_type;
    WritePrivateProfileString("TESTBASE", "WEP", "called", "TESTDLL.INI");
    Note("base:WEP");
    return 1;
}

const win16::ExportEntry exports[] = {
    {1, "WEP", true, reinterpret_cast<FARPROC>(WEP)},
    {42, "TWICE", false, reinterpret_cast<FARPROC>(Twice)},
    {44, "COUNT", false, reinterpret_cast<FARPROC>(Count)},
    {45, "NOTE", false, reinterpret_cast<FARPROC>(Note)},
};

const win16::ModuleDefinition definition = {
    .name = "TESTBASE",
    .description = "Loader test base",
    .heap_size = 1024,
    .expected_version = 0x030A,
    .exports = exports,
    .export_count = std::size(exports),
    .entry = LibMain,
};

} // namespace

WIN16_MODULE_DEFINITION(definition)
