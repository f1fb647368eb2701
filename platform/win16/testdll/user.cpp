// TESTUSER: imports two procedures of TESTBASE (one user of it however many it imports), and
// notes its entry and WEP through TESTBASE, so the tests see the order they run in.
#include "platform/win16/api/import_library.h"
#include "platform/win16/api/windows.h"

#include <iterator>

namespace {

WIN16_IMPORT("TESTBASE", 42, Twice, int (*)(int));
WIN16_IMPORT("TESTBASE", 45, Note, void (*)(LPCSTR));

int Quadruple(int v) {
    return Twice(Twice(v));
}

int LibMain(HINSTANCE, WORD, WORD, LPSTR) {
    Note("user:LibMain");
    return 1;
}

int WEP(int) {
    Note("user:WEP");
    return 1;
}

const win16::ExportEntry exports[] = {
    {1, "WEP", true, reinterpret_cast<FARPROC>(WEP)},
    {2, "QUADRUPLE", false, reinterpret_cast<FARPROC>(Quadruple)},
};

const win16::ModuleDefinition definition = {
    .name = "TESTUSER",
    .description = "Loader test importer",
    .heap_size = 0,
    .expected_version = 0x030A,
    .exports = exports,
    .export_count = std::size(exports),
    .entry = LibMain,
};

} // namespace

WIN16_MODULE_DEFINITION(definition)
