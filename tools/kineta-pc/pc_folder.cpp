#include "tools/kineta-pc/pc_folder.h"

#include "platform/dos/stub.h"
#include "tools/kineta-pc/folder_files.h"
#include "tools/kineta-pc/machine_file.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace launcher {

namespace {

// One read of the size the file has now, then whatever it grew by (the build's DLLs are read
// at every run).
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
        // Closing flushes the last buffered bytes, so the check has to come after it; a full disk
        // may show only here.
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            throw std::runtime_error("cannot write " + path.string());
        }
    }
    // Replaces the old file in one step. Both names are in the same folder, so the rename does not
    // have to cross file systems.
    fs::rename(temporary, path);
}

// Names of different length are unequal, as std::equal gets both ends. The casts matter because
// toupper is undefined for negative char values.
bool same_name(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) ==
               std::toupper(static_cast<unsigned char>(y));
    });
}

// The entry of `folder` named `name` without regard to case, else `folder/name`.
fs::path dos_entry(const fs::path& folder, const std::string& name) {
    // With the error code a missing folder gives an empty iteration instead of an exception, and
    // the plain path below is returned.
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
    // Normalizing first exposes paths that climb out later on: C/../../X becomes ../X and is
    // refused, while C/../D becomes D and is accepted. C/.. becomes a single dot, the PC folder
    // itself, and is refused too. The test for an empty text must stay first, since an empty path
    // has no first element to look at.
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
    {"JEXMAIN", KINETA_JEXMAIN_DLL, "C/WINDOWS/SYSTEM/JEXMAIN.DLL"},
};

std::optional<std::string> maker_dll_bytes(const std::string& name) {
    for (const MakerDll& dll : maker_dlls)
        if (same_name(dll.name, name)) return read_bytes(dll.built);
    return std::nullopt;
}

constexpr const char* template_file_name = "template.toml";

// A template's template.toml: the template whose drives it starts from, the folders to make
// and the stubs ([[program]] file, name; [[driver]] file, name, version).
struct TemplateExtras {
    std::optional<std::string> based_on;
    std::vector<fs::path> folders;
    // Holds the content of the [[dll]] entries as well as the generated programs and drivers.
    struct Stub {
        fs::path file; // relative to the PC folder
        std::string bytes;
    };
    std::vector<Stub> stubs;
};

// A template without a list is valid and gives empty extras. Nothing is written here; the paths
// stay relative until copy_template puts them under its target.
TemplateExtras read_template_extras(const fs::path& template_folder) {
    TemplateExtras extras;
    const fs::path list = template_folder / template_file_name;
    if (!fs::exists(list)) return extras;
    const auto text = read_bytes(list);
    if (!text) throw InputError(list.string() + ": cannot be read");
    Document document(*text, list.string());
    Table root = document.root();
    extras.based_on = root.string("based_on");
    // An empty root makes inside() return the checked path still relative.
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
    // Programs, DLLs and drivers are queued in this order and written in it, so if two entries
    // name the same file, the later one wins.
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
        // The range makes the value fit the 16 bits that driver_bytes takes. Version 0 is allowed:
        // the check below asks whether the key was given, not whether it is zero.
        const auto version = driver.integer("version", 0, 0xFFFF);
        if (!file || !name || !version) driver.fail_here("[[driver]] needs file, name and version");
        extras.stubs.push_back({inside(none, *file, driver, *driver.node("file")),
                                driver_bytes(*name, static_cast<unsigned>(*version))});
    }
    // Has to follow every read above, since a key not yet taken would count as unknown.
    root.check_all_taken();
    return extras;
}

// Copies a template's files into `target`, its base template's first.
void copy_template(const fs::path& folder, const fs::path& target, int depth) {
    // The chosen template has depth 0, so a chain may hold nine templates and the tenth is
    // refused, even if it is no loop. Each level goes to its base before copying, so a loop is
    // found before a file is written.
    if (depth > 8) throw InputError(folder.string() + ": templates based on each other in a loop");
    const TemplateExtras extras = read_template_extras(folder);
    if (extras.based_on) {
        // A base is a sibling folder given by its bare name. Refusing separators and dots keeps
        // names such as ../x from reaching elsewhere.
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
        // Merges into what the base left: files with the same path are replaced, other files of
        // the base stay.
        fs::copy(entry.path(), target / name,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    for (const fs::path& made : extras.folders)
        fs::create_directories(target / made);
    // Written after the copies, so a listed file replaces a copied one with the same path.
    for (const auto& stub : extras.stubs) {
        fs::create_directories((target / stub.file).parent_path());
        write_bytes(target / stub.file, stub.bytes);
    }
}

} // namespace

void require_pc_folder(const fs::path& folder) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) throw InputError(folder.string() + ": no such PC folder");
    // Whatever stands there is looked at when it is read (read_pc_machine_file).
    if (!fs::exists(fs::symlink_status(folder / machine_file_name, error)))
        throw InputError(folder.string() + ": not a PC folder (it has no " +
                         std::string(machine_file_name) + ")");
}

fs::path templates_folder() {
    return KINETA_MACHINES_DIR;
}

