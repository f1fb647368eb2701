// CHERCHEKINETA over group files made by Program Manager's writer and over damaged ones.
#include "platform/progman/group_file.h"
#include "setupaux/fixture.h"

#include <random>

namespace {

using setupaux_testing::NumberTable;
using setupaux_testing::Setupaux;
using setupaux_testing::StringTable;

win16::GroupItem item(const std::string& name, const std::string& command) {
    win16::GroupItem i;
    i.name = name;
    i.command = command;
    return i;
}

// A test first puts programs and group files on the simulated disk with program() and groups(),
// then calls search(), which runs CHERCHEKINETA and returns the text left in the result entry.
// "NUL" stands for no directory found.
class ChercheTest : public Setupaux {
  protected:
    // Group files GROUPn.GRP for each group given, listed as groupN in PROGMAN.INI.
    void groups(const std::vector<win16::Group>& list, int first = 1) {
        // The text is built anew on each call, so a second groups() call in the same test lists
        // just its own groups.
        std::string ini = "[Groups]\r\n";
        for (std::size_t i = 0; i < list.size(); ++i) {
            // With first = 50 and one group this gives GROUP50.GRP under the key group50, which
            // lets a test probe the end of the range that is searched.
            const int n = first + static_cast<int>(i);
            const auto bytes = win16::write_group(list[i]);
            write("C/WINDOWS/GROUP" + std::to_string(n) + ".GRP",
                  std::string(bytes.begin(), bytes.end()));
            ini += "group" + std::to_string(n) + "=C:\\WINDOWS\\GROUP" + std::to_string(n) +
                   ".GRP\r\n";
        }
        write("C/WINDOWS/PROGMAN.INI", ini);
    }
    // Entry 8002 holds the length expected for KINETAHC.EXE, so with these defaults a KINETAHC.EXE
    // of 1000 bytes counts as an exact match and one of any other length as a fallback.
    std::string search(NumberTable numbers =
                           NumberTable({{8002, 1000}, {8003, 2000}, {8004, 3000}, {8005, 4000}})) {
        // A module that is already loaded is used again. A test that drops windows_ must therefore
        // set module_ to 0 too, or no new load takes place.
        if (!module_) load();
        // The result entry starts with text that is neither "NUL" nor a directory, because the
        // search must reset it itself. Entry 1 has another id and must come back unchanged.
        StringTable strings({{8000, "garbage"}, {1, "keep"}});
        EXPECT_EQ(script("CHERCHEKINETA")(0, strings.data(), numbers.data()), 0);
        EXPECT_EQ(strings.text(1), "keep");
        return strings.text(0);
    }
    void program(const std::string& relative, std::size_t size) {
        write(relative, std::string(size, 'x'));
    }
};

TEST_F(ChercheTest, NothingFound) {
    groups({{"Main", 1, 0, 0, 0, 0, 0, 0, {item("Notepad", "NOTEPAD.EXE")}}});
    EXPECT_EQ(search(), "NUL");
}

// Without the file each of the 49 lookups yields the default name, which does not open, so the
// loop passes over them all.
TEST_F(ChercheTest, NoProgmanIni) {
    EXPECT_EQ(search(), "NUL");
}

// 17 bytes is not the expected length, but the directory is still taken because nothing was stored
// for this program yet. The name starts at position 9 of the command line, and the cut at 8 drops
// the backslash as well.
TEST_F(ChercheTest, FallbackWhenTheSizeDiffers) {
    program("C/VIDEO/SNDLEVEL.EXE", 17);
    groups({{"Tools", 1, 0, 0, 0, 0, 0, 0, {item("Levels", "C:\\VIDEO\\SNDLEVEL.EXE")}}});
    EXPECT_EQ(search(), "C:\\VIDEO");
}

// Each program is 5 bytes long and so matches no expected length: all directories here come
// through the fallback, and just the cutting of the command line is under test.
TEST_F(ChercheTest, DirectoryCuts) {
    struct Case {
        const char* command;
        const char* host;
        const char* expected;
    } cases[] = {
        {"C:\\SNDLEVEL.EXE", "C/SNDLEVEL.EXE", "C:"}, // 0: position 3 lowered to 2
        {"SNDLEVEL.EXE", "C/SNDLEVEL.EXE", ""},       // 1: position 0, empty directory
        {"c:\\video\\kinetahc.exe", "C/VIDEO/KINETAHC.EXE", "c:\\video"}, // 2: lower case
        {"C:\\VIDEO\\VIEWFLIP.EXE /x", "C/VIDEO/VIEWFLIP.EXE", "NUL"},    // 3: not a file name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        program(c.host, 5);
        groups({{"Tools", 1, 0, 0, 0, 0, 0, 0, {item("X", c.command)}}});
        windows_binding_.reset();
        windows_.reset();
        module_ = 0;
        EXPECT_EQ(search(), c.expected);
    }
}

// SNDLEVEL.EXE is examined first and stored first, yet each program keeps its own directory, and
// the final choice goes KINETAHC, DECKCONF, SNDLEVEL, VIEWFLIP.
TEST_F(ChercheTest, ResultOrderPrefersKinetahcThenDeckconf) {
    program("C/A/SNDLEVEL.EXE", 4000);
    program("C/B/DECKCONF.EXE", 1);
    groups({{"Tools",
             1,
             0,
             0,
             0,
             0,
             0,
             0,
             {item("S", "C:\\A\\SNDLEVEL.EXE"), item("D", "C:\\B\\DECKCONF.EXE")}}});
    EXPECT_EQ(search(), "C:\\B")
        << "a DECKCONF directory, even a fallback, comes before SNDLEVEL's";
}

// An exact match always overwrites the stored directory, so C:\LATER would win if the search went
// on. The group name is in lower case because the comparison ignores case.
TEST_F(ChercheTest, OwnGroupWithTheExpectedSizeEndsTheSearch) {
    program("C/OWN/KINETAHC.EXE", 1000);
    program("C/LATER/KINETAHC.EXE", 1000);
    groups({{"vendax kineta",
             1,
             0,
             0,
             0,
             0,
             0,
             0,
             {item("H", "C:\\OWN\\KINETAHC.EXE"), item("H2", "C:\\LATER\\KINETAHC.EXE")}},
            {"Other", 1, 0, 0, 0, 0, 0, 0, {item("H3", "C:\\LATER\\KINETAHC.EXE")}}});
    EXPECT_EQ(search(), "C:\\OWN");
}

TEST_F(ChercheTest, MatchInAnotherGroupIsReplacedByALaterMatch) {
    program("C/FIRST/KINETAHC.EXE", 1000);
    program("C/SECOND/KINETAHC.EXE", 1000);
    program("C/THIRD/KINETAHC.EXE", 999);
    groups({{"Other", 1, 0, 0, 0, 0, 0, 0, {item("H", "C:\\FIRST\\KINETAHC.EXE")}},
            {"More",
             1,
             0,
             0,
             0,
             0,
             0,
             0,
             {item("H", "C:\\SECOND\\KINETAHC.EXE"), item("H", "C:\\THIRD\\KINETAHC.EXE")}}});
    EXPECT_EQ(search(), "C:\\SECOND") << "a later size mismatch never replaces";
}

// Number 8002 is absent, so the length of KINETAHC.EXE is unknown and even the right group name
// cannot end the search. The second item is examined too, but a fallback does not replace a
// directory already stored.
TEST_F(ChercheTest, MissingSizeIdMatchesNoLength) {
    program("C/ONE/KINETAHC.EXE", 1000);
    program("C/TWO/KINETAHC.EXE", 1000);
    groups({{"Vendax Kineta",
             1,
             0,
             0,
             0,
             0,
             0,
             0,
             {item("H", "C:\\ONE\\KINETAHC.EXE"), item("H", "C:\\TWO\\KINETAHC.EXE")}}});
    EXPECT_EQ(search(NumberTable({{8003, 1000}})), "C:\\ONE")
        << "fallback only, the search goes on";
}

TEST_F(ChercheTest, Group50IsNeverRead) {
    program("C/FIFTY/KINETAHC.EXE", 1000);
    groups({{"Vendax Kineta", 1, 0, 0, 0, 0, 0, 0, {item("H", "C:\\FIFTY\\KINETAHC.EXE")}}}, 50);
    EXPECT_EQ(search(), "NUL");
    // The same group under the last number searched is found, although group1 to group48 are
    // absent: a gap in the numbering is skipped and does not stop the loop.
    groups({{"Vendax Kineta", 1, 0, 0, 0, 0, 0, 0, {item("H", "C:\\FIFTY\\KINETAHC.EXE")}}}, 49);
    EXPECT_EQ(search(), "C:\\FIFTY");
}

// VIEWFLIP comes last in the order of choice, so its directory is used here because the other
// three stayed "NUL".
TEST_F(ChercheTest, EveryResultEntryAndTheCursor) {
    program("C/VIDEO/VIEWFLIP.EXE", 3000);
    groups({{"Tools", 1, 0, 0, 0, 0, 0, 0, {item("V", "C:\\VIDEO\\VIEWFLIP.EXE")}}});
    load();
    StringTable strings({{8000, "x"}, {8000, "y"}});
    NumberTable numbers({{8004, 3000}});
    script("CHERCHEKINETA")(0, strings.data(), numbers.data());
    EXPECT_EQ(strings.text(0), "C:\\VIDEO");
    EXPECT_EQ(strings.text(1), "C:\\VIDEO");
    EXPECT_EQ(windows().cursor(), win16::LoadCursor(0, IDC_ARROW));
    EXPECT_TRUE(windows().files.empty()) << "every file it opened is closed";
}

// Hand-made damaged group files: offsets past the end, counts too large, no NUL.
TEST_F(ChercheTest, DamagedGroupFiles) {
    program("C/VIDEO/KINETAHC.EXE", 1000);
    win16::Group good{"Vendax Kineta", 1, 0, 0, 0, 0, 0, 0, {item("H", "C:\\VIDEO\\KINETAHC.EXE")}};
    const auto sound = win16::write_group(good);
    // Returns a copy of the file with a little-endian word replaced at the given offset, so each
    // case starts from the sound bytes. An offset outside the file changes nothing.
    auto put = [](std::vector<unsigned char> b, std::size_t at, std::uint16_t v) {
        if (at + 1 < b.size()) b[at] = v & 0xFF, b[at + 1] = v >> 8;
        return b;
    };
    // The word at 34 is the first slot, the offset of the first item's record. The word at 20
    // inside that record is the offset of its command line, which case 3 overwrites.
    const std::size_t record = sound[34] | sound[35] << 8;
    std::vector<std::vector<unsigned char>> damaged = {
        put(sound, 22, 0xFFF0),          // 0: name past the end
        put(sound, 32, 0xFFFF),          // 1: slot count too large
        put(sound, 34, 0xFFFE),          // 2: item past the end
        put(sound, record + 20, 0xFFFF), // 3: command line past the end
        std::vector<unsigned char>(sound.begin(), sound.begin() + 40), // 4: cut short
        {},                                                            // 5: empty file
        std::vector<unsigned char>(5000, 0xFF), // 6: all 0xFF, no NUL anywhere
    };
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        write("C/WINDOWS/BAD.GRP", std::string(damaged[i].begin(), damaged[i].end()));
        write("C/WINDOWS/PROGMAN.INI", "[Groups]\r\ngroup1=C:\\WINDOWS\\BAD.GRP\r\n");
        windows_binding_.reset();
        windows_.reset();
        module_ = 0;
        // The name and a too large count do not hide the sound first slot.
        EXPECT_EQ(search(), i <= 1 ? "C:\\VIDEO" : "NUL");
    }
}

