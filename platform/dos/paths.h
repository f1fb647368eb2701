// DOS paths over host folders. A DOS path is first made absolute on its drive, by names only
// ('.', '..', the drive's current directory), then walked component by component on the
// host: each name matches a host entry without regard to case, and a symbolic link is
// followed only when it leads to a place inside the same drive's folder. Nothing a DOS path
// holds reaches outside its drive's folder.
#pragma once
#include "platform/dos/text.h"
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos::paths {

// DOS error codes the path layer gives.
inline constexpr int file_not_found = 2;
inline constexpr int path_not_found = 3;
inline constexpr int access_denied = 5;
inline constexpr int invalid_drive = 15;

// An absolute DOS path: drive letter (upper case) and its components (upper case).
struct DosPath {
    char drive = 'C';
    std::vector<std::string> parts;
    // 'C:\WINDOWS\SYSTEM.INI'; the root is 'C:\'.
    std::string text() const;
    bool operator==(const DosPath&) const = default;
};

using dos::iequals;
using dos::upper;

// A component DOS accepts as a name: not empty, no control characters and none of
// " * ? < > | : and not made of dots only.
bool valid_name(std::string_view name);

// The device a file name stands for, whatever its directory and extension: the upper-case
// base name ("NUL" for 'nul.txt'), when it is one of `devices`.
std::optional<std::string> device_of(std::string_view name,
                                     const std::vector<std::string>& devices);

// Makes `path` absolute: '\' and '/' both separate; 'X:' picks a drive, else the current
// one; a relative path starts at the drive's current directory (`cwd_of`). Gives the DOS
// error code in `error` on failure (a bad name, '..' above the root: path not found).
using CwdOf = std::function<std::vector<std::string>(char drive)>;
std::optional<DosPath> absolute(std::string_view path, char current_drive, const CwdOf& cwd_of,
                                int& error);

// The host folder of drive `letter` inside `pc_folder` ('C' or 'c'), if it is a directory.
std::optional<std::filesystem::path> drive_root(const std::filesystem::path& pc_folder,
                                                char letter);

struct Located {
    std::filesystem::path host; // the entry, or where a new entry of that name goes
    bool exists = false;
    bool directory = false;
};

// Walks `path` inside `root` (a drive's host folder). Every component but the last must
// exist and be a directory; the last may be missing (a new name gets the upper-case
// spelling). A link that leads outside `root`, or nowhere, is refused (access denied), and so
// is anything that is neither a file nor a directory (a pipe, a socket, a host device).
std::optional<Located> locate(const std::filesystem::path& root, const DosPath& path, int& error);

} // namespace dos::paths
