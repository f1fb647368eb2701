// Host file calls confined to a folder. A PC folder is something people copy, share and
// unpack, so a name inside it may be a symbolic link to anywhere: every open, create, rename
// and delete in it starts from the folder's descriptor and resolves beneath it. A link is
// followed only while it stays beneath the folder (a relative link that does not climb out);
// an absolute link, or one whose '..' climbs above the folder, fails with EXDEV.
#pragma once
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace dos::beneath {

// An owned file descriptor.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_ = -1;
};

// Opens `relative` ('/'-separated, host spelling) beneath the directory open as `dir`, with
// open(2)'s `flags` and `mode` (O_CLOEXEC is always added). O_NOFOLLOW refuses a link as the
// last component. On failure the Fd is closed and errno says why (EXDEV: it leads out).
// Uses openat2(RESOLVE_BENEATH) where the kernel has it, else `open_by_walk`. With
// `dir_path`, the folder's own canonical host path, an absolute link that names a place
// inside it is followed too (the kernel refuses every absolute link; the walk then decides).
Fd open(int dir, std::string_view relative, int flags, mode_t mode = 0,
        std::string_view dir_path = {});

// The same rule by a walk from directory descriptors with O_NOFOLLOW, reading each link on
// the way: for kernels without openat2, and for the tests, which hold both to one table.
Fd open_by_walk(int dir, std::string_view relative, int flags, mode_t mode = 0,
                std::string_view dir_path = {});

// The directory that holds the last component of `relative`, opened beneath `dir`, and that
// component: for mkdirat, unlinkat and renameat, which never follow a last link. nullopt
// (errno set) when the directory cannot be reached beneath `dir` or the name is '.' or '..'.
struct Parent {
    Fd dir;
    std::string name;
};
std::optional<Parent> parent(int dir, std::string_view relative, std::string_view dir_path = {});

// Opens a folder given by a host path: the root from which the calls above start.
Fd open_folder(const std::string& path);

} // namespace dos::beneath
