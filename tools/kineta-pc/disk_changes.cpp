#include "tools/kineta-pc/disk_changes.h"

#include "platform/dos/beneath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <ctime>
#include <functional>
#include <string_view>

namespace launcher {

namespace {

using dos::beneath::Fd;

// A file changed this shortly before a snapshot may change again within the same tick of
// the file system's clock, keeping its times: it is read again by the next snapshot.
constexpr std::int64_t settle_ns = 100'000'000;
constexpr std::size_t block_size = 64 * 1024;

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

std::int64_t now_ns() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

// The digest of a content: its 64 KiB blocks in turn, so no file is ever held whole for it.
std::uint64_t mix(std::uint64_t digest, std::string_view block) {
    const std::uint64_t hash = std::hash<std::string_view>{}(block);
    return (digest ^ hash) * 0x100000001b3ULL + block.size();
}

std::uint64_t digest_of(std::string_view bytes) {
    std::uint64_t digest = 0;
    for (std::size_t at = 0; at < bytes.size(); at += block_size)
        digest = mix(digest, bytes.substr(at, block_size));
    return digest;
}

// Reads until `size` bytes or the end of the file; gives how many it read.
std::size_t read_full(int fd, char* into, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, into + got, size - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

// Reads an open regular file of `expected` bytes: its bytes when they are few enough, with
// one read of that size (and one byte more, to see it end), else its digest block by block.
// Bytes the same as those `seen` kept are shared with it: a file read again because it had
// just been written costs no new copy when it did not change.
void read_content(int fd, std::uintmax_t expected, DiskSnapshot::Entry& entry,
                  const DiskSnapshot::Entry* seen) {
    entry.bytes = nullptr;
    entry.digest = 0;
    if (expected <= DiskSnapshot::kept_size) {
        // Kept from one read to the next, so each read lands in memory already touched.
        thread_local std::string scratch;
        const std::size_t want = static_cast<std::size_t>(expected) + 1;
        if (scratch.size() < want) scratch.resize(want);
        const std::size_t got = read_full(fd, scratch.data(), want);
        if (got < want) {
            const std::string_view bytes(scratch.data(), got);
            entry.size = got;
            if (seen && seen->bytes && *seen->bytes == bytes)
                entry.bytes = seen->bytes;
            else
                entry.bytes = std::make_shared<const std::string>(bytes);
            return;
        }
        // It grew while being read: read again from the start, by digest only.
        ::lseek(fd, 0, SEEK_SET);
    }
    std::array<char, block_size> block;
    std::uint64_t digest = 0;
    std::uintmax_t size = 0;
    while (const std::size_t n = read_full(fd, block.data(), block.size())) {
        digest = mix(digest, std::string_view(block.data(), n));
        size += n;
        if (n < block.size()) break;
    }
    entry.size = size;
    entry.digest = digest;
}

bool is_drive_name(std::string_view name) {
    return name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]));
}

} // namespace

bool DiskSnapshot::Entry::same_content(const Entry& other) const {
    if (size != other.size) return false;
    if (bytes && other.bytes) return bytes == other.bytes || *bytes == *other.bytes;
    // Kept bytes carry no digest: one is made only for this rare comparison.
    return (bytes ? digest_of(*bytes) : digest) ==
           (other.bytes ? digest_of(*other.bytes) : other.digest);
}

// Walks the drive folders from directory descriptors, never following a link.
class SnapshotWalk {
  public:
    SnapshotWalk(DiskSnapshot& into, const DiskSnapshot* previous)
        : into_(into), previous_(previous) {}

    void folder(int dir, const std::string& dos_prefix, bool drives) {
        Fd listing{::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        if (!listing) return;
        DIR* stream = ::fdopendir(listing.get());
        if (!stream) return;
        listing.release(); // closedir closes it
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(stream)) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            if (drives && !is_drive_name(name)) continue;
            names.emplace_back(name);
        }
        ::closedir(stream);
        for (const std::string& name : names)
            visit(dir, name,
                  drives ? std::string{static_cast<char>(
                                           std::toupper(static_cast<unsigned char>(name[0]))),
                                       ':'}
                         : dos_prefix + "\\" + name,
                  drives);
    }

  private:
    void visit(int dir, const std::string& name, const std::string& dos_path, bool drive) {
        struct stat info {};
        if (::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return;
        if (S_ISDIR(info.st_mode)) {
            Fd inner{::openat(dir, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
            if (inner) folder(inner.get(), dos_path, false);
            return;
        }
        if (drive || !S_ISREG(info.st_mode)) return;
        DiskSnapshot::Entry entry;
        entry.size = static_cast<std::uintmax_t>(info.st_size);
        entry.mtime_ns = nanoseconds(info.st_mtim);
        entry.ctime_ns = nanoseconds(info.st_ctim);
        entry.inode = info.st_ino;
        entry.device = info.st_dev;
        const DiskSnapshot::Entry* seen = previous(dos_path);
        if (seen && unchanged(*seen, entry)) {
            into_.files_[dos_path] = *seen;
            return;
        }
        // O_NONBLOCK: should the name have become a pipe since, the open does not wait.
        Fd file{::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
        struct stat opened {};
        if (!file || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return;
        read_content(file.get(), static_cast<std::uintmax_t>(opened.st_size), entry, seen);
        entry.settled = std::max(entry.mtime_ns, entry.ctime_ns) < into_.taken_ns_ - settle_ns;
        into_.files_[dos_path] = std::move(entry);
    }

    const DiskSnapshot::Entry* previous(const std::string& dos_path) const {
        if (!previous_) return nullptr;
        const auto found = previous_->files_.find(dos_path);
        return found == previous_->files_.end() ? nullptr : &found->second;
    }

    static bool unchanged(const DiskSnapshot::Entry& seen, const DiskSnapshot::Entry& now) {
        return seen.settled && seen.size == now.size && seen.mtime_ns == now.mtime_ns &&
               seen.ctime_ns == now.ctime_ns && seen.inode == now.inode &&
               seen.device == now.device;
    }

    DiskSnapshot& into_;
    const DiskSnapshot* previous_;
};

DiskSnapshot DiskSnapshot::take(const std::filesystem::path& pc_folder,
                                const DiskSnapshot* previous) {
    DiskSnapshot snapshot;
    snapshot.taken_ns_ = now_ns();
    const Fd root = dos::beneath::open_folder(pc_folder.string());
    if (root) SnapshotWalk(snapshot, previous).folder(root.get(), "", true);
    return snapshot;
}

std::vector<FileChange> DiskSnapshot::changes_to(const DiskSnapshot& after) const {
    const auto bytes_of = [](const Entry& entry) -> std::optional<std::string> {
        if (!entry.bytes) return std::nullopt;
        return *entry.bytes;
    };
    std::vector<FileChange> changes;
    for (const auto& [path, entry] : files_) {
        const auto found = after.files_.find(path);
        if (found == after.files_.end())
            changes.push_back({path, "deleted", bytes_of(entry), std::nullopt});
        else if (!entry.same_content(found->second))
            changes.push_back({path, "changed", bytes_of(entry), bytes_of(found->second)});
    }
    for (const auto& [path, entry] : after.files_)
        if (!files_.contains(path))
            changes.push_back({path, "created", std::nullopt, bytes_of(entry)});
    std::sort(changes.begin(), changes.end(),
              [](const FileChange& a, const FileChange& b) { return a.path < b.path; });
    return changes;
}

} // namespace launcher
