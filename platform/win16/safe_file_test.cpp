// Rewrites of Windows files under fault injection: whichever file operation fails, or
// wherever the power goes, the file is afterwards either as it was or complete with its new
// content, never lost or cut.
#include "platform/dos/faults.h"
#include "platform/win16/progman.h"
#include "platform/win16/safe_file.h"
#include "platform/win16/test_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>

namespace win16 {
namespace {

constexpr char before[] = "[Groups]\r\nGroup1=C:\\WINDOWS\\MAIN.GRP\r\n";
constexpr char after[] =
    "[Groups]\r\nGroup1=C:\\WINDOWS\\MAIN.GRP\r\nGroup2=C:\\WINDOWS\\X.GRP\r\n";

class SafeFileTest : public testing::TestWindows {};

TEST_F(SafeFileTest, ProfileWriteWithEachOperationFailing) {
    start();
    int succeeded = 0;
    for (std::uint64_t n = 1; n <= 30; ++n) {
        SCOPED_TRACE(n);
        write("C/WINDOWS/PROGMAN.INI", before);
        dos().faults().clear();
        dos().faults().fail_at(n, dos::FaultError::IoError);
        const BOOL ok =
            WritePrivateProfileString("Groups", "Group2", "C:\\WINDOWS\\X.GRP", "PROGMAN.INI");
        dos().faults().clear();
        recover_file("C:\\WINDOWS\\PROGMAN.INI");
        const std::string now = read("C/WINDOWS/PROGMAN.INI");
        EXPECT_TRUE(now == before || now == after) << now;
        if (ok) {
            EXPECT_EQ(now, after);
        }
        succeeded += ok ? 1 : 0;
        EXPECT_FALSE(exists("C/WINDOWS/PROGMAN.$IN")) << "nothing left beside it";
    }
    EXPECT_GT(succeeded, 0) << "the walk went past the last operation";
}

TEST_F(SafeFileTest, ProfileWriteWithThePowerGoing) {
    start();
    bool finished = false;
    for (std::uint64_t n = 1; n <= 30 && !finished; ++n) {
        SCOPED_TRACE(n);
        write("C/WINDOWS/PROGMAN.INI", before);
        dos().faults().clear();
        dos().faults().power_cut_at(n);
        try {
            WritePrivateProfileString("Groups", "Group2", "C:\\WINDOWS\\X.GRP", "PROGMAN.INI");
            finished = true;
        } catch (const dos::PowerCut&) {
        }
        dos().faults().clear();
        char value[40] = {};
        GetPrivateProfileString("Groups", "Group1", "", value, sizeof value, "PROGMAN.INI");
        EXPECT_STREQ(value, "C:\\WINDOWS\\MAIN.GRP") << "the next reader finds the file";
        const std::string now = read("C/WINDOWS/PROGMAN.INI");
        EXPECT_TRUE(now == before || now == after) << now;
    }
    EXPECT_TRUE(finished);
}

TEST_F(SafeFileTest, GroupFileWithThePowerGoing) {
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

// The files of C:\WINDOWS with their contents.
std::map<std::string, std::string> listing(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
        }
    return files;
}

// Whatever an interrupted rewrite left, opening and reading Windows' files changes nothing:
// KERNEL's _lopen, the profile calls, Program Manager reading its groups. A reader of a
// profile sees the file, or its complete new content while the file itself is gone.
TEST_F(SafeFileTest, ReadingNeverChangesTheDisk) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> files; // in C:\WINDOWS
        const char* group1;                       // what GetPrivateProfileString reads
    } cases[] = {
        {"a cut rewrite",
         {{"PROGMAN.INI", before}, {"PROGMAN.$IN", "[Gro"}},
         "C:\\WINDOWS\\MAIN.GRP"},
        {"a complete one beside the old file",
         {{"PROGMAN.INI", before}, {"PROGMAN.~IN", after}},
         "C:\\WINDOWS\\MAIN.GRP"},
        {"a complete one without the old file", {{"PROGMAN.~IN", after}}, "C:\\WINDOWS\\MAIN.GRP"},
        {"a user's own files",
         {{"PROGMAN.INI", before}, {"CONFIG.$$$", "mine"}, {"X.$IN", "mine"}},
         "C:\\WINDOWS\\MAIN.GRP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(host("C/WINDOWS"));
        for (const auto& [name, bytes] : c.files)
            write("C/WINDOWS/" + name, bytes);
        const auto files = listing(host("C/WINDOWS"));
        start();
        const HFILE f = _lopen("C:\\WINDOWS\\PROGMAN.INI", READ);
        if (f != HFILE_ERROR) _lclose(f);
        char value[40] = {};
        GetPrivateProfileString("Groups", "Group1", "", value, sizeof value, "PROGMAN.INI");
        EXPECT_STREQ(value, c.group1);
        start_program_manager(windows());
        windows_binding_.reset();
        windows_.reset();
        EXPECT_EQ(listing(host("C/WINDOWS")), files);
    }
}

// A writer settles only what an interrupted rewrite of its own file left: the complete content
// is put in place before it changes the file, the incomplete one goes, and every other name
// stays as it is.
TEST_F(SafeFileTest, AWriterSettlesOnlyItsOwnLeftovers) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        const char* result; // PROGMAN.INI afterwards
    } cases[] = {
        {"a cut rewrite",
         {{"PROGMAN.INI", before}, {"PROGMAN.$IN", "[Gro"}},
         "[Groups]\r\nGroup1=C:\\WINDOWS\\MAIN.GRP\r\nGroup9=x\r\n"},
        {"a complete one without the old file",
         {{"PROGMAN.~IN", after}},
         "[Groups]\r\nGroup1=C:\\WINDOWS\\MAIN.GRP\r\nGroup2=C:\\WINDOWS\\X.GRP\r\nGroup9=x\r\n"},
        {"a complete one beside the old file",
         {{"PROGMAN.INI", before}, {"PROGMAN.~IN", after}},
         "[Groups]\r\nGroup1=C:\\WINDOWS\\MAIN.GRP\r\nGroup2=C:\\WINDOWS\\X.GRP\r\nGroup9=x\r\n"},
    };
    const std::map<std::string, std::string> others = {
        {"SYSTEM.$IN", "another file's"}, {"WIN.~IN", "another file's"}, {"CONFIG.$$$", "mine"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(host("C/WINDOWS"));
        for (const auto& [name, bytes] : c.files)
            write("C/WINDOWS/" + name, bytes);
        for (const auto& [name, bytes] : others)
            write("C/WINDOWS/" + name, bytes);
        start();
        ASSERT_TRUE(WritePrivateProfileString("Groups", "Group9", "x", "PROGMAN.INI"));
        windows_binding_.reset();
        windows_.reset();
        auto expected = others;
        expected["PROGMAN.INI"] = c.result;
        EXPECT_EQ(listing(host("C/WINDOWS")), expected);
    }
}

