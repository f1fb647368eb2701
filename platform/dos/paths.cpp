#include "platform/dos/paths.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace dos::paths {

namespace {

bool separator(char c) {
    return c == '\\' || c == '/';
}

// `inner` is `root` or lies below it (both canonical).
bool within(const fs::path& root, const fs::path& inner) {
    auto r = root.begin();
    auto i = inner.begin();
    for (; r != root.end(); ++r, ++i) {
        if (i == inner.end() || *r != *i) return false;
    }
    return true;
}

// The host spelling of `name` in `dir`: the exact upper-case spelling first, else the first
// case-insensitive match in name order, so the choice never depends on directory order.
std::optional<std::string> match(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    if (fs::symlink_status(dir / name, ec).type() != fs::file_type::not_found && !ec) return name;
    std::vector<std::string> found;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string host = it->path().filename().string();
        if (iequals(host, name)) found.push_back(host);
    }
    if (found.empty()) return std::nullopt;
    return *std::min_element(found.begin(), found.end());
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
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return false;
        if (std::string_view{"\"*?<>|:\\/"}.find(c) != std::string_view::npos) return false;
    }
    return true;
}

std::optional<std::string> device_of(std::string_view name,
                                     const std::vector<std::string>& devices) {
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
        if (fs::is_directory(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

std::optional<Located> locate(const fs::path& root, const DosPath& path, int& error) {
    std::error_code ec;
    const fs::path base = fs::canonical(root, ec);
    if (ec) {
        error = invalid_drive;
        return std::nullopt;
    }
    fs::path at = base;
    for (std::size_t i = 0; i < path.parts.size(); ++i) {
        const bool last = i + 1 == path.parts.size();
        const auto host = match(at, path.parts[i]);
        if (!host) {
            if (!last) {
                error = path_not_found;
                return std::nullopt;
            }
            return Located{at / path.parts[i], false, false};
        }
        fs::path entry = at / *host;
        if (fs::is_symlink(fs::symlink_status(entry, ec))) {
            fs::path target = fs::canonical(entry, ec);
            if (ec || !within(base, target)) {
                error = access_denied;
                return std::nullopt;
            }
            entry = target;
        }
        const auto type = fs::status(entry, ec).type();
        const bool directory = type == fs::file_type::directory;
        // Pipes, sockets and host devices are no DOS files (opening a pipe would wait).
        if (!directory && type != fs::file_type::regular) {
            error = last ? access_denied : path_not_found;
            return std::nullopt;
        }
        if (!last && !directory) {
            error = path_not_found;
            return std::nullopt;
        }
        at = entry;
        if (last) return Located{at, true, directory};
    }
    return Located{at, true, true};
}

} // namespace dos::paths
