// What a program did to the virtual disks: the files it created, changed or deleted, found by
// comparing a snapshot of every drive folder taken before it ran with one taken after.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace launcher {

struct FileChange {
    std::string path;   // DOS path, 'C:\WINDOWS\SYSTEM.INI'
    std::string change; // "created", "changed" or "deleted"
    bool operator==(const FileChange&) const = default;
};

// Every file of the PC folder's drives (single-letter folders), by DOS path.
class DiskSnapshot {
  public:
    static DiskSnapshot take(const std::filesystem::path& pc_folder);
    // What happened between this snapshot and `after`, in DOS path order.
    std::vector<FileChange> changes_to(const DiskSnapshot& after) const;

  private:
    struct Entry {
        std::uintmax_t size;
        std::size_t hash;
        bool operator==(const Entry&) const = default;
    };
    std::map<std::string, Entry> files_;
};

} // namespace launcher
