// Program Manager's group files and PROGMAN.INI when writes fail or the power goes: a group
// file is sound at every step, reading changes nothing, and a creation cut anywhere and run
// again gives one group, listed once.
#include "platform/dos/faults.h"
#include "platform/progman/group_file.h"
#include "platform/progman/progman.h"
#include "platform/win16/safe_file.h"
#include "platform/win16/test_windows.h"

#include <gtest/gtest.h>

#include <map>

namespace win16 {
namespace {

constexpr char ini_before[] = "[Groups]\r\nGroup1=C:\\WINDOWS\\MAIN.GRP\r\n";
constexpr char ini_after[] =
    "[Groups]\r\nGroup1=C:\\WINDOWS\\MAIN.GRP\r\nGroup2=C:\\WINDOWS\\X.GRP\r\n";

class GroupSafetyTest : public testing::TestWindows {};

TEST_F(GroupSafetyTest, GroupFileWithThePowerGoing) {
    write("C/WINDOWS/PROGMAN.INI", "[Groups]\r\n");
    start();
    const HWND server = start_program_manager(windows());
    auto execute = [&](const char* command) {
        const HGLOBAL block = GlobalAlloc(GMEM_DDESHARE, 256);
        std::strcpy(static_cast<char*>(GlobalLock(block)), command);
        GlobalUnlock(block);
        SendMessage(server, WM_DDE_EXECUTE, 0, MAKELPARAM(0, block));
        GlobalFree(block);
    };
    execute("[CreateGroup(Tools)][AddItem(C:\\A.EXE, A)]");
    const std::string first = read("C/WINDOWS/TOOLS.GRP");
    ASSERT_FALSE(first.empty());
    bool finished = false;
    for (std::uint64_t n = 1; n <= 20 && !finished; ++n) {
        SCOPED_TRACE(n);
        write("C/WINDOWS/TOOLS.GRP", first);
        dos().faults().clear();
        dos().faults().power_cut_at(n);
        try {
            execute("[AddItem(C:\\B.EXE, B)]");
            finished = true;
        } catch (const dos::PowerCut&) {
        }
        dos().faults().clear();
        recover_file("C:\\WINDOWS\\TOOLS.GRP");
        const std::string now = read("C/WINDOWS/TOOLS.GRP");
        auto g =
            read_group(std::span(reinterpret_cast<const unsigned char*>(now.data()), now.size()));
        ASSERT_TRUE(g) << "a sound group file at every step";
        EXPECT_TRUE(g->items.size() == 1 || g->items.size() == 2);
        // Program Manager's own idea of the group may run ahead of the file; start afresh.
        execute("[DeleteItem(B)]");
    }
    EXPECT_TRUE(finished);
}

// Whatever an interrupted rewrite left, opening and reading Windows' files changes nothing:
// KERNEL's _lopen, the profile calls, Program Manager reading its groups. A reader of a
// profile sees the file, or its complete new content while the file itself is gone.
TEST_F(GroupSafetyTest, ReadingNeverChangesTheDisk) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> files; // in C:\WINDOWS
        const char* group1;                       // what GetPrivateProfileString reads
    } cases[] = {
        {"a cut rewrite",
         {{"PROGMAN.INI", ini_before}, {"PROGMAN.$IN", "[Gro"}},
         "C:\\WINDOWS\\MAIN.GRP"},
        {"a complete one beside the old file",
         {{"PROGMAN.INI", ini_before}, {"PROGMAN.~IN", ini_after}},
         "C:\\WINDOWS\\MAIN.GRP"},
        {"a complete one without the old file",
         {{"PROGMAN.~IN", ini_after}},
         "C:\\WINDOWS\\MAIN.GRP"},
        {"a user's own files",
         {{"PROGMAN.INI", ini_before}, {"CONFIG.$$$", "mine"}, {"X.$IN", "mine"}},
         "C:\\WINDOWS\\MAIN.GRP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(host("C/WINDOWS"));
        for (const auto& [name, bytes] : c.files)
            write("C/WINDOWS/" + name, bytes);
        const auto files = files_in("C/WINDOWS");
        start();
        const HFILE f = _lopen("C:\\WINDOWS\\PROGMAN.INI", READ);
        if (f != HFILE_ERROR) _lclose(f);
        char value[40] = {};
        GetPrivateProfileString("Groups", "Group1", "", value, sizeof value, "PROGMAN.INI");
        EXPECT_STREQ(value, c.group1);
        start_program_manager(windows());
        windows_binding_.reset();
        windows_.reset();
        EXPECT_EQ(files_in("C/WINDOWS"), files);
    }
}

// Program Manager creating a group, the power cut at each operation, then the same creation
// again: one group file, complete, listed once in PROGMAN.INI, nothing left beside it.
TEST_F(GroupSafetyTest, AGroupCreatedAgainAfterACutIsOneGroup) {
    const char* commands =
        "[CreateGroup(Vendax Kineta)][AddItem(C:\\KINETA\\KINETAHC.EXE, Homespun)]";
    auto run = [&] {
        start();
        const HWND server = start_program_manager(windows());
        const HGLOBAL block = GlobalAlloc(GMEM_DDESHARE, 256);
        std::strcpy(static_cast<char*>(GlobalLock(block)), commands);
        GlobalUnlock(block);
        SendMessage(server, WM_DDE_EXECUTE, 0, MAKELPARAM(0, block));
    };
    bool finished = false;
    for (std::uint64_t n = 1; n <= 40 && !finished; ++n) {
        SCOPED_TRACE(n);
        std::filesystem::remove_all(host("C/WINDOWS"));
        write("C/WINDOWS/PROGMAN.INI", ini_before);
        dos().faults().clear();
        dos().faults().power_cut_at(n);
        try {
            run();
            finished = true;
        } catch (const dos::PowerCut&) {
        }
        dos().faults().clear();
        windows_binding_.reset();
        windows_.reset();
        run();
        windows_binding_.reset();
        windows_.reset();
        auto files = files_in("C/WINDOWS");
        const std::string ini = files["PROGMAN.INI"];
        files.erase("PROGMAN.INI");
        ASSERT_EQ(files.size(), 1u) << "one file beside PROGMAN.INI: " << files.begin()->first;
        EXPECT_EQ(files.begin()->first, "VENDAXKI.GRP");
        const std::string& grp = files.begin()->second;
        const auto g =
            read_group(std::span(reinterpret_cast<const unsigned char*>(grp.data()), grp.size()));
        ASSERT_TRUE(g) << "complete";
        // An AddItem cut after its group was saved is carried out again: a second item.
        ASSERT_FALSE(g->items.empty());
        EXPECT_LE(g->items.size(), 2u);
        for (const auto& item : g->items)
            EXPECT_EQ(item.command, "C:\\KINETA\\KINETAHC.EXE");
        std::size_t listed = 0;
        for (std::size_t at = ini.find("VENDAXKI.GRP"); at != std::string::npos;
             at = ini.find("VENDAXKI.GRP", at + 1))
            ++listed;
        EXPECT_EQ(listed, 1u) << ini;
        EXPECT_NE(ini.find("Group1=C:\\WINDOWS\\MAIN.GRP"), std::string::npos) << ini;
    }
    EXPECT_TRUE(finished);
}

} // namespace
} // namespace win16
