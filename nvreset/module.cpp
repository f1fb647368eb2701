// NVRESET's module definition and its imports from JEXMAIN.
#include "nvreset/nvreset.h"
#include "platform/win16/api/import_library.h"

#include <iterator>

// Resolved by ordinal, so the numbers must agree with JEXMAIN's exports. Without that DLL, NVRESET
// does not load.
WIN16_IMPORT("JEXMAIN", 100, BoardOpen, BOARDOPENPROC);
WIN16_IMPORT("JEXMAIN", 101, BoardClose, BOARDCLOSEPROC);
WIN16_IMPORT("JEXMAIN", 300, BoardDriverCall, BOARDDRIVERCALLPROC);
WIN16_IMPORT("JEXMAIN", 320, BoardMapPhysical, BOARDMAPPHYSICALPROC);
WIN16_IMPORT("JEXMAIN", 321, BoardUnmapPhysical, BOARDUNMAPPHYSICALPROC);

namespace {

// Setup finds JEXZAP by name and the test finds WEP by ordinal 1, so both columns matter.
const win16::ExportEntry exports[] = {
    {1, "WEP", true, win16::export_proc(WEP)},
    {2, "JEXZAP", false, win16::export_proc(JEXZAP)},
    {3, "___EXPORTEDSTUB", false, win16::export_proc(win16::exported_stub)}, // start-up code
};

const win16::ModuleDefinition definition = {
    .name = "NVRESET",
    .description = "Vendax KINETA Homespun Composer Installation DLL 2",
    .heap_size = 2048,
    .expected_version = 0x030A,
    .exports = exports,
    .export_count = std::size(exports),
    .entry = LibMain,
};

} // namespace

WIN16_MODULE_DEFINITION(definition)
