// PC folders: made from the built-in templates, their installation disk refreshed from the
// build at every run, and the default PC made in the user's data folder the first time.
#include "tests/scenario.h"

#include <gtest/gtest.h>

#include <regex>

namespace fs = std::filesystem;

namespace scenario {
namespace {

TEST(PcFolder, TemplatesListsEachTemplateWithItsDescription) {
    TempDir dir;
    const Result result = kineta_pc({"templates"}, dir.path());
    EXPECT_EQ(result.status, 0) << result.err;
    // One line each: the name, blanks up to a common column, the description.
    EXPECT_TRUE(std::regex_search(result.out,
                                  std::regex("(^|\n)complete +Complete board set, new cards\n")))
        << result.out;
    // bare is four letters shorter than complete, so it gets four more blanks; the pattern accepts
    // any number of them, and the column check below is what compares the positions.
    EXPECT_TRUE(std::regex_search(result.out,
                                  std::regex("(^|\n)bare +DOS and Windows 3.1, no KINETA cards\n")))
        << result.out;
    // Gives the distance of a text from the start of its line. With a line break at 10 and the
    // text at 21 the result is 21 - 10 - 1 = 10. On the first line rfind finds no break, so the
    // position itself is the column.
    const auto column = [&](const char* text) {
        const auto at = result.out.find(text);
        const auto line = result.out.rfind('\n', at);
        return line == std::string::npos ? at : at - line - 1;
    };
    EXPECT_EQ(column("Complete board set"), column("DOS and Windows 3.1, no"))
        << "descriptions start in one column";
}

TEST(PcFolder, NewMakesTheDrivesWithStubsAndDosTextFiles) {
    TempDir dir;
    const auto pc = new_pc(dir, "pc");
    EXPECT_TRUE(fs::is_regular_file(pc / "machine.toml"));
    EXPECT_TRUE(fs::is_directory(pc / "nvram"));
    EXPECT_TRUE(fs::is_empty(pc / "nvram"));
    EXPECT_TRUE(fs::is_directory(pc / "C" / "TEMP"));
    EXPECT_EQ(read_file(pc / "A" / "SETUP.EXE"), "KINETA-PC STUB\r\nprogram=setup\r\n");
    EXPECT_EQ(read_file(pc / "A" / "KINDRV.SYS"),
              "KINETA-PC STUB\r\ndriver=vizzdrv\r\nversion=0x0120\r\n");
    EXPECT_EQ(read_file(pc / "C" / "WINDOWS" / "WIN.COM"), "KINETA-PC STUB\r\nprogram=win\r\n");
    EXPECT_EQ(read_file(pc / "C" / "DOS" / "SMARTDRV.EXE"),
              "KINETA-PC STUB\r\nprogram=smartdrv\r\n");
    const std::string autoexec = read_file(pc / "C" / "AUTOEXEC.BAT");
    EXPECT_NE(autoexec.find("PATH C:\\DOS;C:\\WINDOWS\r\n"), std::string::npos) << autoexec;
    // DOS text ends its lines with CR LF, so each LF must have a CR before it. The inner loop
    // would pass on a missing file, which read_file gives as an empty string, hence the check for
    // emptiness first. Testing at > 0 keeps bytes[at - 1] inside the string when a file opens with
    // an LF.
    for (const char* text : {"CONFIG.SYS", "AUTOEXEC.BAT", "WINDOWS/SYSTEM.INI", "WINDOWS/WIN.INI",
                             "WINDOWS/PROGMAN.INI"}) {
        SCOPED_TRACE(text);
        const std::string bytes = read_file(pc / "C" / text);
        ASSERT_FALSE(bytes.empty());
        for (std::size_t at = bytes.find('\n'); at != std::string::npos;
             at = bytes.find('\n', at + 1))
            ASSERT_TRUE(at > 0 && bytes[at - 1] == '\r') << "a bare LF at byte " << at;
    }
    for (const char* data :
         {"VDXCOM.DRV", "KINETAHC.EXE", "DECKCONF.EXE", "SNDLEVEL.EXE", "VIEWFLIP.EXE"}) {
        SCOPED_TRACE(data);
        const std::string bytes = read_file(pc / "A" / data);
        EXPECT_GT(bytes.size(), 1000u);
        // rfind with position 0 can match at the very beginning only, so this tests for the prefix
        // and ignores the same text further in.
        EXPECT_NE(bytes.rfind("KINETA-PC STUB", 0), 0u) << "plain data, not a program stub";
    }
}

TEST(PcFolder, TheBareTemplateHasTheSameDisksAndItsOwnMachine) {
    TempDir dir;
    const auto complete = new_pc(dir, "complete");
    const auto bare = new_pc(dir, "bare", "bare");
    EXPECT_EQ(read_file(bare / "C" / "CONFIG.SYS"), read_file(complete / "C" / "CONFIG.SYS"));
    EXPECT_EQ(read_file(bare / "C" / "WINDOWS" / "WIN.COM"),
              read_file(complete / "C" / "WINDOWS" / "WIN.COM"));
    EXPECT_NE(read_file(bare / "machine.toml"), read_file(complete / "machine.toml"));
    EXPECT_FALSE(fs::exists(bare / "template.toml"));
}

TEST(PcFolder, EveryRunRefreshesTheProductFilesOnA) {
    TempDir dir;
    const auto pc = new_pc(dir, "pc");
    const std::string setup = read_file(pc / "A" / "SETUP.EXE");
    const std::string driver = read_file(pc / "A" / "KINDRV.SYS");
    // The upper-case name is removed first, so that on a case-sensitive file system the stale
    // setup.exe is the sole copy and the refresh has to find it in spite of its case.
    fs::remove(pc / "A" / "SETUP.EXE");
    write_file(pc / "A" / "setup.exe", "stale");
    // A well-formed stub with version 0x0100, lower than the 0x0120 a new PC gets: the refresh
    // must replace a file that looks valid, not just a damaged one.
    write_file(pc / "A" / "KINDRV.SYS", "KINETA-PC STUB\r\ndriver=vizzdrv\r\nversion=0x0100\r\n");
    // Both bytes and time are noted before the run, because a rewrite with equal bytes would show
    // in the time alone.
    const std::string vdxcom = read_file(pc / "A" / "VDXCOM.DRV");
    const auto vdxcom_time = fs::last_write_time(pc / "A" / "VDXCOM.DRV");

    const Result result = kineta_pc({"run", pc.string(), "--once", "--", "/?"}, dir.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file(pc / "A" / "setup.exe"), setup) << "the name's letter case is kept";
    // On a file system that ignores case both names exist but lead to one file, which is fine; two
    // separate files fail. The order of the conditions matters: equivalent is asked only once both
    // names are known to exist.
    EXPECT_FALSE(fs::exists(pc / "A" / "SETUP.EXE") && fs::exists(pc / "A" / "setup.exe") &&
                 !fs::equivalent(pc / "A" / "SETUP.EXE", pc / "A" / "setup.exe"))
        << "no second copy under another case";
    EXPECT_EQ(read_file(pc / "A" / "KINDRV.SYS"), driver);
    EXPECT_EQ(read_file(pc / "A" / "VDXCOM.DRV"), vdxcom);
    EXPECT_EQ(fs::last_write_time(pc / "A" / "VDXCOM.DRV"), vdxcom_time)
        << "files that are not the build's stay untouched";
}

TEST(PcFolder, WithoutAFolderTheDefaultPcIsMadeInTheDataFolderOnce) {
    TempDir dir;
    // Moves the data folder into the temporary one, so the test neither finds nor alters the
    // default PC of the user who runs it.
    const std::map<std::string, std::string> env = {{"XDG_DATA_HOME", (dir / "data").string()}};
    const fs::path pc = dir / "data" / "kineta-pc" / "default";
    Result result = kineta_pc({"run", "--once", "--", "/?"}, dir.path(), env);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("Vendax KINETA Homespun composer Installation."), std::string::npos);
    ASSERT_TRUE(fs::is_regular_file(pc / "machine.toml"));
    // Comparing with the template's own machine.toml shows that the default PC comes from complete
    // and that its machine file is copied unaltered.
    EXPECT_EQ(read_file(pc / "machine.toml"),
              read_file(fs::path(KINETA_MACHINES) / "complete" / "machine.toml"));

    // Marks the PC that now exists. The second run resolves to the same folder through the same
    // environment and must leave it in place; setting up the drive afresh would lose the mark.
    write_file(pc / "C" / "MARK.TXT", "kept");
    result = kineta_pc({"run", "--once", "--", "/?"}, dir.path(), env);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file(pc / "C" / "MARK.TXT"), "kept") << "made only the first time";
}

} // namespace
} // namespace scenario
