/*
 * Tests whether an output path can be opened by really opening it, then undoes the trace.
 */
#include "tools/kineta-pc/output_file.h"

#include "tools/kineta-pc/pc_folder.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

namespace launcher {

void check_writable(const std::optional<std::filesystem::path>& path, const char* option) {
    if (!path) return;
    std::error_code error;
    // Asked before the open, which itself creates a missing file.
    const bool existed = std::filesystem::exists(*path, error);
    errno = 0;
    // Append mode keeps existing contents; errno was cleared so an older failure is not reported.
    std::ofstream out(*path, std::ios::binary | std::ios::app);
    if (!out) {
        const int reason = errno;
        throw InputError(std::string(option) + " " + path->string() + ": cannot be written" +
                         (reason ? std::string(": ") + std::strerror(reason) : std::string()));
    }
    out.close();
    if (!existed) std::filesystem::remove(*path, error);
}

} // namespace launcher
