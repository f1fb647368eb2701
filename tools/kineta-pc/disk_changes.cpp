#include "tools/kineta-pc/disk_changes.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace launcher {

namespace {

bool is_drive_folder(const fs::directory_entry& entry) {
    const std::string name = entry.path().filename().string();
    return entry.is_directory() && name.size() == 1 &&
           std::isalpha(static_cast<unsigned char>(name[0]));
}

std::string dos_path(char drive, const fs::path& relative) {
    std::string path{static_cast<char>(std::toupper(static_cast<unsigned char>(drive))), ':'};
    for (const auto& part : relative)
        path += "\\" + part.string();
    return path;
}

} // namespace

DiskSnapshot DiskSnapshot::take(const fs::path& pc_folder) {
    DiskSnapshot snapshot;
    std::error_code error;
    for (const auto& drive : fs::directory_iterator(pc_folder, error)) {
        if (!is_drive_folder(drive)) continue;
        const char letter = drive.path().filename().string()[0];
        for (auto it = fs::recursive_directory_iterator(drive.path(), error);
             it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (error) break;
            if (!it->is_regular_file(error)) continue;
            std::ifstream in(it->path(), std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
            snapshot.files_[dos_path(letter, fs::relative(it->path(), drive.path()))] =
                Entry{bytes.size(), std::hash<std::string>{}(bytes)};
        }
    }
    return snapshot;
}

std::vector<FileChange> DiskSnapshot::changes_to(const DiskSnapshot& after) const {
    std::vector<FileChange> changes;
    for (const auto& [path, entry] : files_) {
        const auto found = after.files_.find(path);
        if (found == after.files_.end())
            changes.push_back({path, "deleted"});
        else if (!(found->second == entry))
            changes.push_back({path, "changed"});
    }
    for (const auto& [path, entry] : after.files_)
        if (!files_.contains(path)) changes.push_back({path, "created"});
    std::sort(changes.begin(), changes.end(),
              [](const FileChange& a, const FileChange& b) { return a.path < b.path; });
    return changes;
}

} // namespace launcher
