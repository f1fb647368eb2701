// The module loader: LoadLibrary finds a DLL along the Windows search order on the virtual
// disks, maps the build's library that the file is the image of (module_images.h: never the
// file itself), binds its imports by module and ordinal (loading the modules they name), and
// runs its library entry; FreeLibrary runs WEP when the last user lets go. Every load of a
// module starts with fresh statics.
#include "platform/dos/dos.h"
#include "platform/win16/builtin.h"
#include "platform/win16/system.h"
#include "platform/win16/win16.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace win16 {

namespace {

// LoadLibrary's failures, as Windows numbers them.
constexpr HINSTANCE error_out_of_memory = 0;
// Each of these codes is below 32. LoadLibrary relies on that bound when it loads an import: a
// result of 32 or more is a handle, anything less a failure.
constexpr HINSTANCE error_file_not_found = 2;
constexpr HINSTANCE error_invalid_exe = 11;
constexpr HINSTANCE error_invalid_dll = 20;

// A drive letter alone counts as a path, so "C:X.DLL" is tried as given and not searched for. A
// forward slash does not count.
bool has_path(std::string_view name) {
    return name.find('\\') != std::string_view::npos || name.find(':') != std::string_view::npos;
}

// Gives the form in which modules are looked up: "C:\WINDOWS\TestBase.dll" becomes "TESTBASE". The
// cut is at the first dot after the last separator; without a dot the whole name stays.
std::string base_name(std::string_view path) {
    const auto slash = path.find_last_of("\\:");
    std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = base.find('.');
    return upper(base.substr(0, dot));
}

// A root such as "A:\" already ends in a backslash and gets no second one. An empty directory
// leaves the name as it is.
std::string join(const std::string& dir, std::string_view name) {
    if (dir.empty()) return std::string(name);
    return dir.back() == '\\' ? dir + std::string(name) : dir + "\\" + std::string(name);
}

bool exists(const std::string& path) {
    return dos::access(path.c_str(), 0) == 0;
}

// Current directory, Windows directory, Windows\SYSTEM, the task's program directory, PATH.
std::string search(System& s, std::string_view name) {
    // A name with a path is tried in that one place; the directories below are not consulted for
    // it.
    if (has_path(name)) return exists(std::string(name)) ? std::string(name) : std::string();
    std::vector<std::string> dirs;
    char cwd[260] = {};
    if (dos::getcwd(cwd, sizeof cwd)) dirs.emplace_back(cwd);
    dirs.push_back(s.windows_directory());
    dirs.push_back(s.system_directory());
    // With no current task, or one without a directory, this step of the order is left out.
    if (Task* t = s.task(s.current_task_handle()); t && !t->directory.empty())
        dirs.push_back(t->directory);
    if (const char* path = dos::getenv("PATH")) {
        std::string_view p(path);
        // Splits at semicolons and skips empty parts: "C:\DOS;;C:\BIN" adds C:\DOS and C:\BIN. A
        // semicolon at the end leaves nothing to read and ends the loop.
        while (!p.empty()) {
            const auto semi = p.find(';');
            const auto dir = p.substr(0, semi);
            if (!dir.empty()) dirs.emplace_back(dir);
            if (semi == std::string_view::npos) break;
            p.remove_prefix(semi + 1);
        }
    }
    // The first hit wins, so the order in which dirs was filled is the search order. An empty
    // result means not found.
    for (const auto& dir : dirs)
        if (const std::string candidate = join(dir, name); exists(candidate)) return candidate;
    return {};
}

// The file's bytes, at most `limit` of them: false when it cannot be read or is longer (no
// module is, so the rest need not be read).
bool read_file(const std::string& path, std::size_t limit, std::string& bytes, bool& too_long) {
    dos::File* f = dos::fopen(path.c_str(), "rb");
    if (!f) return false;
    char chunk[65536];
    std::size_t n;
    too_long = false;
    while ((n = dos::fread(chunk, 1, sizeof chunk, f)) > 0) {
        if (bytes.size() + n > limit) {
            too_long = true;
            break;
        }
        bytes.append(chunk, n);
    }
    const bool failed = dos::ferror(f) != 0;
    dos::fclose(f);
    return !failed;
}

// The result points into the module's own export list and is valid only while the module stays
// loaded.
const ExportEntry* find_export(const Module& m, WORD ordinal) {
    for (const auto& e : m.exports)
        if (e.ordinal == ordinal) return &e;
    return nullptr;
}

// Records the failure under the name as the caller gave it and hands back the code, so that a
// caller can report and return in one statement.
HINSTANCE fail(System& s, std::string asked, std::string path, std::string error, HINSTANCE code) {
    s.record(ModuleEvent{std::move(asked), std::move(path), false, std::move(error)});
    return code;
}

// Removes a module whatever its usage count and does not run WEP. It serves both FreeLibrary,
// which has run WEP by then, and loads that fail after the module was registered.
void unload(System& s, HMODULE handle) {
    auto it = s.modules.find(handle);
    if (it == s.modules.end()) return;
    // Copied because erasing the module below destroys the original list.
    std::vector<HMODULE> deps = it->second->dependencies;
    // Classes the library registered go with it.
    std::erase_if(s.classes, [&](const WindowClass& c) { return c.instance == handle; });
    // This reference keeps the code mapped until the function ends, after the module is erased and
    // its dependencies are freed.
    std::shared_ptr<void> library = it->second->library;
    s.modules.erase(it);
    for (HMODULE d : deps)
        win16::FreeLibrary(d);
}

} // namespace

