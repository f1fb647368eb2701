// JEXMAIN, the maker's board DLL: the board set's interface for Windows programs and DLLs.
// Every service goes to the maker's virtual device VJEXD, imported by ordinal; the caller's
// register images and views are its own memory, which the virtual device translates.
//
// Exports, by ordinal:
//   100 BoardOpen()                                    opens the interface (calls nest)
//   101 BoardClose()                                   closes what BoardOpen opened
//   300 BoardDriverCall(in, out, segs)                 one driver call; result = output carry
//   320 BoardMapPhysical(address, length)              a view of physical memory, or null
//   321 BoardUnmapPhysical(view, 0)                    ends the view
#include "platform/vjexd/vjexd.h"
#include "platform/win16/api/import_library.h"
#include "platform/win16/api/library_entry.h"
#include "platform/win16/api/windows.h"

#include <iterator>

namespace {

WIN16_IMPORT(vjexd::module_name, vjexd::ordinal_open, VjexdOpen, vjexd::OpenProc);
WIN16_IMPORT(vjexd::module_name, vjexd::ordinal_close, VjexdClose, vjexd::CloseProc);
WIN16_IMPORT(vjexd::module_name, vjexd::ordinal_driver_call, VjexdDriverCall,
             vjexd::DriverCallProc);
WIN16_IMPORT(vjexd::module_name, vjexd::ordinal_map_physical, VjexdMapPhysical,
             vjexd::MapPhysicalProc);
WIN16_IMPORT(vjexd::module_name, vjexd::ordinal_unmap_physical, VjexdUnmapPhysical,
             vjexd::UnmapPhysicalProc);

// The opens this module's callers have not closed yet: undone when the module is unloaded, so
// a caller that forgets BoardClose does not leave the driver open for the next one.
int open_count = 0;

WORD BoardOpen() {
    ++open_count;
    return VjexdOpen();
}

void BoardClose() {
    if (open_count > 0) --open_count;
    VjexdClose();
}

WORD BoardDriverCall(const pc::REGS* in, pc::REGS* out, const pc::SREGS* segs) {
    return VjexdDriverCall(in, out, segs);
}

LPVOID BoardMapPhysical(DWORD address, DWORD length) {
    return VjexdMapPhysical(address, length);
}

// The second argument is reserved and always 0.
void BoardUnmapPhysical(LPVOID view, WORD reserved) {
    (void)reserved;
    VjexdUnmapPhysical(view);
}

int LibMain(HINSTANCE instance, WORD data_segment, WORD heap_size, LPSTR command_line) {
    (void)command_line;
    return win16::library_entry(instance, data_segment, heap_size, nullptr);
}

int WEP(int exit_type) {
    (void)exit_type;
    for (; open_count > 0; --open_count)
        VjexdClose();
    return 1;
}

const win16::ExportEntry exports[] = {
    {1, "WEP", true, win16::export_proc(WEP)},
    {100, "BOARDOPEN", false, win16::export_proc(BoardOpen)},
    {101, "BOARDCLOSE", false, win16::export_proc(BoardClose)},
    {300, "BOARDDRIVERCALL", false, win16::export_proc(BoardDriverCall)},
    {320, "BOARDMAPPHYSICAL", false, win16::export_proc(BoardMapPhysical)},
    {321, "BOARDUNMAPPHYSICAL", false, win16::export_proc(BoardUnmapPhysical)},
};

const win16::ModuleDefinition definition = {
    .name = "JEXMAIN",
    .description = "Vendax KINETA board interface",
    .heap_size = 1024,
    .expected_version = 0x030A,
    .exports = exports,
    .export_count = std::size(exports),
    .entry = LibMain,
};

} // namespace

WIN16_MODULE_DEFINITION(definition)
