// Rewrites of Windows files under fault injection: whichever file operation fails, or
// wherever the power goes, the file is afterwards either as it was or complete with its new
// content, never lost or cut.
#include "platform/dos/faults.h"
#include "platform/win16/progman.h"
#include "platform/win16/safe_file.h"
#include "platform/win16/test_windows.h"

#include <gtest/gtest.h>

namespace win16 {
namespace {

// The profile before and after adding Group2. The tests compare whole files with these, so line
// ends and order count too.
constexpr char before[] = "[Groups]\r\nGroup1=C:\\WINDOWS\\MAIN.GRP\r\n";
constexpr char after[] =
    "[Groups]\r\nGroup1=C:\\WINDOWS\\MAIN.GRP\r\nGroup2=C:\\WINDOWS\\X.GRP\r\n";

class SafeFileTest : public testing::TestWindows {};

TEST_F(SafeFileTest, ProfileWriteWithEachOperationFailing) {
    start();
    int succeeded = 0;
    // Each pass restores the old content and makes the n-th file operation fail. Once n exceeds
    // the number of operations in the call, nothing fails and the write must succeed.
    for (std::uint64_t n = 1; n <= 30; ++n) {
        SCOPED_TRACE(n);
        write("C/WINDOWS/PROGMAN.INI", before);
        dos().faults().clear();
        dos().faults().fail_at(n, dos::FaultError::IoError);
        const BOOL ok =
            WritePrivateProfileString("Groups", "Group2", "C:\\WINDOWS\\X.GRP", "PROGMAN.INI");
        // Faults are cleared first so that recovery and the check run undisturbed.
        dos().faults().clear();
        recover_file("C:\\WINDOWS\\PROGMAN.INI");
        const std::string now = read("C/WINDOWS/PROGMAN.INI");
        // A failed call may still end with the new content: if only the final rename fails,
        // recover_file completes it. Success, however, must mean the new content.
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
    // Ends at the first n for which the write returns without a power cut.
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
        // No recover_file call comes before this, so reading through the profile function has to
        // put a waiting file in place by itself.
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
    // Sends a command the way a DDE client does, with the block's handle in the high word of
    // lParam. The command and its terminating zero must fit in 256 bytes.
    auto execute = [&](const char* command) {
        const HGLOBAL block = GlobalAlloc(GMEM_DDESHARE, 256);
        std::strcpy(static_cast<char*>(GlobalLock(block)), command);
        GlobalUnlock(block);
        SendMessage(server, WM_DDE_EXECUTE, 0, MAKELPARAM(0, block));
        GlobalFree(block);
    };
    execute("[CreateGroup(Tools)][AddItem(C:\\A.EXE, A)]");
    const std::string first = read("C/WINDOWS/TOOLS.GRP");
    // Each pass below starts from this content, so going on without it would prove nothing.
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
        // The file is read directly below, so recovery has to be asked for here.
        recover_file("C:\\WINDOWS\\TOOLS.GRP");
        const std::string now = read("C/WINDOWS/TOOLS.GRP");
        auto g =
            read_group(std::span(reinterpret_cast<const unsigned char*>(now.data()), now.size()));
        ASSERT_TRUE(g) << "a sound group file at every step";
        // One item is the old file, two the new one.
        EXPECT_TRUE(g->items.size() == 1 || g->items.size() == 2);
        // Program Manager's own idea of the group may run ahead of the file; start afresh.
        execute("[DeleteItem(B)]");
    }
    EXPECT_TRUE(finished);
}

// The new extension is "$" and the first two characters of the old one, which keeps it within
// three. The last case shows that a dot in a directory name does not count as an extension.
TEST(SafeFileNames, BesideTheFile) {
    EXPECT_EQ(rewrite_path("C:\\WINDOWS\\PROGMAN.INI"), "C:\\WINDOWS\\PROGMAN.$IN");
    EXPECT_EQ(rewrite_path("C:\\WINDOWS\\MAIN.GRP"), "C:\\WINDOWS\\MAIN.$GR");
    EXPECT_EQ(rewrite_path("A:\\NOEXT"), "A:\\NOEXT.$");
    EXPECT_EQ(rewrite_path("C:\\DIR.X\\FILE"), "C:\\DIR.X\\FILE.$");
}

} // namespace
} // namespace win16
