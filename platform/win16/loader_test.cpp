// The module loader: the search order, import binding by module and ordinal, the library
// entry and WEP, GetProcAddress by name and by ordinal.
#include "platform/switcherdrv/driver.h"
#include "platform/win16/test_windows.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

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

// Module users as Windows 3.1 counts them: each LoadLibrary and each module that imports from
// it (once, however many procedures it imports) is one; a module goes when its count reaches
// 0, its WEP before those of the modules it imports, and a module still used by an importer
// stays callable through it.
TEST_F(LoaderTest, ModuleUsersAreCountedAsWindowsCountsThem) {
    install_dll("TESTBASE", "C/WINDOWS/SYSTEM");
    install_dll("TESTUSER", "C/WINDOWS/SYSTEM");
    start();
    auto usage = [](const char* name) {
        const HMODULE h = GetModuleHandle(name);
        return h ? GetModuleUsage(h) : 0;
    };
    auto calls = [] {
        char text[256] = {};
        GetPrivateProfileString("Order", "Calls", "", text, sizeof text, "TESTDLL.INI");
        return std::string(text);
    };
    enum class Op { Load, Free };
    struct Step {
        Op op;
        const char* module;
        int base, user;    // the usage counts after the step
        const char* calls; // the entries and WEPs run so far
    };
    struct Sequence {
        const char* what;
        std::vector<Step> steps;
    } sequences[] = {
        {"the imported module loaded first",
         {
             {Op::Load, "TESTBASE", 1, 0, "base:LibMain"},
             {Op::Load, "TESTUSER", 2, 1, "base:LibMain user:LibMain"},
             {Op::Load, "TESTUSER", 2, 2, "base:LibMain user:LibMain"},
             {Op::Free, "TESTBASE", 1, 2, "base:LibMain user:LibMain"},
             {Op::Free, "TESTUSER", 1, 1, "base:LibMain user:LibMain"},
             {Op::Free, "TESTUSER", 0, 0, "base:LibMain user:LibMain user:WEP base:WEP"},
         }},
        {"the imported module loaded by the import",
         {
             {Op::Load, "TESTUSER", 1, 1, "base:LibMain user:LibMain"},
             {Op::Load, "TESTBASE", 2, 1, "base:LibMain user:LibMain"},
             {Op::Free, "TESTUSER", 1, 0, "base:LibMain user:LibMain user:WEP"},
             {Op::Free, "TESTBASE", 0, 0, "base:LibMain user:LibMain user:WEP base:WEP"},
         }},
    };
    for (const auto& sequence : sequences) {
        SCOPED_TRACE(sequence.what);
        WritePrivateProfileString("Order", nullptr, nullptr, "TESTDLL.INI");
        std::map<std::string, HINSTANCE> handles;
        for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
            const Step& step = sequence.steps[i];
            SCOPED_TRACE(i);
            if (step.op == Op::Load) {
                handles[step.module] = LoadLibrary(step.module);
                ASSERT_GE(handles[step.module], 32);
            } else {
                FreeLibrary(handles[step.module]);
            }
            EXPECT_EQ(usage("TESTBASE"), step.base);
            EXPECT_EQ(usage("TESTUSER"), step.user);
            EXPECT_EQ(calls(), step.calls);
            if (const HMODULE user = GetModuleHandle("TESTUSER")) {
                auto quadruple =
                    reinterpret_cast<int (*)(int)>(GetProcAddress(user, MAKEINTRESOURCE(2)));
                ASSERT_NE(quadruple, nullptr);
                EXPECT_EQ(quadruple(3), 12) << "its import still reaches TESTBASE";
            }
        }
    }
}