// Random damage to a sound file: the search never fails and never reads outside its buffers
// (the sanitizer build watches that).
TEST_F(ChercheTest, RandomlyDamagedGroupFiles) {
    program("C/VIDEO/KINETAHC.EXE", 1000);
    win16::Group good{"Vendax Kineta",
                      1,
                      0,
                      0,
                      0,
                      0,
                      0,
                      0,
                      {item("H", "C:\\VIDEO\\KINETAHC.EXE"), item("D", "C:\\VIDEO\\DECKCONF.EXE")}};
    const auto sound = win16::write_group(good);
    // The fixed seed repeats the same damage on every run, so the round number printed on a
    // failure is enough to find the case again.
    std::mt19937 random(1234);
    write("C/WINDOWS/PROGMAN.INI", "[Groups]\r\ngroup1=C:\\WINDOWS\\BAD.GRP\r\n");
    load();
    for (int round = 0; round < 200; ++round) {
        auto bytes = sound;
        const int changes = 1 + static_cast<int>(random() % 8);
        // The changes fall in the first 64 bytes, where the name offset (22), the slot count (32)
        // and the first slots (from 34) lie.
        for (int c = 0; c < changes; ++c)
            bytes[random() % 64] = static_cast<unsigned char>(random());
        if (random() % 4 == 0) bytes.resize(random() % bytes.size());
        write("C/WINDOWS/BAD.GRP", std::string(bytes.begin(), bytes.end()));
        StringTable strings({{8000, ""}});
        NumberTable numbers({{8002, 1000}});
        ASSERT_EQ(script("CHERCHEKINETA")(0, strings.data(), numbers.data()), 0) << round;
        const std::string found = strings.text(0);
        // Damage may lead to some other directory, so just its length is bounded: each is kept in
        // 95 bytes, terminator included, which leaves at most 94 characters.
        EXPECT_TRUE(found == "NUL" || found == "C:\\VIDEO" || found.size() < 95) << found;
    }
}

// PROGMAN.INI starts with no groups, so the group that is found must come from MODIFIERGROUPE.
// This ties the two entry points together: what one has written, the other must be able to read.
TEST_F(ChercheTest, FindsTheGroupOurProgramManagerMade) {
    program("C/KINETA/KINETAHC.EXE", 1000);
    write("C/WINDOWS/PROGMAN.INI", "[Groups]\r\n");
    load();
    win16::start_program_manager(windows());
    StringTable dir({{1234, "C:\\KINETA"}, {1235, ""}});
    script("MODIFIERGROUPE")(0, dir.data(), nullptr);
    StringTable strings({{8000, ""}});
    NumberTable numbers({{8002, 1000}});
    script("CHERCHEKINETA")(0, strings.data(), numbers.data());
    EXPECT_EQ(strings.text(0), "C:\\KINETA");
}

} // namespace
