// The import library of a DLL: its import table, and the stubs of KERNEL, USER, GDI and
// MMSYSTEM that call through the slots. A DLL never links the platform itself; whatever it
// asks of Windows goes through these slots, bound by the loader from the exporting modules.
#include "platform/win16/api/import_library.h"
#include "platform/win16/api/windows.h"

#include <vector>

namespace {

std::vector<const win16::ImportEntry*>& imports() {
    static std::vector<const win16::ImportEntry*> table;
    return table;
}

#define WIN16_EXPORT(ordinal, result, name, params, args) result(*slot_##name) params = nullptr;
#include "platform/win16/api/gdi.inc"
#include "platform/win16/api/kernel.inc"
#include "platform/win16/api/mmsystem.inc"
#include "platform/win16/api/user.inc"
#undef WIN16_EXPORT

#define WIN16_EXPORT(ordinal, result, name, params, args)                                      \
    {MODULE, ordinal, reinterpret_cast<FARPROC*>(&slot_##name)},
#define MODULE "GDI"
const win16::ImportEntry gdi_entries[] = {
#include "platform/win16/api/gdi.inc"
};
#undef MODULE
#define MODULE "KERNEL"
const win16::ImportEntry kernel_entries[] = {
#include "platform/win16/api/kernel.inc"
};
#undef MODULE
#define MODULE "MMSYSTEM"
const win16::ImportEntry mmsystem_entries[] = {
#include "platform/win16/api/mmsystem.inc"
};
#undef MODULE
#define MODULE "USER"
const win16::ImportEntry user_entries[] = {
#include "platform/win16/api/user.inc"
};
#undef MODULE
#undef WIN16_EXPORT

template <std::size_t N> bool add_all(const win16::ImportEntry (&entries)[N]) {
    for (const auto& entry : entries) imports().push_back(&entry);
    return true;
}

} // namespace

namespace win16 {
ImportRegistration::ImportRegistration(const ImportEntry& entry) { imports().push_back(&entry); }
} // namespace win16

// The standard modules are imported as a whole: their order in the table is that of the lists.
extern "C" KINETA_WIN16_VISIBLE win16::ImportTable kineta_win16_imports() {
    static const bool standard = add_all(kernel_entries) && add_all(user_entries) &&
                                 add_all(gdi_entries) && add_all(mmsystem_entries);
    (void)standard;
    return {imports().data(), imports().size()};
}

#define WIN16_EXPORT(ordinal, result, name, params, args)                                      \
    result name params { return slot_##name args; }
#include "platform/win16/api/gdi.inc"
#include "platform/win16/api/kernel.inc"
#include "platform/win16/api/mmsystem.inc"
#include "platform/win16/api/user.inc"
#undef WIN16_EXPORT

int wsprintf(LPSTR buffer, LPCSTR format, ...) {
    std::va_list args;
    va_start(args, format);
    const int written = wvsprintf(buffer, format, args);
    va_end(args);
    return written;
}
