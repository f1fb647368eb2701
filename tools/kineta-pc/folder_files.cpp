/*
 * Reads, writes and checks files of a PC folder without leaving it. Each public call opens the
 * folder afresh and resolves the relative name beneath that descriptor. Reading and sizing share
 * open_regular, which judges the opened descriptor and not the name. Writing makes the missing
 * folders, fills a temporary file and renames it over the target. FolderFileError marks a place or
 * file that cannot be used, while a failed write or folder creation throws a plain
 * std::runtime_error.
 */
#include "tools/kineta-pc/folder_files.h"

#include "platform/dos/beneath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace launcher {

namespace {

using dos::beneath::Fd;

std::string shown(const std::filesystem::path& folder, const std::string& relative) {
    return (folder / relative).string();
}

// Why an open beneath the folder failed, for a reader.
std::string open_problem(int error) {
    switch (error) {
    case EXDEV: return "is a link that leads out of the PC folder";
    case ELOOP: return "is a link in a loop";
    case ENOTDIR: return "lies in something that is not a folder";
    default: return std::strerror(error);
    }
}

Fd folder_root(const std::filesystem::path& folder) {
    Fd root = dos::beneath::open_folder(folder.string());
    if (!root)
        throw FolderFileError(folder.string() + ": cannot be opened: " + std::strerror(errno));
    return root;
}

// Makes the folders leading to `relative` (not its last name) beneath `root`.
void make_folders(int root, const std::filesystem::path& folder, const std::string& relative) {
    // For "A/B/C.TXT" this makes "A" and then "A/B"; the last name has no slash after it and is
    // left alone. Each step resolves its parent from the root again, so a link among the folders
    // is checked as well.
    for (std::size_t slash = relative.find('/'); slash != std::string::npos;
         slash = relative.find('/', slash + 1)) {
        const std::string upto = relative.substr(0, slash);
        const auto parent = dos::beneath::parent(root, upto);
        if (!parent) throw FolderFileError(shown(folder, upto) + ": " + open_problem(errno));
        // A folder that is already there is the usual case, so EEXIST is no failure.
        if (::mkdirat(parent->dir.get(), parent->name.c_str(), 0755) != 0 && errno != EEXIST)
            throw std::runtime_error(shown(folder, upto) +
                                     ": cannot be made: " + std::strerror(errno));
    }
}

} // namespace