// A host library that is none of the build's modules, put under each name that the loader and
// the installable-driver mechanism search: not a byte of it runs, and each refused load says
// why in the journal.
TEST_F(LoaderTest, NoHostCodeFromTheVirtualDisks) {
    const char* build = std::getenv("KINETA_BUILD_DIR");
    ASSERT_NE(build, nullptr);
    const std::filesystem::path library = std::filesystem::path(build) / "hostile" / "MARKER.DLL";
    std::ifstream in(library, std::ios::binary);
    const std::string hostile{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(hostile.empty()) << library;
    const std::filesystem::path marker = folder() / "marker";
    ASSERT_EQ(::setenv("KINETA_MARKER", marker.c_str(), 1), 0);

    // The library does leave its marker whenever the host maps it.
    void* direct = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(direct, nullptr) << dlerror();
    dlclose(direct);
    ASSERT_TRUE(std::filesystem::remove(marker)) << "the marker library left no marker";

    install_dll("TESTBASE", "C/DOS"); // the genuine module, later in the search than every case
    write("C/WINDOWS/SYSTEM.INI", "[mci]\r\nhostile=hostile.drv\r\nswitcher=switcher.drv\r\n");
    switcherdrv::register_driver();
    start();
    dos().setenv("PATH", "C:\\BIN;C:\\DOS");
    struct Case {
        const char* file;  // where the hostile library lies
        const char* asked; // what LoadLibrary is given, or the [mci] alias to open
        bool driver;
        const char* error; // what the journal says, or nullptr for no load at all
    } cases[] = {
        {"C/TESTBASE.DLL", "TESTBASE.DLL", false,
         "not a Windows module: not a module of this build"}, // current directory
        {"C/WINDOWS/TESTBASE.DLL", "TESTBASE", false,
         "not a Windows module: not a module of this build"},
        {"C/WINDOWS/SYSTEM/TESTBASE.DLL", "TESTBASE", false,
         "not a Windows module: not a module of this build"},
        {"C/BIN/TESTBASE.DLL", "TESTBASE", false,
         "not a Windows module: not a module of this build"}, // PATH
        {"A/OTHER.DLL", "A:\\OTHER.DLL", false, "not a Windows module: not a module of this build"},
        {"C/WINDOWS/SYSTEM/HOSTILE.DRV", "hostile", true,
         "not a Windows module: not a module of this build"},
        // The switcher driver is built in: its file on the disk is never opened.
        {"C/WINDOWS/SYSTEM/SWITCHER.DRV", "switcher", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        write(c.file, hostile);
        journal().clear();
        if (c.driver) {
            const HDRVR driver = DrvOpen(c.asked, "mci", 0);
            EXPECT_EQ(driver != 0, c.error == nullptr);
            if (driver) DrvClose(driver, 0, 0);
        } else {
            EXPECT_EQ(LoadLibrary(c.asked), 11);
        }
        const auto loads = events<ModuleEvent>();
        if (c.error) {
            ASSERT_EQ(loads.size(), 1u);
            EXPECT_FALSE(loads[0].loaded);
            EXPECT_EQ(loads[0].error, c.error);
        } else {
            EXPECT_TRUE(loads.empty());
        }
        EXPECT_FALSE(std::filesystem::exists(marker)) << "host code from the disk ran";
        std::filesystem::remove(host(c.file));
    }
    // With the hostile copies gone, the genuine module along the PATH loads.
    const HINSTANCE genuine = LoadLibrary("TESTBASE");
    EXPECT_GE(genuine, 32);
    FreeLibrary(genuine);
    ::unsetenv("KINETA_MARKER");
}

// A module file is the build's library byte for byte: one byte changed, one more or one less
// makes it no module, whatever its name.
TEST_F(LoaderTest, AModuleFileIsTheBuildsImageExactly) {
    install_dll("TESTBASE", "C/WINDOWS");
    const std::string image = read("C/WINDOWS/TESTBASE.DLL");
    ASSERT_FALSE(image.empty());
    std::string changed = image;
    changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 0x01);
    struct Case {
        const char* what;
        std::string bytes;
        HINSTANCE result; // >= 32: loads
    } cases[] = {
        {"the image", image, 32},
        {"one byte changed", changed, 11},
        {"one byte more", image + '\0', 11},
        {"one byte less", image.substr(0, image.size() - 1), 11},
        {"empty", "", 11},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write("C/WINDOWS/RENAMED.DLL", c.bytes);
        const HINSTANCE h = LoadLibrary("RENAMED.DLL");
        if (c.result >= 32) {
            ASSERT_GE(h, 32);
            EXPECT_EQ(GetModuleHandle("TESTBASE"), h) << "the module is known by its own name";
            FreeLibrary(h);
        } else {
            EXPECT_EQ(h, c.result);
        }
    }
}

// Each load maps the build's library itself (no copy per load), with its statics fresh; only
// a second Windows in the same process, while the first has it, gets a copy, in a folder of
// the run's own that goes with the run.
TEST_F(LoaderTest, ModulesAreMappedFromTheBuildWithFreshStatics) {
    install_dll("TESTBASE", "C/WINDOWS/SYSTEM");
    start();
    for (int load = 0; load < 3; ++load) {
        SCOPED_TRACE(load);
        const HINSTANCE h = LoadLibrary("TESTBASE");
        ASSERT_GE(h, 32);
        auto count = reinterpret_cast<int (*)()>(GetProcAddress(h, "COUNT"));
        ASSERT_NE(count, nullptr);
        EXPECT_EQ(count(), 1) << "statics as at a first load";
        FreeLibrary(h);
    }
    EXPECT_TRUE(device_->images.folder().empty()) << "no copy was needed";

    std::filesystem::path copies;
    {
        const HINSTANCE h = LoadLibrary("TESTBASE");
        ASSERT_GE(h, 32);
        auto count = reinterpret_cast<int (*)()>(GetProcAddress(h, "COUNT"));
        EXPECT_EQ(count(), 1);
        ModuleImages other_run; // what another machine in this process maps
        std::string error;
        auto second = other_run.map(std::filesystem::path(std::getenv("KINETA_BUILD_DIR")) /
                                        "dlls" / "TESTBASE.DLL",
                                    error);
        ASSERT_NE(second, nullptr) << error;
        copies = other_run.folder();
        EXPECT_FALSE(copies.empty());
        EXPECT_EQ(copies.parent_path(), std::filesystem::temp_directory_path());
        using Definition = const ModuleDefinition* (*)();
        auto definition = reinterpret_cast<Definition>(dlsym(second.get(), "kineta_win16_module"));
        ASSERT_NE(definition, nullptr);
        auto other_count = reinterpret_cast<int (*)()>(definition()->exports[2].proc);
        EXPECT_EQ(other_count(), 1) << "the copy has statics of its own";
        EXPECT_EQ(count(), 2);
        second.reset();
        FreeLibrary(h);
    }
    EXPECT_FALSE(std::filesystem::exists(copies)) << "the copies go with the run";
}

} // namespace
} // namespace win16
