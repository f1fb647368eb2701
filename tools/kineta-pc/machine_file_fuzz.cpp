// Fuzz target for machine files: any text gives a machine description or a MachineFileError
// with a place in the file; no other exception, no crash.
#include "tools/kineta-pc/machine_file.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        launcher::parse_machine_file(std::string_view(reinterpret_cast<const char*>(data), size),
                                     "machine.toml");
    } catch (const launcher::MachineFileError&) {
    }
    return 0;
}
