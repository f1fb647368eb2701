// What a program did to the virtual disks: the files it created, changed or deleted, found by
// comparing a snapshot of every drive folder taken before it ran with one taken after.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace launcher {

struct FileChange {
    std::string path;   // DOS path, 'C:\WINDOWS\SYSTEM.INI'
    std::string change; // "created", "changed" or "deleted"
    // The file's bytes before and after, where the file existed then and held at most
    // `DiskSnapshot::kept_size` bytes (bigger files are compared by digest only).
    std::optional<std::string> before, after;
    bool operator==(const FileChange&) const = default;
};

// Every regular file of the PC folder's drives (single-letter folders), by DOS path. The walk
// starts from the folder's descriptor and never follows a link: a drive folder or directory
// that is a link is not entered, a file that is a link is not listed (DOS reaches the file it
// names, which the snapshot lists where it lies), nor is anything that is no regular file.
class DiskSnapshot {
  public:
    // Files up to this size are kept whole, for the report's diffs.
    static constexpr std::uintmax_t kept_size = 1 << 20;

    // Reads every file. With `previous`, a file whose size, times and inode are those
    // `previous` saw, and which had not been written just before `previous` was taken, is
    // taken over from it unread.
    static DiskSnapshot take(const std::filesystem::path& pc_folder,
                             const DiskSnapshot* previous = nullptr);
    // What happened between this snapshot and `after`, in DOS path order.
    std::vector<FileChange> changes_to(const DiskSnapshot& after) const;

    struct Entry {
        std::uintmax_t size = 0;
        std::int64_t mtime_ns = 0, ctime_ns = 0;
        std::uint64_t inode = 0, device = 0;
        std::shared_ptr<const std::string> bytes; // up to kept_size; else null
        std::uint64_t digest = 0;                 // of the whole content, in blocks; 0 if kept
        bool settled = false; // written long enough before it was read to trust its times
        bool same_content(const Entry& other) const;
    };

  private:
    std::map<std::string, Entry> files_;
    std::int64_t taken_ns_ = 0;
    friend class SnapshotWalk;
};

} // namespace launcher
