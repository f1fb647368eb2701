#include "tools/kineta-pc/pc_folder.h"

#include "platform/dos/stub.h"
#include "tools/kineta-pc/machine_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace launcher {

namespace {

// One read of the size the file has now, then whatever it grew by (the DLLs are read at every
// run).
std::optional<std::string> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    std::string bytes(error ? 0 : static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    char more[4096];
    while (in) {
        in.read(more, sizeof more);
        bytes.append(more, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) return std::nullopt;
    return bytes;
}

// Writes through a temporary file in the same folder, so a failed write leaves the old file.
void write_bytes(const fs::path& path, const std::string& bytes) {
    const fs::path temporary = path.parent_path() / (path.filename().string() + ".kineta-new");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            throw std::runtime_error("cannot write " + path.string());
        }
    }
    fs::rename(temporary, path);
}

bool same_name(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) ==
               std::toupper(static_cast<unsigned char>(y));
    });
}

// The entry of `folder` named `name` without regard to case, else `folder/name`.
fs::path dos_entry(const fs::path& folder, const std::string& name) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (same_name(entry.path().filename().string(), name)) return entry.path();
    return folder / name;
}

std::string upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A relative path inside the PC folder, never leaving it.
fs::path inside(const fs::path& root, const std::string& relative, const Table& table,
                const toml::node& at) {
    const fs::path path = fs::path(relative).lexically_normal();
    if (relative.empty() || path.is_absolute() || *path.begin() == ".." || path == ".")
        table.fail_at(at, "must name a path inside the PC folder, not '" + relative + "'");
    return root / path;
}

std::string stub_bytes(const std::string& program) {
    const auto stub = dos::program_stub(program);
    return std::string(stub.begin(), stub.end());
}

std::string driver_bytes(const std::string& driver, std::uint16_t version) {
    const auto stub = dos::driver_stub(driver, version);
    return std::string(stub.begin(), stub.end());
}

// The maker's DLLs that the build makes (not product: they belong on the PC's own disk), by
// module name, and where a PC folder keeps each of them current with the build.
struct MakerDll {
    const char* name;
    const char* built;
    const char* installed; // relative to the PC folder
};
const MakerDll maker_dlls[] = {
#ifdef KINETA_JEXMAIN_DLL
    {"JEXMAIN", KINETA_JEXMAIN_DLL, "C/WINDOWS/SYSTEM/JEXMAIN.DLL"},
#endif
    {nullptr, nullptr, nullptr},
};

std::optional<std::string> maker_dll_bytes(const std::string& name) {
    for (const MakerDll& dll : maker_dlls)
        if (dll.name && same_name(dll.name, name)) return read_bytes(dll.built);
    return std::nullopt;
}

constexpr const char* template_file_name = "template.toml";

// A template's template.toml: the template whose drives it starts from, the folders to make
// and the stubs ([[program]] file, name; [[driver]] file, name, version).
struct TemplateExtras {
    std::optional<std::string> based_on;
    std::vector<fs::path> folders;
    struct Stub {
        fs::path file; // relative to the PC folder
        std::string bytes;
    };
    std::vector<Stub> stubs;
};

