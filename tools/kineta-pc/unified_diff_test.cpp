#include "tools/kineta-pc/unified_diff.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace launcher {
namespace {

namespace fs = std::filesystem;

struct DiffCase {
    const char* name;
    std::optional<std::string> before;
    std::optional<std::string> after;
    const char* expected; // as `diff -u` prints it after its two header lines
};

TEST(UnifiedDiff, HunksAsDiffPrintsThem) {
    const std::string ten = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";
    const DiffCase cases[] = {
        /* 0 */ {"inserted line", "a\nb\nc\n", "a\nX\nb\nc\n", "@@ -1,3 +1,4 @@\n a\n+X\n b\n c\n"},
        /* 1 */ {"line appended", ten, ten + "new\n", "@@ -8,3 +8,4 @@\n 8\n 9\n 10\n+new\n"},
        /* 2 */ {"line prepended", ten, "0\n" + ten, "@@ -1,3 +1,4 @@\n+0\n 1\n 2\n 3\n"},
        /* 3 */
        {"line removed", ten, "1\n2\n3\n4\n6\n7\n8\n9\n10\n",
         "@@ -2,7 +2,6 @@\n 2\n 3\n 4\n-5\n 6\n 7\n 8\n"},
        /* 4 */
        {"two hunks", ten + "11\n12\n13\n14\n15\n",
         "1\n2\nx\n4\n5\n6\n7\n8\n9\n10\n11\n12\ny\n14\n15\n",
         "@@ -1,6 +1,6 @@\n 1\n 2\n-3\n+x\n 4\n 5\n 6\n"
         "@@ -10,6 +10,6 @@\n 10\n 11\n 12\n-13\n+y\n 14\n 15\n"},
        /* 5 */ {"emptied file", "a\nb\n", "", "@@ -1,2 +0,0 @@\n-a\n-b\n"},
        /* 6 */ {"filled file", "", "a\nb\n", "@@ -0,0 +1,2 @@\n+a\n+b\n"},
        /* 7 */
        {"last line ended", "a\nb", "a\nb\n",
         "@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+b\n"},
        /* 8 */
        {"DOS line ends kept", "FILES=40\r\n", "FILES=40\r\nDEVICE=C:\\KINDRV.SYS\r\n",
         "@@ -1 +1,2 @@\n FILES=40\r\n+DEVICE=C:\\KINDRV.SYS\r\n"},
        /* 9 */
        {"code page 437 as UTF-8", "\xC9\xCD\xBB\n", "\xDA\xC4\xBF\n",
         "@@ -1 +1 @@\n-\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\n"
         "+\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90\n"},
    };
    for (const DiffCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto diff = unified_diff("C:\\X.TXT", c.before, c.after);
        ASSERT_TRUE(diff.has_value());
        EXPECT_EQ(*diff, std::string("--- C:\\X.TXT\n+++ C:\\X.TXT\n") + c.expected);
    }
}

TEST(UnifiedDiff, CreatedAndDeletedFilesHaveNoOtherSide) {
    EXPECT_EQ(unified_diff("C:\\NEW.INI", std::nullopt, "[a]\n"),
              "--- /dev/null\n+++ C:\\NEW.INI\n@@ -0,0 +1 @@\n+[a]\n");
    EXPECT_EQ(unified_diff("C:\\OLD.INI", "[a]\n", std::nullopt),
              "--- C:\\OLD.INI\n+++ /dev/null\n@@ -1 +0,0 @@\n-[a]\n");
}

TEST(UnifiedDiff, NoDiffForBinaryHugeOrEqualContent) {
    const std::string big(max_diff_bytes + 1, 'x');
    const struct {
        const char* name;
        std::optional<std::string> before, after;
    } cases[] = {
        {"binary after", "text\n", std::string("MZ\x90\0\x03", 5)},
        {"binary before", std::string("\x01\x02", 2), "text\n"},
        {"created binary", std::nullopt, std::string("\0\0", 2)},
        {"too big", "x\n", big},
        {"same text", "a\n", "a\n"},
        {"created empty", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unified_diff("C:\\F", c.before, c.after), std::nullopt);
    }
    EXPECT_TRUE(unified_diff("C:\\F", "x\n", std::string(max_diff_bytes, 'y')).has_value());
}

TEST(UnifiedDiff, TextIsPrintableCodePage437WithDosControls) {
    EXPECT_TRUE(is_text("[boot]\r\n\tshell=progman.exe\f\x1A"));
    EXPECT_TRUE(is_text("\xB0\xB1\xB2\xDB\xFF\x7F"));
    for (const char control : {'\0', '\x07', '\x08', '\x0B', '\x1B', '\x1F'}) {
        SCOPED_TRACE(static_cast<int>(control));
        EXPECT_FALSE(is_text(std::string("a") + control + "b"));
    }
}

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// GNU patch is the reader the format is for: every diff of random edits must turn the old
// text into the new one there.
TEST(UnifiedDiff, PatchAppliesRandomEdits) {
    const fs::path dir =
        fs::temp_directory_path() / ("kineta-diff-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    std::mt19937 random(14);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::string before, after;
        const int lines = static_cast<int>(random() % 40);
        for (int i = 0; i < lines; ++i) {
            const std::string line = "line " + std::to_string(i) + "\r\n";
            before += line;
            switch (random() % 6) {
            case 0: break;                                                   // removed
            case 1: after += "new " + std::to_string(round) + "\r\n"; break; // replaced
            case 2: after += line + "added\r\n"; break;                      // followed by one
            default: after += line; break;                                   // kept
            }
        }
        if (random() % 4 == 0) after += "no line end";
        const auto diff = unified_diff("C:\\F.TXT", before, after);
        if (before == after) {
            EXPECT_EQ(diff, std::nullopt);
            continue;
        }
        ASSERT_TRUE(diff.has_value());
        std::ofstream(dir / "old", std::ios::binary) << before;
        std::ofstream(dir / "diff", std::ios::binary) << *diff;
        const std::string command = "patch --quiet --binary -o '" + (dir / "new").string() + "' '" +
                                    (dir / "old").string() + "' '" + (dir / "diff").string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << *diff;
        EXPECT_EQ(read_all(dir / "new"), after) << *diff;
    }
    fs::remove_all(dir);
}

} // namespace
} // namespace launcher
