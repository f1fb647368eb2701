// The whole installation under DOS as a user runs it through kineta-pc: the first run that
// writes the driver line and restarts the PC, the boot that loads the new driver, the second
// run that configures Windows and hands over to it, and the ways that can go otherwise.
// Expected files live in tests/fixtures/<case>/expected/, laid out like the PC folder.
#include "tests/scenario.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace scenario {
namespace {

namespace fs = std::filesystem;

// Drives the DOS installation through kineta-pc with scripted keys and checks it from three sides:
// the JSON report of runs and boots, the text on screen, and the files left in the PC folder. A
// test makes a PC folder from a template, adjusts its files, calls run_pc and then reads the
// report's runs in order. The usual path is a run that ends in "restart", then one that ends in
// "exec" of WIN.COM; a current driver put in place beforehand skips the first. The function below
// joins the screen lines with line breaks, so a search cannot match across two lines.
std::string screen_of(const nlohmann::json& run) {
    std::string text;
    for (const auto& line : run["screen"])
        text += line.get<std::string>() + "\n";
    return text;
}

// Every file under the fixture's expected/ folder must be in the PC folder, byte for byte.
void expect_files(const fs::path& pc, const std::string& fixture_name) {
    // The comparison goes one way: files in the PC folder that have no expected counterpart are
    // not noticed here.
    const fs::path expected = fixture(fixture_name) / "expected";
    // Without this a missing fixture folder would make the directory iterator throw. A failed
    // ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(fs::is_directory(expected)) << expected;
    for (const auto& entry : fs::recursive_directory_iterator(expected)) {
        if (!entry.is_regular_file()) continue;
        const fs::path relative = fs::relative(entry.path(), expected);
        SCOPED_TRACE(relative.string());
        ASSERT_TRUE(fs::exists(pc / relative));
        EXPECT_EQ(read_file(pc / relative), read_file(entry.path()));
    }
}

// The run must end by starting WIN.COM from its own directory, with start_path as the one argument
// after the program name. It is this path that varies between tests.
void expect_handoff(const nlohmann::json& run, const std::string& start_path) {
    EXPECT_EQ(run["end"], "exec") << run.dump(1);
    EXPECT_EQ(run["exec"]["path"], "C:\\WINDOWS\\WIN.COM");
    EXPECT_EQ(run["exec"]["args"], nlohmann::json::array({"win.com", start_path}));
    EXPECT_EQ(run["exec"]["cwd"], "C:\\WINDOWS");
    EXPECT_TRUE(has(screen_of(run), "Please wait..."));
}

TEST(Installation, DefaultPcFromFirstStartToTheHandOffWithNtscCcir) {
    TempDir dir;
    const fs::path pc = new_pc(dir, "pc");
    // The graphics card is PAL, so "PAL CCIR" is preselected: one Up gives "NTSC CCIR". Enter
    // takes it; any key at the restart notice reboots.
    const PcRun run = run_pc(dir, pc, "Up Enter Enter");
    // Guards the indexing of the first two runs; the error output is shown when the PC did not
    // come back after the restart.
    ASSERT_GE(run.report["runs"].size(), 2u) << run.result.err;
    const auto& first = run.report["runs"][0];
    EXPECT_EQ(first["end"], "restart");
    EXPECT_TRUE(has(screen_of(first), " The KN-TABLO32 driver is now installed."));
    EXPECT_TRUE(has(screen_of(first), " and run A:\\SETUP.EXE again."));
    EXPECT_GE(run.report["boots"], 2);

    // Turns a report's file list into a map from path to kind of change, so that lists compare
    // without regard to their order.
    const auto files = [](const nlohmann::json& list) {
        std::map<std::string, std::string> changes;
        for (const auto& file : list)
            changes[file["path"]] = file["change"];
        return changes;
    };
    // Compared as a whole: the first run may touch these four files and no others. For the second
    // run only selected entries are checked, and at() throws if one is missing.
    const std::map<std::string, std::string> first_changes = {{"C:\\CONFIG.KHC", "created"},
                                                              {"C:\\CONFIG.SYS", "changed"},
                                                              {"C:\\CONFIG.XDV", "created"},
                                                              {"C:\\KINDRV.SYS", "created"}};
    EXPECT_EQ(files(first["files"]), first_changes);

    const auto& second = run.report["runs"][1];
    const auto second_changes = files(second["files"]);
    EXPECT_EQ(second_changes.at("C:\\WINDOWS\\SYSTEM.INI"), "changed");
    EXPECT_EQ(second_changes.at("C:\\WINDOWS\\KHCINS.INI"), "created");
    EXPECT_EQ(second_changes.at("C:\\WINDOWS\\SYSTEM\\VDXCOM.DRV"), "created");
    EXPECT_EQ(files(run.report["files"]).at("C:\\CONFIG.SYS"), "changed") << "the whole run";
    EXPECT_FALSE(has(screen_of(second), "What type of Vendax KINETA cards")) << "no question";
    expect_handoff(second, "A:\\VDXSETUP.EXE");
    expect_files(pc, "handoff-ntsc-ccir");

    const auto words = nvram_words(pc);
    ASSERT_EQ(words.size(), 64u);
    EXPECT_EQ(words[1], 0x0101) << "CCIR";
    // The 64 words must add up to zero modulo 65536, for example 0xFFFF + 0x0001. The addition is
    // done in int, so the cast back to 16 bits drops the carry.
    std::uint16_t sum = 0;
    for (auto w : words)
        sum = static_cast<std::uint16_t>(sum + w);
    EXPECT_EQ(sum, 0) << "a valid record";
}

TEST(Installation, ValidPalRecordWithCurrentDriverTakesOneBootAndNoQuestion) {
    TempDir dir;
    const fs::path pc = new_pc(dir, "pc", "pal-board-set");
    // The board set was installed before: the current driver is in CONFIG.SYS.
    write_file(pc / "C" / "KINDRV.SYS", read_file(pc / "A" / "KINDRV.SYS"));
    // Appended to the existing text, which must therefore end with a line break, or the device
    // line would run into the last one.
    write_file(pc / "C" / "CONFIG.SYS",
               read_file(pc / "C" / "CONFIG.SYS") + "device = C:\\KINDRV.SYS PAL CCIR HARD \r\n");
    // No keys at all: the run has to reach the hand-off without waiting for an answer.
    const PcRun run = run_pc(dir, pc, "");
    ASSERT_GE(run.report["runs"].size(), 1u) << run.result.err;
    const auto& first = run.report["runs"][0];
    EXPECT_FALSE(has(screen_of(first), "What type of Vendax KINETA cards"));
    expect_handoff(first, "A:\\VDXSETUP.EXE");
    // One boot means that no restart for a driver took place.
    EXPECT_EQ(run.report["boots"], 1);
    EXPECT_TRUE(has(read_file(pc / "C" / "WINDOWS" / "KHCINS.INI"), "type=pal\r\nresolution=ccir"));
}

TEST(Installation, OlderDriverGivesTheSecondNoticeAndItsLineMakesWayForTheNewOne) {
    TempDir dir;
    const fs::path pc = new_pc(dir, "pc", "old-driver");
    const PcRun run = run_pc(dir, pc, "Up Enter Enter", {"--once"});
    const auto& first = run.report["runs"][0];
    EXPECT_EQ(first["end"], "restart") << run.result.err;
    // The notice is broken over two screen lines, so each half is looked for by itself.
    EXPECT_TRUE(has(screen_of(first), " The current version of the KN-TABLO32 driver is"));
    EXPECT_TRUE(has(screen_of(first), " now installed."));
    expect_files(pc, "old-driver-replaced");
}

TEST(Installation, NoConfigSysOnThePathAsksForItsDirectoryUntilOneHoldsIt) {
    // Moves CONFIG.SYS into C:\BOOT, where the program does not find it unless the user types that
    // directory.
    const auto pc_without_config_sys = [](const TempDir& dir) {
        const fs::path pc = new_pc(dir, "pc");
        fs::create_directories(pc / "C" / "BOOT");
        fs::rename(pc / "C" / "CONFIG.SYS", pc / "C" / "BOOT" / "CONFIG.SYS");
        return pc;
    };
    {
        SCOPED_TRACE("a directory without CONFIG.SYS");
        TempDir dir;
        const fs::path pc = pc_without_config_sys(dir);
        // The keys end after the wrong directory is typed, which leaves the program waiting at its
        // message; kineta-pc reports that with status 3.
        const PcRun run = run_pc(dir, pc, "Up Enter \"C:\\DOS\" Enter", {"--once"});
        EXPECT_EQ(run.result.status, 3);
        EXPECT_TRUE(has(run.screen, " Cannot find your CONFIG.SYS file! ")) << run.screen;
        EXPECT_TRUE(has(run.screen, "This directory does not contain your CONFIG.SYS file."));
        // A rejected directory must not be given a CONFIG.SYS of its own.
        EXPECT_FALSE(fs::exists(pc / "C" / "DOS" / "CONFIG.SYS"));
    }
    {
        SCOPED_TRACE("then the right one");
        TempDir dir;
        const fs::path pc = pc_without_config_sys(dir);
        const PcRun run =
            run_pc(dir, pc, "Up Enter \"C:\\DOS\" Enter Space \"C:\\BOOT\" Enter", {"--once"});
        EXPECT_EQ(run.result.status, 3) << "the restart notice waits for a key";
        EXPECT_TRUE(has(run.screen, " The KN-TABLO32 driver is now installed."));
        expect_files(pc, "config-sys-in-typed-directory");
    }
}

TEST(Installation, WinComMissingEverywhereLeavesTheFailureBoxWithTheStartPath) {
    TempDir dir;
    const fs::path pc = new_pc(dir, "pc", "pal-board-set");
    // With the current driver in place the run needs no restart and gets as far as launching
    // Windows, which is the step under test.
    write_file(pc / "C" / "KINDRV.SYS", read_file(pc / "A" / "KINDRV.SYS"));
    write_file(pc / "C" / "CONFIG.SYS",
               read_file(pc / "C" / "CONFIG.SYS") + "device = C:\\KINDRV.SYS PAL CCIR HARD \r\n");
    fs::remove(pc / "C" / "WINDOWS" / "WIN.COM");
    const PcRun run = run_pc(dir, pc, "");
    const auto& first = run.report["runs"][0];
    EXPECT_EQ(first["end"], "exit");
    // This is the status of the DOS program, 1 for failure. The status of kineta-pc itself,
    // checked next, is 0 because the program ended without being cut off.
    EXPECT_EQ(first["status"], 1) << "the installation did not go on";
    EXPECT_EQ(run.result.status, 0) << "the program ended by itself";
    EXPECT_TRUE(has(run.screen, "launch WINDOWS with A:\\VDXSETUP.EXE.")) << run.screen;
    EXPECT_TRUE(has(run.screen, "in your AUTOEXEC.BAT file, reboot your computer and run SETUP"));
}

TEST(Installation, StartPathFollowsTheNameTheProgramWasStartedUnder) {
    struct Case {
        std::string program, start_path;
    } const cases[] = {
        {"A:\\MYSETUP.EXE", "A:\\MYVDXSETUP.EXE"}, // the name is found inside another
        {"a:\\setup.exe", "a:\\setup.exe"},        // the search minds the letter case
    };
    // In A:\MYSETUP.EXE the part SETUP.EXE is found and becomes VDXSETUP.EXE, giving
    // A:\MYVDXSETUP.EXE. In the lower-case name nothing is found, so the path is handed on
    // unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        TempDir dir;
        const fs::path pc = new_pc(dir, "pc", "pal-board-set");
        write_file(pc / "C" / "KINDRV.SYS", read_file(pc / "A" / "KINDRV.SYS"));
        write_file(pc / "C" / "CONFIG.SYS", read_file(pc / "C" / "CONFIG.SYS") +
                                                "device = C:\\KINDRV.SYS PAL CCIR HARD \r\n");
        // Made for both cases, though only the first is started under this name.
        fs::copy_file(pc / "A" / "SETUP.EXE", pc / "A" / "MYSETUP.EXE");
        const PcRun run = run_pc(dir, pc, "", {"--start", c.program});
        ASSERT_GE(run.report["runs"].size(), 1u) << run.result.err;
        expect_handoff(run.report["runs"][0], c.start_path);
    }
}

