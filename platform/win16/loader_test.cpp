// The module loader: the search order, import binding by module and ordinal, the library
// entry and WEP, GetProcAddress by name and by ordinal.
#include "platform/win16/test_windows.h"

#include <gtest/gtest.h>

namespace win16 {
namespace {

class LoaderTest : public testing::TestWindows {};

TEST_F(LoaderTest, LoadsFromTheSystemDirectoryAndRunsTheEntry) {
    install_dll("TESTBASE", "C/WINDOWS/SYSTEM");
    start();
    const HINSTANCE h = LoadLibrary("TESTBASE.DLL");
    // Results below 32 are error codes, so this check has to pass before h is used as a handle.
    ASSERT_GE(h, 32) << "LoadLibrary gave error " << h;
    EXPECT_EQ(GetModuleHandle("TESTBASE"), h);
    EXPECT_EQ(GetModuleUsage(h), 1);
    char path[80] = {};
    EXPECT_GT(GetModuleFileName(h, path, sizeof path), 0);
    EXPECT_STREQ(path, "C:\\WINDOWS\\SYSTEM\\TESTBASE.DLL");
    char seen[16] = {};
    // The library entry leaves the handle it was given in TESTDLL.INI. Reading it back shows both
    // that the entry ran and what it received.
    GetPrivateProfileString("TESTBASE", "LibMain", "", seen, sizeof seen, "TESTDLL.INI");
    EXPECT_EQ(std::string(seen), std::to_string(h)) << "the entry gets the instance handle";
    // A heap was set up, so the entry unlocked the data segment the loader left locked.
    EXPECT_EQ(windows().module(h)->data_locks, 0);
    EXPECT_TRUE(windows().module(h)->local_heap);
}

TEST_F(LoaderTest, ProcedureByNameAndByOrdinal) {
    install_dll("TESTBASE", "C/WINDOWS/SYSTEM");
    start();
    const HINSTANCE h = LoadLibrary("TESTBASE");
    ASSERT_GE(h, 32);
    // The lower-case spelling is deliberate input here: names are compared without regard to case.
    auto by_name = reinterpret_cast<int (*)(int)>(GetProcAddress(h, "twice"));
    auto by_ordinal = reinterpret_cast<int (*)(int)>(GetProcAddress(h, MAKEINTRESOURCE(42)));
    ASSERT_NE(by_name, nullptr);
    EXPECT_EQ(by_name, by_ordinal);
    EXPECT_EQ(by_name(21), 42);
    // An ordinal and a name that the module does not export both give null.
    EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCE(43)), nullptr);
    EXPECT_EQ(GetProcAddress(h, "THRICE"), nullptr);
}

TEST_F(LoaderTest, ImportsLoadTheirModuleAndBindByOrdinal) {
    install_dll("TESTBASE", "C/WINDOWS/SYSTEM");
    install_dll("TESTGOOD", "A");
    start();
    // Drive 1 is A, where TESTGOOD was installed, so the module is found through the current
    // directory. TESTBASE is found later in the order, in the system directory.
    ASSERT_EQ(dos::_chdrive(1), 0);
    const HINSTANCE h = LoadLibrary("TESTGOOD.DLL");
    ASSERT_GE(h, 32) << "error " << h << " "
                     << (events<ModuleEvent>().empty() ? "" : events<ModuleEvent>().back().error);
    EXPECT_NE(GetModuleHandle("TESTBASE"), 0) << "the imported module was loaded with it";
    auto quadruple = reinterpret_cast<int (*)(int)>(GetProcAddress(h, MAKEINTRESOURCE(2)));
    ASSERT_NE(quadruple, nullptr);
    // 20 is 5 doubled twice, and the module's one import, ordinal 42 of TESTBASE, is the doubling
    // function.
    EXPECT_EQ(quadruple(5), 20);
    // It calls nothing of Windows, so it imports from TESTBASE alone.
    using Import = std::pair<std::string, WORD>;
    EXPECT_EQ(windows().module(h)->imports, (std::vector<Import>{{"TESTBASE", 42}}));
    // The count of TESTGOOD falls from 1 to 0. Unloading it gives back the one use of TESTBASE
    // that its load took, so that module goes as well.
    FreeLibrary(h);
    EXPECT_EQ(GetModuleHandle("TESTGOOD"), 0);
    EXPECT_EQ(GetModuleHandle("TESTBASE"), 0) << "freed with the module that loaded it";
}

