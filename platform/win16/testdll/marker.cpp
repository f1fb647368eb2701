// MARKER: a host library that is none of the build's modules, as a hostile PC folder would
// offer one, though shaped like a module in every other way. Its constructor leaves a file
// where KINETA_MARKER names, so a test sees whether any of its code ever ran.
#include "platform/win16/api/import_library.h"
#include "platform/win16/api/windows.h"

#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void leave_marker() {
    const char* path = std::getenv("KINETA_MARKER");
    if (!path) return;
    if (std::FILE* f = std::fopen(path, "w")) {
        std::fputs("host code from a virtual disk ran\n", f);
        std::fclose(f);
    }
}

const win16::ModuleDefinition definition = {
    .name = "TESTBASE",
    .description = "Not a module of the build",
    .heap_size = 0,
    .expected_version = 0x030A,
    .exports = nullptr,
    .export_count = 0,
    .entry = nullptr,
};

} // namespace

WIN16_MODULE_DEFINITION(definition)
