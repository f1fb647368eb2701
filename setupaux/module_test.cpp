// SETUPAUX's module: its definition, exports by name and ordinal, the library entry and WEP.
#include "setupaux/fixture.h"

#include <set>

namespace {

using setupaux_testing::Setupaux;
// The tests load the library into the simulated Windows through the fixture, then read the
// module's record by the handle in module_ or call an export through its procedure address. The
// heap test takes another path: it installs the file and starts Windows itself, because it has to
// shrink the heap room before the library is loaded.
class ModuleTest : public Setupaux {};

TEST_F(ModuleTest, DefinitionAndExports) {
    load();
    const win16::Module* m = windows().module(module_);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name, "SETUPAUX");
    EXPECT_EQ(m->description, "Vendax KINETA Homespun Composer Installation DLL");
    EXPECT_EQ(m->heap_size, 2048);
    EXPECT_EQ(m->expected_version, 0x030A);
    struct Export {
        WORD ordinal;
        const char* name;
        bool resident;
    } expected[] = {
        {1, "WEP", true},                 // 0
        {2, "SWITCHERC", false},          // 1
        {3, "GETWINVERSION", false},      // 2
        {4, "CHERCHEKINETA", false},      // 3
        {6, "MODIFIERGROUPE", false},     // 4
        {7, "MODIFIERGRPWNDPROC", false}, // 5
        {8, "CBSELECTDLGPROC", false},    // 6
        {9, "SELECTCOLORBAR", false},     // 7
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const FARPROC by_name = win16::GetProcAddress(module_, e.name);
        ASSERT_NE(by_name, nullptr);
        // The address found by name is the reference. A name bound to the wrong ordinal fails here
        // even though both lookups succeed.
        EXPECT_EQ(win16::GetProcAddress(module_, MAKEINTRESOURCE(e.ordinal)), by_name);
        const auto it =
            std::find_if(m->exports.begin(), m->exports.end(),
                         [&](const win16::ExportEntry& x) { return x.ordinal == e.ordinal; });
        ASSERT_NE(it, m->exports.end());
        EXPECT_EQ(it->resident, e.resident);
    }
    // Ordinal 5 is absent from the table above, so it is looked up by number alone.
    EXPECT_NE(win16::GetProcAddress(module_, MAKEINTRESOURCE(5)), nullptr)
        << "ordinal 5 belongs to the run-time start-up code";
}

TEST_F(ModuleTest, EntryKeepsInstanceSetsUpHeapUnlocksDataOnce) {
    load();
    const win16::Module* m = windows().module(module_);
    EXPECT_TRUE(m->local_heap);
    EXPECT_EQ(m->data_locks, 0) << "the loader's lock is undone once";
}

TEST_F(ModuleTest, HeapThatCannotBeSetUpRefusesTheLoad) {
    install_dll("SETUPAUX", "A");
    start();
    // 1024 bytes is less than the 2048 the module definition asks for, so the entry fails,
    // LoadLibrary returns 0 and the module name must not stay registered.
    windows().local_heap_room = 1024;
    EXPECT_EQ(win16::LoadLibrary("A:\\SETUPAUX.DLL"), 0);
    EXPECT_EQ(win16::GetModuleHandle("SETUPAUX"), 0);
}

TEST_F(ModuleTest, WepAnswersOne) {
    load();
    auto wep = reinterpret_cast<int (*)(int)>(win16::GetProcAddress(module_, "WEP"));
    ASSERT_NE(wep, nullptr);
    EXPECT_EQ(wep(0), 1);
    EXPECT_EQ(wep(1), 1);
}

TEST_F(ModuleTest, ImportsOnlyFromTheStandardModules) {
    load();
    for (const char* name : {"KERNEL", "USER", "GDI", "MMSYSTEM"})
        EXPECT_NE(win16::GetModuleHandle(name), 0);
    // back() is the latest module event, so an unload after the library came in would fail this.
    EXPECT_TRUE(events<win16::ModuleEvent>().back().loaded);
}

} // namespace

namespace {

TEST_F(ModuleTest, ImportedModulesAndMmsystemOrdinals) {
    load();
    // Sets drop repeats, so a module imported through several ordinals counts once and the
    // comparison below fixes the exact list of modules.
    std::set<std::string> modules;
    std::set<WORD> mmsystem;
    for (const auto& [module, ordinal] : windows().module(module_)->imports) {
        modules.insert(module);
        if (module == "MMSYSTEM") mmsystem.insert(ordinal);
    }
    EXPECT_EQ(modules, (std::set<std::string>{"GDI", "KERNEL", "MMSYSTEM", "USER"}));
    EXPECT_TRUE(mmsystem.contains(1100) && mmsystem.contains(1101) && mmsystem.contains(1102));
}

} // namespace
