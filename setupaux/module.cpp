// SETUPAUX's module definition: name, description, heap, exports and resources.
#include "platform/win16/api/import_library.h"
#include "setupaux/resources.h"
#include "setupaux/setupaux.h"

namespace {

// Ordinal 5 belongs to the run-time start-up code, which exports its stub there.
void ExportedStub() {}

template <class F> FARPROC proc(F f) {
    return reinterpret_cast<FARPROC>(f);
}

const win16::ExportEntry exports[] = {
    {1, "WEP", true, proc(WEP)},
    {2, "SWITCHERC", false, proc(SWITCHERC)},
    {3, "GETWINVERSION", false, proc(GETWINVERSION)},
    {4, "CHERCHEKINETA", false, proc(CHERCHEKINETA)},
    {5, "___EXPORTEDSTUB", false, proc(ExportedStub)},
    {6, "MODIFIERGROUPE", false, proc(MODIFIERGROUPE)},
    {7, "MODIFIERGRPWNDPROC", false, proc(MODIFIERGRPWNDPROC)},
    {8, "CBSELECTDLGPROC", false, proc(CBSELECTDLGPROC)},
    {9, "SELECTCOLORBAR", false, proc(SELECTCOLORBAR)},
};

const win16::ModuleDefinition definition = {
    win16::module_abi,
    "SETUPAUX",
    "Vendax KINETA Homespun Composer Installation DLL",
    2048,
    0x030A,
    exports,
    sizeof exports / sizeof exports[0],
    LibMain,
    setupaux_resource_script,
    setupaux_resource_files,
    setupaux_resource_file_count,
};

} // namespace

WIN16_MODULE_DEFINITION(definition)
