// What a DLL declares of itself, read by the loader when it maps the library: the module
// definition (name, description, local heap, exports with ordinals and the resident flag, the
// library entry, the resource script and its files) and the import table, whose slots the
// loader fills from the exporting modules before the library entry runs.
#pragma once
#include "platform/win16/api/types.h"

#include <cstddef>

namespace win16 {

inline constexpr std::uint32_t module_abi = 1;

struct ExportEntry {
    WORD ordinal;
    const char* name;
    bool resident; // in the resident name table (WEP), else in the non-resident one
    FARPROC proc;
};

struct ImportEntry {
    const char* module; // the exporting module's name: "JEXMAIN", "TESTBASE"
    WORD ordinal;
    FARPROC* slot; // filled by the loader
};

// A file that the resource script names (an icon, a bitmap), carried inside the library.
struct ResourceFile {
    const char* name;
    const unsigned char* data;
    std::size_t size;
};

// LibMain: instance, data segment, local heap size, command line; 1 success, 0 refuses the load.
using LibraryEntry = int (*)(HINSTANCE instance, WORD data_segment, WORD heap_size,
                             LPSTR command_line);

struct ModuleDefinition {
    std::uint32_t abi = module_abi;
    const char* name; // module name, "SETUPAUX"
    const char* description;
    WORD heap_size;        // HEAPSIZE of the module definition
    WORD expected_version; // the Windows version it is marked for, 0x030A
    const ExportEntry* exports;
    std::size_t export_count;
    LibraryEntry entry;
    const char* resource_script = nullptr; // the .RC text, if the module has resources
    const ResourceFile* resource_files = nullptr;
    std::size_t resource_file_count = 0;
};

struct ImportTable {
    const ImportEntry* const* entries; // one pointer per import, in the order they were declared
    std::size_t count;
};

} // namespace win16

// The two symbols the loader looks up in a library.
#define KINETA_WIN16_MODULE_SYMBOL "kineta_win16_module"
#define KINETA_WIN16_IMPORTS_SYMBOL "kineta_win16_imports"