HINSTANCE LoadLibrary(LPCSTR name) {
    auto& s = current_system();
    if (!name || !*name) return error_file_not_found;
    std::string file(name);
    const auto slash = file.find_last_of("\\:");
    if (file.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos) file += ".DLL";

    if (Module* loaded = s.module_by_name(base_name(file))) {
        if (!loaded->builtin) ++loaded->usage;
        return loaded->handle;
    }
    const std::string path = search(s, file);
    if (path.empty()) return fail(s, name, "", "file not found", error_file_not_found);
    std::string bytes;
    bool too_long = false;
    ModuleImages& images = s.device().images;
    if (!read_file(path, images.largest(), bytes, too_long))
        return fail(s, name, path, "cannot read the file", error_file_not_found);
    const auto built = too_long ? std::nullopt : images.identify(bytes);
    if (!built)
        return fail(s, name, path, "not a Windows module: not a module of this build",
                    error_invalid_exe);

    // The same module from another file (a copy of it elsewhere): one more user of it.
    for (auto& [handle, loaded] : s.modules)
        if (!loaded->builtin && loaded->image == *built) {
            ++loaded->usage;
            return handle;
        }

    std::string error;
    auto library = images.map(*built, error);
    if (!library) return fail(s, name, path, "not a Windows module: " + error, error_invalid_exe);
    using DefinitionFunction = const ModuleDefinition* (*)();
    using ImportsFunction = ImportTable (*)();
    auto definition_fn =
        reinterpret_cast<DefinitionFunction>(dlsym(library.get(), KINETA_WIN16_MODULE_SYMBOL));
    auto imports_fn =
        reinterpret_cast<ImportsFunction>(dlsym(library.get(), KINETA_WIN16_IMPORTS_SYMBOL));
    const ModuleDefinition* def = definition_fn ? definition_fn() : nullptr;
    if (!def || def->abi != module_abi || !def->name)
        return fail(s, name, path, "not a Windows module: no module definition", error_invalid_exe);

    if (Module* same = s.module_by_name(def->name)) {
        ++same->usage;
        return same->handle;
    }

    auto m = std::make_unique<Module>();
    m->handle = s.new_module_handle();
    m->name = upper(def->name);
    m->path = path;
    m->description = def->description ? def->description : "";
    m->heap_size = def->heap_size;
    m->expected_version = def->expected_version;
    m->usage = 1;
    m->definition = def;
    m->library = library;
    m->image = *built;
    m->exports.assign(def->exports, def->exports + def->export_count);
    if (def->resource_script) {
        try {
            m->resources = parse_resource_script(def->resource_script);
        } catch (const ResourceScriptError& e) {
            return fail(s, name, path, std::string("resource script ") + e.what(),
                        error_invalid_exe);
        }
    }
    const HMODULE handle = m->handle;
    s.modules[handle] = std::move(m);

    // Imports: each names a module and an ordinal. The module is loaded if it is not yet, and
    // the importing module is one user of it, however many of its procedures it imports;
    // Windows' own modules are never counted.
    if (imports_fn) {
        const ImportTable table = imports_fn();
        for (std::size_t i = 0; i < table.count; ++i) {
            const ImportEntry& entry = *table.entries[i];
            Module* target = s.module_by_name(entry.module);
            const auto& used = s.module(handle)->dependencies;
            if (!target || (!target->builtin &&
                            std::find(used.begin(), used.end(), target->handle) == used.end())) {
                const HINSTANCE dep = win16::LoadLibrary(entry.module);
                target = dep >= 32 ? s.module(dep) : nullptr;
                if (!target) {
                    unload(s, handle);
                    return fail(s, name, path,
                                std::string("imported module ") + entry.module + " not found",
                                error_file_not_found);
                }
                s.module(handle)->dependencies.push_back(target->handle);
            }
            const ExportEntry* e = find_export(*target, entry.ordinal);
            if (!e) {
                unload(s, handle);
                return fail(s, name, path,
                            std::string(entry.module) + " has no export " +
                                std::to_string(entry.ordinal),
                            error_invalid_dll);
            }
            *entry.slot = e->proc;
            s.module(handle)->imports.emplace_back(upper(entry.module), entry.ordinal);
        }
    }

    // The loader leaves the data segment locked; the library entry unlocks it when it sets up
    // a local heap.
    Module* mod = s.module(handle);
    mod->data_locks = 1;
    if (def->entry) {
        char command_line[1] = {'\0'};
        const int ok = def->entry(handle, handle, def->heap_size, command_line);
        if (!ok) {
            unload(s, handle);
            return fail(s, name, path, "library entry refused the load", error_out_of_memory);
        }
    }
    s.record(ModuleEvent{name, path, true, {}});
    return handle;
}