// A new file written through Windows, cut by the power at each operation: afterwards it is not
// there or complete, never partial; a profile, a KERNEL file, a group file.
TEST_F(SafeFileTest, NewFilesAreNeverPartial) {
    const std::string content(3000, 'k');
    struct Case {
        const char* what;
        const char* file; // in C:\KINETA
        std::function<void()> write;
        std::string complete;
    } cases[] = {
        {"a profile", "KINETAHC.INI",
         [] {
             WritePrivateProfileString("Prepare Tape", "ColorBars", "smpte",
                                       "C:\\KINETA\\KINETAHC.INI");
         },
         "[Prepare Tape]\r\nColorBars=smpte\r\n"},
        {"a KERNEL file", "KINETAHC.EXE",
         [&] {
             const HFILE f = _lcreat("C:\\KINETA\\KINETAHC.EXE", 0);
             for (std::size_t at = 0; at < content.size(); at += 1000)
                 _lwrite(f, content.data() + at, 1000);
             _lclose(f);
         },
         content},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool finished = false;
        for (std::uint64_t n = 1; n <= 30 && !finished; ++n) {
            SCOPED_TRACE(n);
            std::filesystem::remove_all(host("C/KINETA"));
            std::filesystem::create_directories(host("C/KINETA"));
            start();
            dos().faults().clear();
            dos().faults().power_cut_at(n);
            try {
                c.write();
                finished = true;
            } catch (const dos::PowerCut&) {
            }
            dos().faults().clear();
            windows_binding_.reset();
            windows_.reset();
            const std::string path = std::string("C/KINETA/") + c.file;
            if (exists(path)) EXPECT_EQ(read(path), c.complete);
            if (finished) EXPECT_EQ(read(path), c.complete);
        }
        EXPECT_TRUE(finished);
    }
}

// Program Manager creating a group, the power cut at each operation, then the same creation
// again: one group file, complete, listed once in PROGMAN.INI, nothing left beside it.
TEST_F(SafeFileTest, AGroupCreatedAgainAfterACutIsOneGroup) {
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
        write("C/WINDOWS/PROGMAN.INI", before);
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
        auto files = listing(host("C/WINDOWS"));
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

TEST(SafeFileNames, BesideTheFile) {
    EXPECT_EQ(rewrite_path("C:\\WINDOWS\\PROGMAN.INI"), "C:\\WINDOWS\\PROGMAN.$IN");
    EXPECT_EQ(rewrite_path("C:\\WINDOWS\\MAIN.GRP"), "C:\\WINDOWS\\MAIN.$GR");
    EXPECT_EQ(rewrite_path("A:\\NOEXT"), "A:\\NOEXT.$");
    EXPECT_EQ(rewrite_path("C:\\DIR.X\\FILE"), "C:\\DIR.X\\FILE.$");
    EXPECT_EQ(complete_path("C:\\WINDOWS\\PROGMAN.INI"), "C:\\WINDOWS\\PROGMAN.~IN");
    EXPECT_EQ(complete_path("A:\\NOEXT"), "A:\\NOEXT.~");
}

} // namespace
} // namespace win16
