// The import library of a DLL: its import table, which the loader binds. A DLL never links
// the platform itself; whatever it asks of Windows goes through the slots of the table, bound
// by the loader from the exporting modules (the stubs are in import_<module>.cpp).
#include "platform/win16/api/import_library.h"

#include <vector>

namespace {

std::vector<const win16::ImportEntry*>& imports() {
    static std::vector<const win16::ImportEntry*> table;
    return table;
}

} // namespace

namespace win16 {
ImportRegistration::ImportRegistration(const ImportEntry& entry) {
    imports().push_back(&entry);
}
} // namespace win16

extern "C" KINETA_WIN16_VISIBLE win16::ImportTable kineta_win16_imports() {
    return {imports().data(), imports().size()};
}
