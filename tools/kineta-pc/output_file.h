// Output files the user names (reports, pictures, recordings, tables): found unusable before
// anything runs, with the system's reason.
#pragma once

#include <filesystem>
#include <optional>

namespace launcher {

// Opens `path` for writing, without changing a file that is there, and removes it again when
// it was not. Throws InputError "OPTION PATH: cannot be written: REASON".
void check_writable(const std::optional<std::filesystem::path>& path, const char* option);

} // namespace launcher