TemplateExtras read_template_extras(const fs::path& template_folder) {
    TemplateExtras extras;
    const fs::path list = template_folder / template_file_name;
    if (!fs::exists(list)) return extras;
    const auto text = read_bytes(list);
    if (!text) throw InputError(list.string() + ": cannot be read");
    Document document(*text, list.string());
    Table root = document.root();
    extras.based_on = root.string("based_on");
    const fs::path none;
    if (const toml::node* folders = root.node("folders")) {
        const auto* array = folders->as_array();
        if (!array) root.fail_at(*folders, "folders: must be an array of strings");
        for (const toml::node& folder : *array) {
            const auto* name = folder.as_string();
            if (!name) root.fail_at(folder, "folders: must be an array of strings");
            extras.folders.push_back(inside(none, name->get(), root, folder));
        }
    }
    for (Table& program : root.tables("program")) {
        const auto file = program.string("file");
        const auto name = program.string("name");
        if (!file || !name) program.fail_here("[[program]] needs file and name");
        extras.stubs.push_back(
            {inside(none, *file, program, *program.node("file")), stub_bytes(*name)});
    }
    for (Table& dll : root.tables("dll")) {
        const auto file = dll.string("file");
        const auto name = dll.string("name");
        if (!file || !name) dll.fail_here("[[dll]] needs file and name");
        const auto bytes = maker_dll_bytes(*name);
        if (!bytes) dll.fail_at(*dll.node("name"), "the build makes no DLL named '" + *name + "'");
        extras.stubs.push_back({inside(none, *file, dll, *dll.node("file")), *bytes});
    }
    for (Table& driver : root.tables("driver")) {
        const auto file = driver.string("file");
        const auto name = driver.string("name");
        const auto version = driver.integer("version", 0, 0xFFFF);
        if (!file || !name || !version) driver.fail_here("[[driver]] needs file, name and version");
        extras.stubs.push_back({inside(none, *file, driver, *driver.node("file")),
                                driver_bytes(*name, static_cast<unsigned>(*version))});
    }
    root.check_all_taken();
    return extras;
}

// Copies a template's files into `target`, its base template's first.
void copy_template(const fs::path& folder, const fs::path& target, int depth) {
    if (depth > 8) throw InputError(folder.string() + ": templates based on each other in a loop");
    const TemplateExtras extras = read_template_extras(folder);
    if (extras.based_on) {
        const fs::path base = folder.parent_path() / *extras.based_on;
        if (extras.based_on->find_first_of("/\\.") != std::string::npos || !fs::is_directory(base))
            throw InputError((folder / template_file_name).string() + ": no template named '" +
                             *extras.based_on + "'");
        copy_template(base, target, depth + 1);
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // The machine file is the chosen template's alone, copied by the caller.
        if (name == template_file_name || name == machine_file_name) continue;
        fs::copy(entry.path(), target / name,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    for (const fs::path& made : extras.folders)
        fs::create_directories(target / made);
    for (const auto& stub : extras.stubs) {
        fs::create_directories((target / stub.file).parent_path());
        write_bytes(target / stub.file, stub.bytes);
    }
}

} // namespace

void require_pc_folder(const fs::path& folder) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) throw InputError(folder.string() + ": no such PC folder");
    if (!fs::is_regular_file(folder / machine_file_name, error))
        throw InputError(folder.string() + ": not a PC folder (it has no " +
                         std::string(machine_file_name) + ")");
}

fs::path templates_folder() {
    return KINETA_MACHINES_DIR;
}

std::vector<TemplateInfo> list_templates(const fs::path& templates) {
    std::vector<TemplateInfo> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(templates, error)) {
        const fs::path machine = entry.path() / machine_file_name;
        if (!fs::is_regular_file(machine, error)) continue;
        std::string description;
        try {
            description = read_machine_file(machine).name;
        } catch (const std::exception& bad) {
            description = std::string("(bad machine file: ") + bad.what() + ")";
        }
        found.push_back({entry.path().filename().string(), description, entry.path()});
    }
    std::sort(found.begin(), found.end(),
              [](const TemplateInfo& a, const TemplateInfo& b) { return a.name < b.name; });
    return found;
}

TemplateInfo find_template(const fs::path& templates, const std::string& name) {
    const auto all = list_templates(templates);
    for (const auto& info : all)
        if (info.name == name) return info;
    std::string names;
    for (const auto& info : all)
        names += (names.empty() ? "" : ", ") + info.name;
    throw InputError("no template named '" + name + "' (there are: " + names + ")");
}

void make_pc_folder(const fs::path& target, const TemplateInfo& from) {
    std::error_code error;
    if (fs::exists(target, error) &&
        (!fs::is_directory(target, error) || !fs::is_empty(target, error)))
        throw InputError(target.string() + ": already exists and is not empty");
    const fs::path parent = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    if (!fs::is_directory(parent, error)) throw InputError(parent.string() + ": no such folder");

    // Made beside the target and renamed into place: a failure leaves nothing half made.
    const fs::path building = parent / ("." + target.filename().string() + ".kineta-new");
    fs::remove_all(building, error);
    try {
        fs::create_directory(building);
        copy_template(from.folder, building, 0);
        fs::copy_file(from.folder / machine_file_name, building / machine_file_name);
        fs::create_directories(building / "nvram");
        refresh_product_files(building);
        fs::rename(building, target);
    } catch (...) {
        fs::remove_all(building, error);
        throw;
    }
}