void FreeLibrary(HINSTANCE handle) {
    auto& s = current_system();
    Module* m = s.module(handle);
    if (!m || m->builtin) return;
    // With a count of 2 the first call stops here at 1; the second reaches 0 and goes on.
    if (--m->usage > 0) return;
    // WEP is found by name, whatever its ordinal, and has to run before unload, while its code and
    // the modules loaded for it are still there.
    for (const auto& e : m->exports) {
        if (e.name && equal_nocase(e.name, "WEP") && e.proc) {
            reinterpret_cast<int (*)(int)>(e.proc)(0);
            break;
        }
    }
    unload(s, handle);
}

// Accepts a file name or a full path as well as a module name, and leaves the usage count alone.
HMODULE GetModuleHandle(LPCSTR name) {
    if (!name) return 0;
    Module* m = current_system().module_by_name(base_name(name));
    return m ? m->handle : 0;
}

int GetModuleUsage(HINSTANCE handle) {
    Module* m = current_system().module(handle);
    return m ? m->usage : 0;
}

int GetModuleFileName(HINSTANCE handle, LPSTR buffer, int size) {
    Module* m = current_system().module(handle);
    if (!m || !buffer || size <= 0) return 0;
    // size includes the closing zero. For "C:\A.DLL" and a size of 5, four characters are copied,
    // giving "C:\A" and a result of 4.
    const auto n = std::min<std::size_t>(m->path.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, m->path.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

FARPROC GetProcAddress(HINSTANCE handle, LPCSTR name) {
    Module* m = current_system().module(handle);
    if (!m || !name) return nullptr;
    // The ordinal test has to come first: such a name is a small number in a pointer and must not
    // be read as text. The text "#42" means ordinal 42 too.
    if (IS_INTRESOURCE(name) || name[0] == '#') {
        const auto ordinal = IS_INTRESOURCE(name)
                                 ? static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name))
                                 : static_cast<WORD>(std::atoi(name + 1));
        const ExportEntry* e = find_export(*m, ordinal);
        return e ? e->proc : nullptr;
    }
    for (const auto& e : m->exports)
        if (e.name && equal_nocase(e.name, name)) return e.proc;
    return nullptr;
}

} // namespace win16
