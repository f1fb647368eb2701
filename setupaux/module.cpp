// SETUPAUX's module definition: name, description, heap, exports and resources.
#include "platform/win16/api/import_library.h"
#include "setupaux/resources.h"
#include "setupaux/setupaux.h"

#include <iterator>

namespace {

// Describes the DLL to the Win16 layer as constant data: the table ties each ordinal and exported
// name to its function, the definition adds heap size, entry point and resources, and the macro at
// the end takes the finished definition.
const win16::ExportEntry exports[] = {
    {1, "WEP", true, win16::export_proc(WEP)},
    {2, "SWITCHERC", false, win16::export_proc(SWITCHERC)},
    {3, "GETWINVERSION", false, win16::export_proc(GETWINVERSION)},
    {4, "CHERCHEKINETA", false, win16::export_proc(CHERCHEKINETA)},
    {5, "___EXPORTEDSTUB", false, win16::export_proc(win16::exported_stub)}, // start-up code
    {6, "MODIFIERGROUPE", false, win16::export_proc(MODIFIERGROUPE)},
    {7, "MODIFIERGRPWNDPROC", false, win16::export_proc(MODIFIERGRPWNDPROC)},
    {8, "CBSELECTDLGPROC", false, win16::export_proc(CBSELECTDLGPROC)},
    {9, "SELECTCOLORBAR", false, win16::export_proc(SELECTCOLORBAR)},
};

// The export count is taken from the array, so a new export needs only its row above. Designated
// initializers must stay in the order of the struct's fields.
const win16::ModuleDefinition definition = {
    .name = "SETUPAUX",
    .description = "Vendax KINETA Homespun Composer Installation DLL",
    .heap_size = 2048,
    .expected_version = 0x030A,
    .exports = exports,
    .export_count = std::size(exports),
    .entry = LibMain,
    .resource_script = setupaux_resource_script,
    .resource_files = setupaux_resource_files,
    .resource_file_count = setupaux_resource_file_count,
};

} // namespace

WIN16_MODULE_DEFINITION(definition)