TEST_F(LoaderTest, RefusedLoads) {
    install_dll("TESTBASE", "C/WINDOWS/SYSTEM");
    install_dll("TESTNOMO", "C/WINDOWS");
    install_dll("TESTNOOR", "C/WINDOWS");
    install_dll("TESTREFU", "C/WINDOWS");
    // A file that exists and can be read but that the host cannot map gives 11, unlike an absent
    // file, which gives 2.
    write("C/WINDOWS/PLAIN.DLL", "just some bytes");
    start();
    struct Case {
        const char* name;
        HINSTANCE error;
    } cases[] = {
        {"TESTNOMO.DLL", 2},  // 0: imports from a module that is nowhere
        {"TESTNOOR.DLL", 20}, // 1: imports an ordinal TESTBASE lacks
        {"TESTREFU.DLL", 0},  // 2: its entry answers 0
        {"PLAIN.DLL", 11},    // 3: not a module at all
        {"ABSENT.DLL", 2},    // 4: no such file
    };
    // The cases share one running system, so a module left behind by one would be seen by the next
    // ones and by the checks after the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadLibrary(c.name), c.error);
    }
    EXPECT_EQ(GetModuleHandle("TESTNOMO"), 0);
    EXPECT_EQ(GetModuleHandle("TESTNOOR"), 0);
    // TESTNOOR did load TESTBASE before the missing ordinal was noticed, so this checks that the
    // failed load released its dependency.
    EXPECT_EQ(GetModuleHandle("TESTBASE"), 0) << "nothing stays loaded after a refused load";
    auto error_of = [&](std::string_view name) {
        for (const auto& e : events<ModuleEvent>())
            if (e.name == name) return e.error;
        // A missing event gives this text, so the comparison fails with a readable message.
        return std::string("no event");
    };
    EXPECT_EQ(error_of("TESTNOMO.DLL"), "imported module NOWHERE not found");
    // The failed import has an event of its own, under the name in the import table, without the
    // .DLL that the loader adds for its search.
    EXPECT_EQ(error_of("NOWHERE"), "file not found");
    EXPECT_EQ(error_of("TESTNOOR.DLL"), "TESTBASE has no export 999");
    EXPECT_EQ(error_of("TESTREFU.DLL"), "library entry refused the load");
}

TEST_F(LoaderTest, WepRunsWhenTheLastUserFrees) {
    install_dll("TESTBASE", "C/WINDOWS/SYSTEM");
    start();
    const HINSTANCE h = LoadLibrary("TESTBASE");
    // Another case and an added extension still reduce to the base name TESTBASE, so the second
    // load counts one more use of the same module.
    ASSERT_EQ(LoadLibrary("testbase.dll"), h);
    EXPECT_EQ(GetModuleUsage(h), 2);
    FreeLibrary(h);
    char seen[16] = {};
    // The default "no" comes back as long as WEP has not written its key, which shows that
    // dropping from 2 uses to 1 does not run it.
    GetPrivateProfileString("TESTBASE", "WEP", "no", seen, sizeof seen, "TESTDLL.INI");
    EXPECT_STREQ(seen, "no");
    FreeLibrary(h);
    GetPrivateProfileString("TESTBASE", "WEP", "no", seen, sizeof seen, "TESTDLL.INI");
    EXPECT_STREQ(seen, "called");
    EXPECT_EQ(GetModuleHandle("TESTBASE"), 0);
}

TEST_F(LoaderTest, SearchOrderPrefersTheCurrentDirectory) {
    install_dll("TESTBASE", "C/WINDOWS/SYSTEM");
    install_dll("TESTBASE", "A");
    start();
    // Makes A the current drive. Both copies carry the same module name, so only the path reported
    // below tells which one was loaded.
    ASSERT_EQ(dos::_chdrive(1), 0);
    const HINSTANCE h = LoadLibrary("TESTBASE");
    ASSERT_GE(h, 32);
    char path[80] = {};
    GetModuleFileName(h, path, sizeof path);
    EXPECT_STREQ(path, "A:\\TESTBASE.DLL");
}

TEST_F(LoaderTest, LocalHeapThatCannotBeSetUpRefusesTheLoad) {
    install_dll("TESTBASE", "C/WINDOWS/SYSTEM");
    start();
    // The entry cannot set up its heap and answers 0, which the loader turns into error 0 and an
    // unload.
    windows().local_heap_room = 512; // less than its HEAPSIZE of 1024
    EXPECT_EQ(LoadLibrary("TESTBASE"), 0);
    EXPECT_EQ(GetModuleHandle("TESTBASE"), 0);
}

TEST_F(LoaderTest, BuiltInModulesAreAlwaysThere) {
    start();
    // No DLL is installed in this test, so these names can only be answered by modules that the
    // system itself provides.
    for (const char* name : {"KERNEL", "USER", "GDI", "MMSYSTEM"}) {
        SCOPED_TRACE(name);
        const HMODULE h = GetModuleHandle(name);
        ASSERT_NE(h, 0);
        // For a loaded module LoadLibrary returns the existing handle without searching the disks.
        EXPECT_GE(LoadLibrary(name), 32);
    }
    // Built-in exports are compared with the addresses of the host functions, so a wrong ordinal
    // in the table shows up as another function.
    auto drv_open = GetProcAddress(GetModuleHandle("MMSYSTEM"), MAKEINTRESOURCE(1100));
    EXPECT_EQ(drv_open, reinterpret_cast<FARPROC>(&DrvOpen));
    EXPECT_EQ(GetProcAddress(GetModuleHandle("MMSYSTEM"), MAKEINTRESOURCE(1101)),
              reinterpret_cast<FARPROC>(&DrvClose));
    EXPECT_EQ(GetProcAddress(GetModuleHandle("MMSYSTEM"), MAKEINTRESOURCE(1102)),
              reinterpret_cast<FARPROC>(&DrvSendMessage));
    EXPECT_EQ(GetProcAddress(GetModuleHandle("KERNEL"), "GETVERSION"),
              reinterpret_cast<FARPROC>(&GetVersion));
}

} // namespace
} // namespace win16
