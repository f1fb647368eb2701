/*
 * Opens files under a directory descriptor without letting names or links lead above it. open asks
 * the kernel first and falls back to open_by_walk, which takes the path one name at a time,
 * holding a stack of open directories and a queue of names still to resolve. parent uses open for
 * the folder part and hands back the last name unresolved. Failures come back as an empty Fd or
 * nullopt with the reason in errno, so nothing may disturb errno on the way out.
 */
#include "platform/dos/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <filesystem>
#include <vector>

namespace dos::beneath {

namespace {

// The links one resolution may pass through, as the kernel allows.
constexpr int max_links = 40;

// Empty parts and '.' are dropped, but '..' is kept for the walk to judge: "a//./b/../c" gives a,
// b, .., c.
std::deque<std::string> components(std::string_view path) {
    std::deque<std::string> parts;
    while (!path.empty()) {
        const std::size_t end = path.find('/');
        const std::string_view part = path.substr(0, end);
        if (!part.empty() && part != ".") parts.emplace_back(part);
        if (end == std::string_view::npos) break;
        path.remove_prefix(end + 1);
    }
    return parts;
}

// `target`, an absolute path, relative to `folder` when it lies inside it (by its names).
std::optional<std::string> inside_of(std::string_view folder, const std::string& target) {
    if (folder.empty()) return std::nullopt;
    const std::filesystem::path normal = std::filesystem::path(target).lexically_normal();
    const std::filesystem::path relative = normal.lexically_relative(std::filesystem::path(folder));
    // With folder /pc/C, the target /pc/C/SUB/IN.TXT gives "SUB/IN.TXT", /pc/D gives "../D" and is
    // refused, and the folder itself gives an empty string.
    if (relative.empty() || *relative.begin() == "..") return std::nullopt;
    return relative == "." ? std::string() : relative.string();
}

Fd fail(int error) {
    errno = error;
    return Fd{};
}

#ifdef SYS_openat2
// nullopt when the kernel has no openat2.
std::optional<Fd> open_by_kernel(int dir, std::string_view relative, int flags, mode_t mode) {
    open_how how{};
    how.flags = static_cast<unsigned>(flags | O_CLOEXEC);
    // openat2 fails with EINVAL on a mode it has no use for, where open(2) ignores it, so a plain
    // read must pass 0.
    how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const std::string path = relative.empty() ? std::string(".") : std::string(relative);
    for (int attempt = 0; attempt < 8; ++attempt) {
        const long fd = syscall(SYS_openat2, dir, path.c_str(), &how, sizeof how);
        if (fd >= 0) return Fd{static_cast<int>(fd)};
        // EAGAIN: a rename elsewhere raced the check of '..'; the kernel asks to try again.
        if (errno == EAGAIN) continue;
        // EPERM counts as a missing call too, since a sandbox's system call filter may answer that
        // way; the caller then walks instead.
        if (errno == ENOSYS || errno == EPERM) return std::nullopt;
        return Fd{};
    }
    return Fd{};
}
#endif

} // namespace

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

Fd open(int dir, std::string_view relative, int flags, mode_t mode, std::string_view dir_path) {
#ifdef SYS_openat2
    if (auto fd = open_by_kernel(dir, relative, flags, mode)) {
        // Only EXDEV with a known folder path gets a second opinion from the walk; any other
        // kernel result is final.
        if (*fd || errno != EXDEV || dir_path.empty()) return std::move(*fd);
    }
#endif
    return open_by_walk(dir, relative, flags, mode, dir_path);
}

Fd open_by_walk(int dir, std::string_view relative, int flags, mode_t mode,
                std::string_view dir_path) {
    // components would drop the leading slash and turn an absolute path into a relative one, so it
    // is refused first.
    if (!relative.empty() && relative.front() == '/') return fail(EXDEV);
    std::deque<std::string> left = components(relative);
    // The directories from `dir` down to where the walk is; [0] is `dir` itself.
    std::vector<Fd> stack;
    // A fresh descriptor, so that the stack owns all its entries and never closes the caller's
    // `dir`.
    stack.emplace_back(::openat(dir, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!stack.back()) return Fd{};
    int links = 0;
    while (!left.empty()) {
        const std::string name = std::move(left.front());
        left.pop_front();
        const bool last = left.empty();
        const int at = stack.back().get();
        if (name == "..") {
            // Going up means dropping the top descriptor, not opening '..', so a directory moved
            // meanwhile cannot lead the walk elsewhere. With one entry left the walk is at `dir`
            // and may not climb.
            if (stack.size() == 1) return fail(EXDEV);
            stack.pop_back();
            if (last) return Fd{::openat(stack.back().get(), ".", flags | O_CLOEXEC, mode)};
            continue;
        }
        struct stat info {};
        const bool exists = ::fstatat(at, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
        // A missing name is not yet an error, because the last one may be about to be created.
        if (!exists && errno != ENOENT) return Fd{};
        if (exists && S_ISLNK(info.st_mode)) {
            if (last && (flags & O_NOFOLLOW)) return fail(ELOOP);
            if (last && (flags & O_CREAT) && (flags & O_EXCL)) return fail(EEXIST);
            if (++links > max_links) return fail(ELOOP);
            std::string target(static_cast<std::size_t>(info.st_size) + 1, '\0');
            const ssize_t length = ::readlinkat(at, name.c_str(), target.data(), target.size());
            if (length < 0) return Fd{};
            target.resize(static_cast<std::size_t>(length));
            if (target.empty()) return fail(ENOENT);
            if (target.front() == '/') {
                const auto inside = inside_of(dir_path, target);
                if (!inside) return fail(EXDEV);
                // From the top again: the link named the place from the folder's root.
                stack.resize(1);
                target = *inside;
            }
            std::deque<std::string> inner = components(target);
            // The link's names go ahead of those still left, and the stack stays at the directory
            // holding the link: with ALIAS pointing to SUB, ALIAS/IN.TXT goes on as SUB/IN.TXT.
            left.insert(left.begin(), inner.begin(), inner.end());
            if (left.empty()) return Fd{::openat(stack.back().get(), ".", flags | O_CLOEXEC, mode)};
            continue;
        }
        // O_NOFOLLOW covers a name replaced by a link after the fstatat above: it is not followed.
        if (last) return Fd{::openat(at, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode)};
        if (!exists) return Fd{};
        Fd next{::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
        if (!next) return Fd{};
        stack.push_back(std::move(next));
    }
    // Reached only when the path held no names at all, such as "" or ".": opens `dir` itself.
    return Fd{::openat(stack.back().get(), ".", flags | O_CLOEXEC, mode)};
}

std::optional<Parent> parent(int dir, std::string_view relative, std::string_view dir_path) {
    while (!relative.empty() && relative.back() == '/')
        relative.remove_suffix(1);
    const std::size_t slash = relative.rfind('/');
    const std::string_view folder =
        slash == std::string_view::npos ? std::string_view{} : relative.substr(0, slash);
    std::string name(slash == std::string_view::npos ? relative : relative.substr(slash + 1));
    // "A/B//" splits into folder "A" and name "B"; an empty path ends here as well, with EINVAL.
    if (name.empty() || name == "." || name == "..") {
        errno = EINVAL;
        return std::nullopt;
    }
    Fd holder = open(dir, folder, O_PATH | O_DIRECTORY, 0, dir_path);
    if (!holder) return std::nullopt;
    return Parent{std::move(holder), std::move(name)};
}

Fd open_folder(const std::string& path) {
    return Fd{::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
}

} // namespace dos::beneath
