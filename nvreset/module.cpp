// NVRESET's module definition and its imports from JEXMAIN.
#include "nvreset/nvreset.h"
#include "platform/win16/api/import_library.h"

WIN16_IMPORT("JEXMAIN", 100, BoardOpen, BOARDOPENPROC);
WIN16_IMPORT("JEXMAIN", 101, BoardClose, BOARDCLOSEPROC);
WIN16_IMPORT("JEXMAIN", 300, BoardDriverCall, BOARDDRIVERCALLPROC);
WIN16_IMPORT("JEXMAIN", 320, BoardMapPhysical, BOARDMAPPHYSICALPROC);
WIN16_IMPORT("JEXMAIN", 321, BoardUnmapPhysical, BOARDUNMAPPHYSICALPROC);

namespace {

// Ordinal 3 belongs to the run-time start-up code, which exports its stub there.
void ExportedStub() {}

template <class F> FARPROC proc(F f) {
    return reinterpret_cast<FARPROC>(f);
}

const win16::ExportEntry exports[] = {
    {1, "WEP", true, proc(WEP)},
    {2, "JEXZAP", false, proc(JEXZAP)},
    {3, "___EXPORTEDSTUB", false, proc(ExportedStub)},
};

const win16::ModuleDefinition definition = {
    win16::module_abi,
    "NVRESET",
    "Vendax KINETA Homespun Composer Installation DLL 2",
    2048,
    0x030A,
    exports,
    sizeof exports / sizeof exports[0],
    LibMain,
    nullptr,
    nullptr,
    0,
};

} // namespace

WIN16_MODULE_DEFINITION(definition)