namespace {

// A template's folder as listed: its name, and its machine file's description (or what is
// wrong with the file).
TemplateInfo template_info(const fs::path& folder) {
    std::string description;
    try {
        description = read_machine_file(folder / machine_file_name).name;
    } catch (const std::exception& bad) {
        description = std::string("(bad machine file: ") + bad.what() + ")";
    }
    return {folder.filename().string(), description, folder};
}

bool is_template(const fs::path& folder) {
    std::error_code error;
    return fs::is_regular_file(folder / machine_file_name, error);
}

} // namespace

std::vector<TemplateInfo> list_templates(const fs::path& templates) {
    std::vector<TemplateInfo> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(templates, error))
        if (is_template(entry.path())) found.push_back(template_info(entry.path()));
    std::sort(found.begin(), found.end(),
              [](const TemplateInfo& a, const TemplateInfo& b) { return a.name < b.name; });
    return found;
}

TemplateInfo find_template(const fs::path& templates, const std::string& name) {
    // Only the template asked for has its machine file read: a sweep looks one up per case.
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(templates, error)) {
        if (!is_template(entry.path())) continue;
        if (entry.path().filename() == name) return template_info(entry.path());
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::string listed;
    for (const auto& known : names)
        listed += (listed.empty() ? "" : ", ") + known;
    throw InputError("no template named '" + name + "' (there are: " + listed + ")");
}

void make_pc_folder(const fs::path& target, const TemplateInfo& from) {
    std::error_code error;
    if (fs::exists(target, error) &&
        (!fs::is_directory(target, error) || !fs::is_empty(target, error)))
        throw InputError(target.string() + ": already exists and is not empty");
    // A bare name such as mypc has an empty parent path, which stands for the current folder. The
    // parent must exist, as only the last level is created.
    const fs::path parent = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    if (!fs::is_directory(parent, error)) throw InputError(parent.string() + ": no such folder");

    // Made beside the target and renamed into place: a failure leaves nothing half made.
    const fs::path building = parent / ("." + target.filename().string() + ".kineta-new");
    // Clears what an interrupted run may have left, which would otherwise end up mixed into the
    // new folder.
    fs::remove_all(building, error);
    try {
        fs::create_directory(building);
        copy_template(from.folder, building, 0);
        fs::copy_file(from.folder / machine_file_name, building / machine_file_name);
        fs::create_directories(building / "nvram");
        // Done before the rename, so the target appears only once the product files are in it.
        refresh_product_files(building);
        fs::rename(building, target);
    } catch (...) {
        // Uses the error code so that a failed cleanup does not replace the exception being passed
        // on.
        fs::remove_all(building, error);
        throw;
    }
}

std::vector<ProductFile> product_files() {
    std::vector<ProductFile> files = {
        {"SETUP.EXE", stub_bytes("setup")},
        {"VDXSETUP.EXE", stub_bytes("vdxsetup")},
        {"KINDRV.SYS", driver_bytes("vizzdrv", 0x0120)},
    };
    // The Windows DLLs, as the build made them.
    const std::pair<const char*, const char*> modules[] = {
        {"SETUPAUX.DLL", KINETA_SETUPAUX_DLL},
        {"NVRESET.DLL", KINETA_NVRESET_DLL},
    };
    for (const auto& [name, built] : modules)
        if (auto bytes = read_bytes(built)) files.push_back({name, std::move(*bytes)});
    return files;
}

namespace {

// The file `relative` inside `folder` holds exactly `bytes`.
bool holds(const fs::path& folder, const std::string& relative, const std::string& bytes) {
    const auto size = folder_file_size(folder, relative);
    if (!size || *size != bytes.size()) return false;
    return read_folder_file(folder, relative, bytes.size()) == bytes;
}

} // namespace

void refresh_product_files(const fs::path& folder) {
    // Every place is checked before the first is written: a bad one stops the run untouched.
    const fs::path disk = dos_entry(folder, "A");
    std::error_code error;
    const auto kind = fs::symlink_status(disk, error).type();
    if (kind == fs::file_type::symlink)
        throw InputError(disk.string() + ": is a link; a drive must be a folder of the PC folder");
    if (kind != fs::file_type::not_found && kind != fs::file_type::directory)
        throw InputError(disk.string() + ": is not a folder");
    const std::string drive = disk.filename().string();
    const std::vector<ProductFile> products = product_files();
    std::vector<std::pair<std::string, const std::string*>> writes;
    for (const ProductFile& file : products) {
        const std::string name = kind == fs::file_type::directory
                                     ? dos_entry(disk, upper(file.name)).filename().string()
                                     : upper(file.name);
        const std::string relative = drive + "/" + name;
        if (!holds(folder, relative, file.bytes)) writes.emplace_back(relative, &file.bytes);
    }
    // A maker's DLL the template installed stays current with the build; one that was
    // removed stays removed.
    std::vector<std::string> built_dlls;
    built_dlls.reserve(std::size(maker_dlls));
    for (const MakerDll& dll : maker_dlls) {
        if (!folder_file_size(folder, dll.installed)) continue;
        const auto bytes = read_bytes(dll.built);
        if (!bytes) continue;
        built_dlls.push_back(*bytes);
        if (!holds(folder, dll.installed, built_dlls.back()))
            writes.emplace_back(dll.installed, &built_dlls.back());
    }
    for (const auto& [relative, bytes] : writes)
        write_folder_file(folder, relative, *bytes);
}

// Only works out the path and creates nothing. An XDG_DATA_HOME that is empty or relative is
// passed over in favour of HOME: with HOME=/h the result is /h/.local/share/kineta-pc/default.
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
