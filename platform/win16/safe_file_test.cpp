// Rewrites of Windows files under fault injection: whichever file operation fails, or
// wherever the power goes, the file is afterwards either as it was or complete with its new
// content, never lost or cut.
#include "platform/dos/faults.h"
#include "platform/win16/safe_file.h"
#include "platform/win16/test_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace win16 {
namespace {

// The two contents differ by the Group2 line alone, which is what the profile tests add, so
// comparing whole strings catches a lost line as well as a cut one.
constexpr char before[] = "[Groups]\r\nGroup1=C:\\WINDOWS\\MAIN.GRP\r\n";
constexpr char after[] =
    "[Groups]\r\nGroup1=C:\\WINDOWS\\MAIN.GRP\r\nGroup2=C:\\WINDOWS\\X.GRP\r\n";

class SafeFileTest : public testing::TestWindows {};

TEST_F(SafeFileTest, ProfileWriteWithEachOperationFailing) {
    start();
    int succeeded = 0;
    // Each pass fails a single operation, the n-th, and starts again from the old content. Once n
    // is beyond the operations a write needs, the call succeeds; the count after the loop proves
    // that 30 passes reach that point.
    for (std::uint64_t n = 1; n <= 30; ++n) {
        SCOPED_TRACE(n);
        write("C/WINDOWS/PROGMAN.INI", before);
        dos().faults().clear();
        dos().faults().fail_at(n, dos::FaultError::IoError);
        const BOOL ok =
            WritePrivateProfileString("Groups", "Group2", "C:\\WINDOWS\\X.GRP", "PROGMAN.INI");
        dos().faults().clear();
        // The faults are cleared first so that recovery itself cannot fail. It stands in for the
        // file's next writer and puts waiting complete content in place before the file is read.
        recover_file("C:\\WINDOWS\\PROGMAN.INI");
        const std::string now = read("C/WINDOWS/PROGMAN.INI");
        EXPECT_TRUE(now == before || now == after) << now;
        // Only success fixes the content. A call that reports failure may still end with the new
        // content, when just the last rename failed and recover_file finished it.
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
    // The walk ends at the first n the call survives without a cut. If all 30 passes are cut,
    // finished stays false and the check after the loop fails.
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
        // Group1 has the same value in the old and the new content, so this lookup must succeed
        // whichever of them the cut left.
        GetPrivateProfileString("Groups", "Group1", "", value, sizeof value, "PROGMAN.INI");
        EXPECT_STREQ(value, "C:\\WINDOWS\\MAIN.GRP") << "the next reader finds the file";
        const std::string now = read("C/WINDOWS/PROGMAN.INI");
        EXPECT_TRUE(now == before || now == after) << now;
    }
    EXPECT_TRUE(finished);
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
    // These look like leftovers of a rewrite but belong to other names, so a writer of PROGMAN.INI
    // that cleaned up by pattern would be caught.
    const std::map<std::string, std::string> others = {
        {"SYSTEM.$IN", "another file's"}, {"WIN.~IN", "another file's"}, {"CONFIG.$$$", "mine"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the directory so that a case sees its own files and not those of the case
        // before; start() follows once they are in place.
        std::filesystem::remove_all(host("C/WINDOWS"));
        for (const auto& [name, bytes] : c.files)
            write("C/WINDOWS/" + name, bytes);
        for (const auto& [name, bytes] : others)
            write("C/WINDOWS/" + name, bytes);
        start();
        // Adding Group9 shows which content the writer began from: Group2 survives in the result
        // only where PROGMAN.~IN was taken over first.
        ASSERT_TRUE(WritePrivateProfileString("Groups", "Group9", "x", "PROGMAN.INI"));
        // Ends the session before the directory is compared; the binding goes before the Windows
        // it refers to.
        windows_binding_.reset();
        windows_.reset();
        auto expected = others;
        expected["PROGMAN.INI"] = c.result;
        // Comparing the whole directory also fails on a PROGMAN.$IN or PROGMAN.~IN left behind, or
        // on a change to one of the other files.
        EXPECT_EQ(files_in("C/WINDOWS"), expected);
    }
}

// A new file written through Windows, cut by the power at each operation: afterwards it is not
// there or complete, never partial; a profile and a KERNEL file.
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
             // Three writes, at 0, 1000 and 2000, make up the 3000 bytes, so a cut can fall
             // between them, when a file written in place would hold only part.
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
            // The file must be new in each pass; what the previous cut left would otherwise turn
            // this into the rewrite of an existing file.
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
            // Cleared before Windows is torn down, so that the cut cannot strike during the
            // teardown.
            dos().faults().clear();
            windows_binding_.reset();
            windows_.reset();
            const std::string path = std::string("C/KINETA/") + c.file;
            // After a cut the file may be missing, but if it is there it must be whole. A finished
            // write gets no such choice: the check below reads the file unconditionally.
            if (exists(path)) {
                EXPECT_EQ(read(path), c.complete);
            }
            if (finished) {
                EXPECT_EQ(read(path), c.complete);
            }
        }
        EXPECT_TRUE(finished);
    }
}

TEST(SafeFileNames, BesideTheFile) {
    EXPECT_EQ(rewrite_path("C:\\WINDOWS\\PROGMAN.INI"), "C:\\WINDOWS\\PROGMAN.$IN");
    EXPECT_EQ(rewrite_path("C:\\WINDOWS\\MAIN.GRP"), "C:\\WINDOWS\\MAIN.$GR");
    EXPECT_EQ(rewrite_path("A:\\NOEXT"), "A:\\NOEXT.$");
    // The dot of the directory must not be taken for the start of an extension.
    EXPECT_EQ(rewrite_path("C:\\DIR.X\\FILE"), "C:\\DIR.X\\FILE.$");
    EXPECT_EQ(complete_path("C:\\WINDOWS\\PROGMAN.INI"), "C:\\WINDOWS\\PROGMAN.~IN");
    EXPECT_EQ(complete_path("A:\\NOEXT"), "A:\\NOEXT.~");
}

} // namespace
} // namespace win16
