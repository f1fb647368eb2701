#include "platform/win16/module_images.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace win16 {

namespace {

// The build's libraries: filled at start-up, before any machine runs.
std::vector<fs::path>& libraries() {
    static std::vector<fs::path> registered;
    return registered;
}

// True when the file at `path` holds exactly `image`.
bool holds(const fs::path& path, std::string_view image) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::array<char, 65536> block;
    std::size_t at = 0;
    while (at < image.size()) {
        const std::size_t want = std::min(block.size(), image.size() - at);
        in.read(block.data(), static_cast<std::streamsize>(want));
        if (static_cast<std::size_t>(in.gcount()) != want) return false;
        if (std::memcmp(block.data(), image.data() + at, want) != 0) return false;
        at += want;
    }
    return in.peek() == std::ifstream::traits_type::eof();
}

// True when the host has the library at `path` mapped already (its statics are in use).
bool mapped(const fs::path& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!handle) return false;
    dlclose(handle);
    return true;
}

// How many copies of one library a run may need at once: one per Windows running in this
// process beside the one that has the library itself.
constexpr int max_copies = 16;

} // namespace

void register_module_library(const fs::path& library) {
    const fs::path absolute = fs::absolute(library).lexically_normal();
    auto& all = libraries();
    if (std::find(all.begin(), all.end(), absolute) == all.end()) all.push_back(absolute);
}

ModuleImages::~ModuleImages() {
    if (folder_.empty()) return;
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

const std::vector<ModuleImages::Known>& ModuleImages::known() {
    // Libraries registered after the first look (a test installing one more) are taken in.
    if (!known_ || known_->size() != libraries().size()) {
        known_.emplace();
        for (const fs::path& library : libraries()) {
            std::error_code error;
            const auto size = fs::file_size(library, error);
            known_->push_back({library, error ? 0 : size});
        }
    }
    return *known_;
}

std::size_t ModuleImages::largest() {
    std::uintmax_t most = 0;
    for (const Known& k : known())
        most = std::max(most, k.size);
    return static_cast<std::size_t>(most);
}

std::optional<fs::path> ModuleImages::identify(std::string_view image) {
    if (image.empty()) return std::nullopt;
    for (const Known& k : known())
        if (k.size == image.size() && holds(k.library, image)) return k.library;
    return std::nullopt;
}

fs::path ModuleImages::copy_of(const fs::path& library, int n, std::string& error) {
    std::error_code failed;
    if (folder_.empty()) {
        std::string pattern = (fs::temp_directory_path(failed) / "kineta-modules-XXXXXX").string();
        if (failed || !mkdtemp(pattern.data())) {
            error = "cannot make a folder for copies of the module";
            return {};
        }
        folder_ = pattern;
    }
    const fs::path copy = folder_ / (library.stem().string() + "-" + std::to_string(n) +
                                     library.extension().string());
    if (!fs::exists(copy, failed) && !fs::copy_file(library, copy, failed)) {
        error = "cannot copy the module";
        return {};
    }
    return copy;
}

std::shared_ptr<void> ModuleImages::map(const fs::path& library, std::string& error) {
    // The library itself when nothing in this process has it mapped, else the first copy that
    // is free: a module's statics are its own at every load.
    fs::path path = library;
    for (int n = 1; mapped(path); ++n) {
        if (n > max_copies) {
            error = "too many copies of the module in use";
            return nullptr;
        }
        path = copy_of(library, n, error);
        if (path.empty()) return nullptr;
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        error = why ? why : "the host refused the library";
        return nullptr;
    }
    return std::shared_ptr<void>(handle, [](void* h) { dlclose(h); });
}

} // namespace win16
