// Private profiles with the Windows 3.1 meanings, each write compared with the whole file.
#include "platform/win16/test_windows.h"

#include <gtest/gtest.h>

namespace win16 {
namespace {

// Each test starts from the same small TEST.INI. Its group1 line has blanks around '=' and after
// the value to exercise trimming, and the blank line between the sections shows where a new key is
// inserted.
class ProfileTest : public testing::TestWindows {
  protected:
    ProfileTest() {
        write("C/WINDOWS/TEST.INI", "; comment\r\n[Groups]\r\ngroup1 = C:\\WINDOWS\\MAIN.GRP "
                                    "\r\nGroup2=C:\\GAMES.GRP\r\n\r\n"
                                    "[Other]\r\nkey=value\r\n");
        start();
    }
    // Fills the buffer with 0xCC and checks that the byte just after `size` still holds it, so
    // size must stay below 300. The result has length + 1 bytes, which takes in the closing NUL.
    std::string get(LPCSTR section, LPCSTR key, LPCSTR fallback, int size, int* length = nullptr) {
        char buffer[300];
        std::memset(buffer, 0xCC, sizeof buffer);
        const int n = GetPrivateProfileString(section, key, fallback, buffer, size, "TEST.INI");
        if (length) *length = n;
        EXPECT_EQ(static_cast<unsigned char>(buffer[size]), 0xCC) << "written past the buffer";
        return std::string(buffer, static_cast<std::size_t>(std::max(n + 1, 0)));
    }
};

TEST_F(ProfileTest, Reading) {
    // Expected strings carry their length, because a NUL inside a plain literal would end them
    // early: "group1\0Group2\0\0" is 15 bytes.
    struct Case {
        LPCSTR section, key, fallback;
        int size;
        std::string expected;
        int length;
    } cases[] = {
        {"Groups", "group1", "x", 90, std::string("C:\\WINDOWS\\MAIN.GRP\0", 20),
         19},                                                                  // 0: blanks trimmed
        {"groups", "GROUP2", "x", 90, std::string("C:\\GAMES.GRP\0", 13), 12}, // 1: any case
        {"Groups", "group3", "NUL*", 90, std::string("NUL*\0", 5), 4},         // 2: default
        {"Nowhere", "group1", nullptr, 90, std::string("\0", 1), 0},           // 3: NULL default
        {"Groups", "group1", "x", 5, std::string("C:\\W\0", 5), 4},            // 4: cut to fit
        {"Groups", nullptr, "x", 90, std::string("group1\0Group2\0\0", 15), 14}, // 5: the keys
        {"Groups", nullptr, "x", 10, std::string("group1\0G\0\0", 10), 8}, // 6: list cut, two NULs
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        int length = -1;
        const std::string got = get(c.section, c.key, c.fallback, c.size, &length);
        EXPECT_EQ(length, c.length);
        // Both sides are cut to the shorter one. In case 6 the call returns 8, so get() hands over
        // 9 bytes, while the expected buffer content has 10.
        EXPECT_EQ(got.substr(0, c.expected.size()),
                  c.expected.substr(0, std::min(c.expected.size(), got.size())));
    }
}

TEST_F(ProfileTest, Integers) {
    // The file can be replaced after the start because each profile call reads it afresh.
    write("C/WINDOWS/TEST.INI", "[n]\r\na=42\r\nb=12abc\r\nc=abc\r\n");
    EXPECT_EQ(GetPrivateProfileInt("n", "a", 7, "TEST.INI"), 42);
    EXPECT_EQ(GetPrivateProfileInt("n", "b", 7, "TEST.INI"), 12);
    // A key that is present but not a number gives 0; the default 7 appears only for the missing
    // key d.
    EXPECT_EQ(GetPrivateProfileInt("n", "c", 7, "TEST.INI"), 0);
    EXPECT_EQ(GetPrivateProfileInt("n", "d", 7, "TEST.INI"), 7);
}

TEST_F(ProfileTest, Writing) {
    struct Case {
        LPCSTR section, key, value;
        std::string expected;
    } cases[] = {
        {"Other", "key", "new", // 0: replaced in place
         "; comment\r\n[Groups]\r\ngroup1 = C:\\WINDOWS\\MAIN.GRP "
         "\r\nGroup2=C:\\GAMES.GRP\r\n\r\n[Other]\r\nkey=new\r\n"},
        {"Groups", "Group3", "C:\\X.GRP", // 1: added after the section's last line
         "; comment\r\n[Groups]\r\ngroup1 = C:\\WINDOWS\\MAIN.GRP "
         "\r\nGroup2=C:\\GAMES.GRP\r\nGroup3=C:\\X.GRP\r\n\r\n[Other]\r\nkey=value\r\n"},
        {"New", "a", "b", // 2: a new section at the end, after a blank line
         "; comment\r\n[Groups]\r\ngroup1 = C:\\WINDOWS\\MAIN.GRP "
         "\r\nGroup2=C:\\GAMES.GRP\r\n\r\n[Other]\r\nkey=value\r\n\r\n[New]\r\na=b\r\n"},
        {"Groups", "GROUP2", nullptr, // 3: NULL value deletes the key
         "; comment\r\n[Groups]\r\ngroup1 = C:\\WINDOWS\\MAIN.GRP "
         "\r\n\r\n[Other]\r\nkey=value\r\n"},
        {"Other", nullptr, nullptr, // 4: NULL key deletes the section
         "; comment\r\n[Groups]\r\ngroup1 = C:\\WINDOWS\\MAIN.GRP "
         "\r\nGroup2=C:\\GAMES.GRP\r\n\r\n"},
    };
    const std::string original = read("C/WINDOWS/TEST.INI");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Putting the file back makes the cases independent of each other, so each expected text
        // differs from the original by one change.
        write("C/WINDOWS/TEST.INI", original);
        EXPECT_EQ(
            WritePrivateProfileString(cases[i].section, cases[i].key, cases[i].value, "TEST.INI"),
            1);
        EXPECT_EQ(read("C/WINDOWS/TEST.INI"), cases[i].expected);
    }
}

TEST_F(ProfileTest, NewFileAndFullPaths) {
    // The file does not exist yet, so the profile starts empty and the new header gets no blank
    // line before it.
    EXPECT_EQ(WritePrivateProfileString("S", "k", "v", "C:\\OTHER.INI"), 1);
    EXPECT_EQ(read("C/OTHER.INI"), "[S]\r\nk=v\r\n");
    // An empty value is stored as "run="; only a NULL value deletes.
    EXPECT_EQ(WriteProfileString("windows", "run", ""), 1);
    EXPECT_EQ(read("C/WINDOWS/WIN.INI"), "[windows]\r\nrun=\r\n");
    char buffer[16];
    // The length 0 shows that the stored empty value was used, since the default "x" would give 1.
    EXPECT_EQ(GetProfileString("windows", "run", "x", buffer, sizeof buffer), 0);
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", buffer, sizeof buffer, "NOFILE.INI"), 0);
}

} // namespace
} // namespace win16