// The driver calls need no far heap: with the current driver loaded, a PC whose programs get
// little or none of it still goes from the driver check to the hand-off in one boot.
TEST(Installation, ATinyFarHeapStillFindsTheCurrentDriver) {
    // Strings and not numbers, because they are pasted into the text of machine.toml.
    for (const char* heap : {"0", "32"}) {
        SCOPED_TRACE(heap);
        TempDir dir;
        const fs::path pc = new_pc(dir, "pc", "pal-board-set");
        write_file(pc / "C" / "KINDRV.SYS", read_file(pc / "A" / "KINDRV.SYS"));
        write_file(pc / "C" / "CONFIG.SYS", read_file(pc / "C" / "CONFIG.SYS") +
                                                "device = C:\\KINDRV.SYS PAL CCIR HARD \r\n");
        std::string machine = read_file(pc / "machine.toml");
        const std::string setting = "heap = 65536";
        // The template must contain exactly this setting; otherwise replace would be given npos
        // and throw.
        ASSERT_NE(machine.find(setting), std::string::npos);
        machine.replace(machine.find(setting), setting.size(), std::string("heap = ") + heap);
        write_file(pc / "machine.toml", machine);
        const PcRun run = run_pc(dir, pc, "Enter");
        ASSERT_GE(run.report["runs"].size(), 1u) << run.result.err;
        EXPECT_EQ(run.report["boots"], 1);
        expect_handoff(run.report["runs"][0], "A:\\VDXSETUP.EXE");
        // The REM line would mean that the driver was taken for an outdated one and its line
        // disabled.
        EXPECT_FALSE(has(read_file(pc / "C" / "CONFIG.SYS"), "REM The next line (kindrv.sys)"))
            << "the driver line is left as it was";
    }
}

} // namespace
} // namespace scenario