namespace {

// The product files made from the build's code, and the Windows DLLs as the build made them
// (paths from the build, when it makes them).
std::vector<ProductFile> stub_files() {
    return {
        {"SETUP.EXE", stub_bytes("setup")},
        {"VDXSETUP.EXE", stub_bytes("vdxsetup")},
        {"KINDRV.SYS", driver_bytes("vizzdrv", 0x0120)},
    };
}

std::vector<std::pair<const char*, const char*>> built_modules() {
    std::vector<std::pair<const char*, const char*>> modules;
#ifdef KINETA_SETUPAUX_DLL
    modules.emplace_back("SETUPAUX.DLL", KINETA_SETUPAUX_DLL);
#endif
#ifdef KINETA_NVRESET_DLL
    modules.emplace_back("NVRESET.DLL", KINETA_NVRESET_DLL);
#endif
    return modules;
}

// Whether the file at `path` holds exactly what `next` gives, block by block: every run
// checks the files on A: against the build, and nothing needs to be held whole for that.
template <class Next> bool holds(const fs::path& path, std::uintmax_t size, Next next) {
    std::error_code error;
    if (fs::file_size(path, error) != size || error) return false;
    std::ifstream in(path, std::ios::binary);
    std::array<char, 64 * 1024> block;
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got > 0 && !next(std::string_view(block.data(), got))) return false;
    }
    return !in.bad() && next(std::string_view());
}

bool holds(const fs::path& path, std::string_view bytes) {
    return holds(path, bytes.size(), [&](std::string_view block) {
        if (block.empty()) return bytes.empty();
        if (!bytes.starts_with(block)) return false;
        bytes.remove_prefix(block.size());
        return true;
    });
}

// Whether two files hold the same bytes.
bool same_files(const fs::path& a, const fs::path& b) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(a, error);
    if (error) return false;
    std::ifstream other(a, std::ios::binary);
    std::string expected;
    return holds(b, size, [&](std::string_view block) {
        if (block.empty()) return other.peek() == std::ifstream::traits_type::eof();
        expected.resize(block.size());
        other.read(expected.data(), static_cast<std::streamsize>(block.size()));
        return static_cast<std::size_t>(other.gcount()) == block.size() && expected == block;
    });
}

} // namespace

std::vector<ProductFile> product_files() {
    std::vector<ProductFile> files = stub_files();
    for (const auto& [name, built] : built_modules())
        if (auto bytes = read_bytes(built)) files.push_back({name, std::move(*bytes)});
    return files;
}

void refresh_product_files(const fs::path& folder) {
    const fs::path disk = dos_entry(folder, "A");
    fs::create_directories(disk);
    for (const ProductFile& file : stub_files()) {
        const fs::path path = dos_entry(disk, upper(file.name));
        if (!holds(path, file.bytes)) write_bytes(path, file.bytes);
    }
    // A DLL is read whole only when the copy on the disk differs from the build's.
    const auto refresh = [](const fs::path& built, const fs::path& path) {
        if (same_files(built, path)) return;
        if (const auto bytes = read_bytes(built)) write_bytes(path, *bytes);
    };
    for (const auto& [name, built] : built_modules())
        refresh(built, dos_entry(disk, name));
    // A maker's DLL the template installed stays current with the build; one that was
    // removed stays removed.
    for (const MakerDll& dll : maker_dlls) {
        if (!dll.name) continue;
        const fs::path path = folder / dll.installed;
        std::error_code error;
        if (fs::is_regular_file(path, error)) refresh(dll.built, path);
    }
}

fs::path default_pc_folder() {
    fs::path data;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && fs::path(xdg).is_absolute())
        data = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        data = fs::path(home) / ".local" / "share";
    else
        throw InputError("no data folder for the default PC: set HOME or XDG_DATA_HOME");
    return data / "kineta-pc" / "default";
}

} // namespace launcher