namespace {

// The size comes from the same descriptor that is kept here, so replacing the name afterwards
// cannot pair one file's size with another's bytes.
struct Opened {
    Fd fd;
    std::uintmax_t size = 0;
};

// Opens a regular file beneath the folder; nullopt when there is none.
std::optional<Opened> open_regular(const std::filesystem::path& folder,
                                   const std::string& relative) {
    const Fd root = folder_root(folder);
    // O_NONBLOCK: a pipe in the file's place is found by fstat, never waited on.
    Fd fd = dos::beneath::open(root.get(), relative, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (!fd) {
        // Only a missing name is an ordinary answer; any other failure to open throws.
        if (errno == ENOENT) return std::nullopt;
        throw FolderFileError(shown(folder, relative) + ": " + open_problem(errno));
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        throw FolderFileError(shown(folder, relative) + ": " + std::strerror(errno));
    if (S_ISDIR(info.st_mode))
        throw FolderFileError(shown(folder, relative) + ": is a folder, not a file");
    if (!S_ISREG(info.st_mode))
        throw FolderFileError(shown(folder, relative) +
                              ": is not a regular file (a pipe, a socket or a device)");
    return Opened{std::move(fd), static_cast<std::uintmax_t>(info.st_size)};
}

} // namespace

std::optional<std::uintmax_t> folder_file_size(const std::filesystem::path& folder,
                                               const std::string& relative) {
    const auto opened = open_regular(folder, relative);
    if (!opened) return std::nullopt;
    return opened->size;
}

std::optional<std::string> read_folder_file(const std::filesystem::path& folder,
                                            const std::string& relative, std::uintmax_t max_size) {
    const auto opened = open_regular(folder, relative);
    if (!opened) return std::nullopt;
    // Checked before the buffer is made, so the limit also bounds the memory asked for.
    if (opened->size > max_size)
        throw FolderFileError(shown(folder, relative) + ": holds " + std::to_string(opened->size) +
                              " bytes, more than the " + std::to_string(max_size) + " it can hold");
    // One byte more than the size: a file that grows while it is read is found.
    std::string bytes(static_cast<std::size_t>(opened->size) + 1, '\0');
    std::size_t got = 0;
    // One read may return less than asked, and a signal may interrupt it, so the loop goes on
    // until the end of the file or a full buffer.
    while (got < bytes.size()) {
        const ssize_t n = ::read(opened->fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            throw FolderFileError(shown(folder, relative) +
                                  ": cannot be read: " + std::strerror(errno));
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    // With a size and limit of 10 the buffer holds 11 bytes; if an eleventh arrives, got is 11 and
    // the file is refused.
    if (got > max_size)
        throw FolderFileError(shown(folder, relative) + ": grew past " + std::to_string(max_size) +
                              " bytes while it was read");
    // Drops the spare byte, and the unused tail when the file shrank in the meantime.
    bytes.resize(got);
    return bytes;
}

void write_folder_file(const std::filesystem::path& folder, const std::string& relative,
                       const std::string& bytes) {
    const Fd root = folder_root(folder);
    make_folders(root.get(), folder, relative);
    const auto parent = dos::beneath::parent(root.get(), relative);
    if (!parent) throw FolderFileError(shown(folder, relative) + ": " + open_problem(errno));
    const int dir = parent->dir.get();
    // The temporary file sits in the target's own folder, since a rename cannot cross file
    // systems.
    const std::string temporary = parent->name + ".kineta-new";
    // A leftover of an earlier write, or a link put there, goes first: unlinkat removes the
    // name itself, never what a link names.
    ::unlinkat(dir, temporary.c_str(), 0);
    // The reason is taken first because unlinkat may overwrite errno. The lambda returns the
    // exception and leaves the throw to its caller.
    const auto failed = [&](const char* what) {
        const std::string reason = std::strerror(errno);
        ::unlinkat(dir, temporary.c_str(), 0);
        return std::runtime_error(shown(folder, relative) + ": " + what + ": " + reason);
    };
    {
        // O_EXCL makes the open fail if the name has come back since the unlink, so an existing
        // file or link is never written through. The enclosing block closes the file before the
        // rename.
        const Fd out{::openat(dir, temporary.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644)};
        if (!out) throw failed("cannot be written");
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(out.get(), bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            // A write of zero bytes counts as a failure too; otherwise the loop could spin without
            // progress.
            if (n <= 0) throw failed("cannot be written");
            done += static_cast<std::size_t>(n);
        }
    }
    // Until this call the target is untouched. The rename swaps the name in one step, so a reader
    // opening it finds either the old file or the new one.
    if (::renameat(dir, temporary.c_str(), dir, parent->name.c_str()) != 0)
        throw failed("cannot be replaced");
}

std::optional<std::string> folder_problem(const std::filesystem::path& folder,
                                          const std::string& relative) {
    Fd root = dos::beneath::open_folder(folder.string());
    if (!root) return folder.string() + ": cannot be opened: " + std::strerror(errno);
    // O_PATH needs no read permission on the folder itself, so a folder that cannot be listed
    // still reaches the write check below.
    const Fd fd = dos::beneath::open(root.get(), relative, O_PATH | O_DIRECTORY);
    if (!fd) {
        if (errno == ENOENT) {
            const std::size_t slash = relative.rfind('/');
            // A missing folder is judged by its nearest existing parent: "nvram/a/b" asks about
            // "nvram/a", then "nvram". A missing name without a slash is accepted, which ends the
            // recursion.
            return slash == std::string::npos ? std::nullopt
                                              : folder_problem(folder, relative.substr(0, slash));
        }
        if (errno == ENOTDIR) return shown(folder, relative) + ": is a file, not a folder";
        return shown(folder, relative) + ": " + open_problem(errno);
    }
    // Asked without writing: a read-only file system answers EROFS, missing rights EACCES.
    if (::faccessat(fd.get(), ".", W_OK, AT_EACCESS) != 0)
        return shown(folder, relative) + ": cannot be written: " + std::strerror(errno);
    return std::nullopt;
}

} // namespace launcher
