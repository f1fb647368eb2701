#include "tools/kineta-pc/sweep_copy.h"

#include "tools/kineta-pc/pc_folder.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace launcher {

namespace {

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The entry of `folder` named `name` without regard to case, or where a new one goes. A link
// is refused: the change would land wherever it points.
fs::path entry_in(const fs::path& folder, const std::string& name) {
    std::error_code error;
    fs::path found = folder / upper(name);
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (upper(entry.path().filename().string()) == upper(name)) found = entry.path();
    if (fs::is_symlink(fs::symlink_status(found, error)))
        throw std::runtime_error(found.string() + ": is a link");
    return found;
}

std::vector<std::string> parts_of(const std::string& dos_path) {
    std::vector<std::string> parts;
    std::string part;
    for (const char c : dos_path.substr(3)) {
        if (c != '\\') {
            part += c;
            continue;
        }
        if (!part.empty()) parts.push_back(part);
        part.clear();
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

// One file change of the case, the drive folder and directories made as needed, names
// matched without regard to case as DOS does. The plan has checked that every part of the
// path is a plain name.
void apply_edit(const fs::path& pc, const FileEdit& edit) {
    const std::vector<std::string> parts = parts_of(edit.dos_path);
    if (parts.empty()) throw std::runtime_error(edit.dos_path + ": not a file");
    fs::path at = entry_in(pc, edit.dos_path.substr(0, 1));
    if (!edit.text) {
        for (const std::string& name : parts)
            at = entry_in(at, name);
        fs::remove(at);
        return;
    }
    fs::create_directories(at);
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        at = entry_in(at, parts[i]);
        fs::create_directories(at);
    }
    at = entry_in(at, parts.back());
    std::ofstream out(at, std::ios::binary | std::ios::trunc);
    out << *edit.text;
    if (!out) throw std::runtime_error("cannot write " + at.string());
}

} // namespace

CaseCopies::CaseCopies(const std::vector<SweepCase>& cases, const fs::path& folder) {
    fs::create_directories(folder);
    for (const SweepCase& c : cases) {
        if (c.base_is_folder || templates_.count(c.base)) continue;
        auto made = std::make_unique<Made>();
        made->folder = folder / std::to_string(templates_.size());
        templates_.emplace(c.base, std::move(made));
    }
}

void CaseCopies::make(const SweepCase& c, const fs::path& pc) const {
    fs::path base = c.base;
    if (!c.base_is_folder) {
        Made& made = *templates_.at(c.base);
        // A failure leaves the flag unset: the next case of the template tries again.
        std::call_once(made.once, [&] {
            fs::remove_all(made.folder);
            make_pc_folder(made.folder, find_template(templates_folder(), c.base));
        });
        base = made.folder;
    }
    fs::copy(base, pc, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    std::ofstream machine(pc / machine_file_name, std::ios::binary | std::ios::trunc);
    machine << c.machine_toml;
    if (!machine) throw std::runtime_error("cannot write " + (pc / machine_file_name).string());
    machine.close();
    for (const FileEdit& edit : c.files)
        apply_edit(pc, edit);
}

} // namespace launcher
