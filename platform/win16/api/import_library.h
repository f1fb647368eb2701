// The import library compiled into every DLL: the import table the loader binds, and the means
// for a DLL to import a procedure of another DLL by module and ordinal (JEXMAIN's).
#pragma once
#include "platform/win16/module.h"

#include <type_traits>

#define KINETA_WIN16_VISIBLE __attribute__((visibility("default")))

namespace win16 {

// Adds one import to this library's table (a static object per import, made at load).
class ImportRegistration {
  public:
    explicit ImportRegistration(const ImportEntry& entry);
};

// An entry of the library's export table: any of its functions, as the loader hands it out.
template <class F> FARPROC export_proc(F f) {
    return reinterpret_cast<FARPROC>(f);
}

// What the run-time start-up code exports at an ordinal of its own in every library.
inline void exported_stub() {}

} // namespace win16

// A procedure imported by ordinal: `name` is the variable that holds it once the loader has
// bound it, the rest its pointer type.
#define WIN16_IMPORT(module, ordinal, name, ...)                                                   \
    std::type_identity_t<__VA_ARGS__> name = nullptr;                                              \
    static const ::win16::ImportEntry name##_import_entry{module, ordinal,                         \
                                                          reinterpret_cast<FARPROC*>(&name)};      \
    static const ::win16::ImportRegistration name##_import_registration {                          \
        name##_import_entry                                                                        \
    }

// The module definition of the library, given once in one of its sources.
#define WIN16_MODULE_DEFINITION(definition)                                                        \
    extern "C" KINETA_WIN16_VISIBLE const ::win16::ModuleDefinition* kineta_win16_module() {       \
        return &(definition);                                                                      \
    }
