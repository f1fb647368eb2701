// DOS paths over host folders. A DOS path is first made absolute on its drive, by names only
// ('.', '..', the drive's current directory), then walked component by component on the
// host from the drive folder's descriptor: each name matches a host entry without regard to
// case, and a symbolic link is followed only when it leads to a place inside the same drive's
// folder (beneath.h). Nothing a DOS path holds reaches outside its drive's folder.
#pragma once
#include "platform/dos/beneath.h"
#include "platform/dos/errors.h"
#include "platform/dos/text.h"
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos::paths {

// DOS error codes the path layer gives.
using errors::access_denied;
using errors::file_not_found;
using errors::invalid_drive;
using errors::path_not_found;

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

// The host folder of drive `letter` inside `pc_folder` ('C' or 'c'), if it is a directory
// (a drive folder that is a link is none: it would lead out of the PC folder).
std::optional<std::filesystem::path> drive_root(const std::filesystem::path& pc_folder,
                                                char letter);

// An open drive folder: where every look-up and open on the drive starts, the folders
// already found on it (DOS path of a folder to its host path below the drive folder) and the
// listings read of them (host folder below the drive folder to its entries: upper-case name
// to the host spelling matched), kept until the DOS layer itself renames or deletes
// something (forget()). A new entry needs no forgetting: it gets the upper-case spelling,
// which a look-up tries before any listing.
struct Drive {
    std::filesystem::path path; // canonical
    beneath::Fd fd;
    std::map<std::string, std::string> folders;
    std::map<std::string, std::map<std::string, std::string>, std::less<>> listings;
    void forget() {
        folders.clear();
        listings.clear();
    }
    // Opens `relative` beneath the drive folder (an absolute link into it is followed too).
    beneath::Fd open(std::string_view relative, int flags, mode_t mode = 0) const {
        return beneath::open(fd.get(), relative, flags, mode, path.native());
    }
    std::optional<beneath::Parent> parent(std::string_view relative) const {
        return beneath::parent(fd.get(), relative, path.native());
    }
};
// Opens drive `letter` of `pc_folder`, when there is one.
std::optional<Drive> open_drive(const std::filesystem::path& pc_folder, char letter);

struct Located {
    std::filesystem::path host; // the entry, or where a new entry of that name goes
    std::string relative;       // the same below the drive folder, '/' between names
    bool exists = false;
    bool directory = false;
};

// Walks `path` on `drive`. Every component but the last must exist and be a directory; the
// last may be missing (a new name gets the upper-case spelling). A link that leads outside
// the drive's folder, or nowhere, is refused (access denied); anything that is neither a file
// nor a directory (a pipe, a socket, a host device) is no file to DOS (file not found).
std::optional<Located> locate(Drive& drive, const DosPath& path, int& error);

} // namespace dos::paths
