/*
 * Turns a DOS path into a place on the host in two stages. absolute() works on the text alone: it
 * settles the drive, applies '.' and '..' and upper-cases the names. locate() then walks those
 * parts down from the drive's descriptor, with match() finding the host spelling of a name. The
 * Drive carries two caches from call to call, folders found and listings read, so forget() has to
 * follow a rename or delete. Both stages fail with an empty optional and a DOS code in `error`.
 */
#include "platform/dos/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace dos::paths {

namespace {

bool separator(char c) {
    return c == '\\' || c == '/';
}

using Listing = std::map<std::string, std::string>;

// The entries of the directory open as `dir`: each upper-case name to its first host
// spelling in name order, so the choice never depends on directory order.
std::optional<Listing> read_listing(int dir) {
    // The folder descriptors used here are opened with O_PATH and cannot be read, so "." is opened
    // again for reading. closedir then closes this one and leaves the caller's `dir` open.
    beneath::Fd listing{::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (!listing) return std::nullopt;
    DIR* stream = ::fdopendir(listing.get());
    if (!stream) return std::nullopt;
    listing.release(); // closedir closes it
    Listing out;
    while (const dirent* entry = ::readdir(stream)) {
        const std::string_view host = entry->d_name;
        auto [at, added] = out.try_emplace(upper(host), host);
        // b.Txt and b.txt share the key B.TXT: 'T' (0x54) sorts below 't' (0x74), so b.Txt is kept
        // whichever readdir gives first.
        if (!added && host < at->second) at->second = std::string(host);
    }
    ::closedir(stream);
    return out;
}

// The host spelling of `name` in the directory open as `dir` (`folder` below
// the drive folder): the exact spelling first, else the drive's listing of the folder, read
// once.
std::optional<std::string> match(Drive& drive, int dir, const std::string& folder,
                                 const std::string& name, struct stat& info) {
    // AT_SYMLINK_NOFOLLOW leaves `info` describing a link itself, which is how locate() notices
    // one and checks where it leads.
    if (::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return name;
    auto known = drive.listings.find(folder);
    if (known == drive.listings.end()) {
        auto listing = read_listing(dir);
        if (!listing) return std::nullopt;
        known = drive.listings.emplace(folder, std::move(*listing)).first;
    }
    const auto found = known->second.find(upper(name));
    if (found == known->second.end()) return std::nullopt;
    if (::fstatat(dir, found->second.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return found->second;
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

} // namespace

std::string DosPath::text() const {
    std::string out{drive, ':'};
    if (parts.empty()) return out + '\\';
    for (const auto& part : parts)
        out += '\\' + part;
    return out;
}

bool valid_name(std::string_view name) {
    if (name.empty()) return false;
    if (std::all_of(name.begin(), name.end(), [](char c) { return c == '.'; })) return false;
    for (const char c : name) {
        // Where char is signed, 0xE9 would be negative and fail the test below; as unsigned it is
        // 233 and accepted.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return false;
        if (std::string_view{"\"*?<>|:\\/"}.find(c) != std::string_view::npos) return false;
    }
    return true;
}

std::optional<std::string> device_of(std::string_view name,
                                     const std::vector<std::string>& devices) {
    // The first dot ends the base name, so 'nul.tar.gz' gives NUL; with no dot, npos makes substr
    // take the whole name.
    const std::string base = upper(name.substr(0, name.find('.')));
    for (const auto& device : devices)
        if (iequals(device, base)) return upper(device);
    return std::nullopt;
}

std::optional<DosPath> absolute(std::string_view path, char current_drive, const CwdOf& cwd_of,
                                int& error) {
    error = path_not_found;
    if (path.empty()) return std::nullopt;
    DosPath out;
    out.drive = dos::upper(current_drive);
    if (path.size() >= 2 && path[1] == ':') {
        const char letter = dos::upper(path[0]);
        if (letter < 'A' || letter > 'Z') {
            error = invalid_drive;
            return std::nullopt;
        }
        out.drive = letter;
        path.remove_prefix(2);
    }
    if (!path.empty() && separator(path.front())) {
        // One separator goes here. In '\\server' the second stays and makes the first part empty,
        // which the loop refuses.
        path.remove_prefix(1);
    } else {
        out.parts = cwd_of(out.drive);
    }
    while (!path.empty()) {
        const auto end = std::find_if(path.begin(), path.end(), separator);
        const std::string_view part = path.substr(0, static_cast<std::size_t>(end - path.begin()));
        path.remove_prefix(part.size());
        if (!path.empty()) path.remove_prefix(1);
        // Two separators in a row ('C:\\X', '\\server'); one at the end is allowed.
        if (part.empty()) return std::nullopt;
        if (part == ".") continue;
        if (part == "..") {
            // '..' at the root is refused, not ignored: with WINDOWS current, '..\..\X' removes
            // WINDOWS and then fails.
            if (out.parts.empty()) return std::nullopt;
            out.parts.pop_back();
            continue;
        }
        if (!valid_name(part)) return std::nullopt;
        out.parts.push_back(upper(part));
    }
    error = 0;
    return out;
}

std::optional<fs::path> drive_root(const fs::path& pc_folder, char letter) {
    std::error_code ec;
    for (const char spelling :
         {dos::upper(letter), static_cast<char>(dos::upper(letter) - 'A' + 'a')}) {
        const fs::path candidate = pc_folder / std::string(1, spelling);
        if (fs::symlink_status(candidate, ec).type() == fs::file_type::directory) return candidate;
    }
    return std::nullopt;
}

std::optional<Drive> open_drive(const fs::path& pc_folder, char letter) {
    const auto root = drive_root(pc_folder, letter);
    if (!root) return std::nullopt;
    Drive drive;
    drive.fd = beneath::Fd{::open(root->c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    std::error_code ec;
    drive.path = fs::canonical(*root, ec);
    if (!drive.fd || ec) return std::nullopt;
    return drive;
}

std::optional<Located> locate(Drive& drive, const DosPath& path, int& error) {
    const auto host_of = [&](const std::string& relative) {
        return relative.empty() ? drive.path : drive.path / relative;
    };
    if (path.parts.empty()) return Located{drive.path, "", true, true};
    // The folder that holds the last name, from the folders found before when it is there.
    std::size_t first = 0;
    std::string relative;
    beneath::Fd owned;
    // `at` is borrowed from the drive or from `owned`, which has to stay open while `at` is in
    // use.
    int at = drive.fd.get();
    const DosPath folder{path.drive, {path.parts.begin(), path.parts.end() - 1}};
    const std::string folder_key = folder.text();
    if (const auto known = drive.folders.find(folder_key); known != drive.folders.end()) {
        owned = drive.open(known->second, O_PATH | O_DIRECTORY);
        if (owned) {
            at = owned.get();
            relative = known->second;
            // The walk resumes at the last name: for C:\A\B\F.TXT with C:\A\B known, `first` is 2
            // and one look-up is left.
            first = folder.parts.size();
        } else {
            // A kept folder that no longer opens puts the other entries in doubt as well; the walk
            // restarts at the drive folder.
            drive.forget();
        }
    }
    for (std::size_t i = first; i < path.parts.size(); ++i) {
        const bool last = i + 1 == path.parts.size();
        // Reaching the last name with `first` at 0 means the folders above it were opened one by
        // one, so their host path is worth keeping.
        if (last && first == 0) drive.folders[folder_key] = relative;
        struct stat info {};
        const auto host = match(drive, at, relative, path.parts[i], info);
        if (!host) {
            if (!last) {
                error = path_not_found;
                return std::nullopt;
            }
            // A missing last name is a result, not a failure: `error` stays as it was and the
            // caller learns where to create the entry.
            return Located{host_of(joined(relative, path.parts[i])),
                           joined(relative, path.parts[i]), false, false};
        }
        relative = joined(relative, *host);
        beneath::Fd entry;
        if (S_ISLNK(info.st_mode)) {
            // Followed only while it stays inside the drive folder.
            entry = drive.open(relative, O_PATH);
            if (!entry || ::fstat(entry.get(), &info) != 0) {
                error = access_denied;
                return std::nullopt;
            }
        }
        const bool directory = S_ISDIR(info.st_mode);
        // Pipes, sockets and host devices are no DOS files (opening a pipe would wait).
        if (!directory && !S_ISREG(info.st_mode)) {
            error = last ? file_not_found : path_not_found;
            return std::nullopt;
        }
        if (last) return Located{host_of(relative), relative, true, directory};
        if (!directory) {
            error = path_not_found;
            return std::nullopt;
        }
        // A followed link is already open. A real folder is opened by its one name from `at`, and
        // O_NOFOLLOW refuses one swapped for a link since match().
        if (!entry)
            entry = beneath::Fd{
                ::openat(at, host->c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
        if (!entry) {
            error = path_not_found;
            return std::nullopt;
        }
        // The move closes the previous folder, so it must come after the openat that used `at`.
        owned = std::move(entry);
        at = owned.get();
    }
    return std::nullopt; // not reached: the last name returns above
}

} // namespace dos::paths
