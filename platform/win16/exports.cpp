// The export tables of KERNEL, USER, GDI and MMSYSTEM, made from the same lists as the DLLs'
// import library, so an ordinal means the same procedure on both sides.
#include "platform/win16/builtin.h"
#include "platform/win16/win16.h"

#include <map>

namespace win16 {

namespace {

struct BuiltinModule {
    std::string file;
    std::vector<BuiltinExport> exports;
};

// Ordered by module name, so install_builtin_modules gives out handles in alphabetical order, not
// in order of registration.
std::map<std::string, BuiltinModule>& registry() {
    static std::map<std::string, BuiltinModule> modules;
    return modules;
}

// The static_cast to the listed signature stops the build when a declaration and its list entry
// disagree; the reinterpret_cast then drops the type. The args parameter is unused here.
#define WIN16_EXPORT(ordinal, result, name, params, args)                                          \
    {ordinal, upper(#name), reinterpret_cast<FARPROC>(static_cast<result(*) params>(&name))},

std::vector<BuiltinExport> kernel_exports() {
    return {
#include "platform/win16/api/kernel.inc"
    };
}
std::vector<BuiltinExport> user_exports() {
    return {
#include "platform/win16/api/user.inc"
    };
}
std::vector<BuiltinExport> gdi_exports() {
    return {
#include "platform/win16/api/gdi.inc"
    };
}
std::vector<BuiltinExport> mmsystem_exports() {
    return {
#include "platform/win16/api/mmsystem.inc"
    };
}
#undef WIN16_EXPORT

// The initialiser of the static runs once, so later calls cost nothing and cannot bring back an
// entry that has since been replaced.
void register_standard() {
    static const bool done = [] {
        auto& r = registry();
        r.try_emplace("KERNEL", BuiltinModule{"KRNL386.EXE", kernel_exports()});
        r.try_emplace("USER", BuiltinModule{"USER.EXE", user_exports()});
        r.try_emplace("GDI", BuiltinModule{"GDI.EXE", gdi_exports()});
        r.try_emplace("MMSYSTEM", BuiltinModule{"MMSYSTEM.DLL", mmsystem_exports()});
        return true;
    }();
    (void)done;
}

} // namespace

void register_builtin_module(std::string name, std::string file,
                             std::vector<BuiltinExport> exports) {
    register_standard();
    // Assignment, unlike try_emplace above, replaces an entry of the same name. Systems that
    // already have their modules installed do not see the change.
    registry()[upper(name)] = BuiltinModule{std::move(file), std::move(exports)};
}

void install_builtin_modules(System& system) {
    register_standard();
    for (const auto& [name, builtin] : registry()) {
        auto m = std::make_unique<Module>();
        m->handle = system.new_module_handle();
        m->name = name;
        m->path = system.system_directory() + "\\" + builtin.file;
        m->description = "Windows " + name;
        m->builtin = true;
        m->usage = 1;
        // All names are copied before any pointer to them is taken: a growing vector moves its
        // strings, and c_str() pointers taken earlier would dangle.
        for (const auto& e : builtin.exports) {
            m->owned_names.push_back(e.name);
        }
        for (std::size_t i = 0; i < builtin.exports.size(); ++i) {
            const auto& e = builtin.exports[i];
            m->exports.push_back({e.ordinal, m->owned_names[i].c_str(), true, e.proc});
        }
        // Read before the move, which leaves m null.
        const HMODULE h = m->handle;
        system.modules[h] = std::move(m);
    }
}

} // namespace win16
