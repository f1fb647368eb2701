/*
 * Runs the SYSTEM.INI change on a PC folder made on the host and compares the files left on its
 * disks. The first tests call changesystemini alone, in one directory, and check its rules line by
 * line. The fixture then runs ModifieSYSTEMINI whole, with a PATH and scripted keys, and checks
 * the directory found, the backups, the record and the driver. The last test repeats that run with
 * a fault at each file operation in turn, then runs it again without one. Setup's variables are
 * set inside the run, because a run begins by resetting them.
 */
#include "setup/sysfiles/systemini.h"

#include "platform/dos/dos.h"
#include "setup/control/state.h"
#include "setup/sysfiles/sysfiles_test_pc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using sysfiles_test::crlf;
using sysfiles_test::Fault;
using sysfiles_test::Pc;
using sysfiles_test::same_files;
using sysfiles_test::Snapshot;
using sysfiles_test::typed;
using sysfiles_test::operator+;

// Compared byte for byte with the copy on C: or D:, so a driver cut short shows up.
const std::string vdxcom = "VDXCOM.DRV, the board set's serial driver for Windows";
// Longer than one read of 249 characters, so it is read and written in two pieces, 249 and 51, and
// must come out joined as it was.
const std::string long_shell_line = "shell=" + std::string(293, 'P') + "\n"; // 300 with its end

// Most lines try one rule. Under [drivers] the two tonality.drv lines with a wave or aux key go,
// while the midi line and the other wave driver stay. The commented comm.drv line is replaced like
// a live one, but the display.drv line with a semicolon is kept. Under [386Enh] the COM3, COM4 and
// MaxCOMPort lines go, and COM1Base stays because port 1 is not in ComList.
const std::string system_ini = crlf("[boot]\n"
                                    "display.drv=vizojex.drv\n"
                                    "comm.drv=comm.drv\n"
                                    "[boot.description]\n"
                                    "display.drv=vdxvsw.drv ; old\n"
                                    "[drivers]\n"
                                    "wave=tonality.drv\n"
                                    "aux1=TONALITY.DRV\n"
                                    "wave=sndblst.drv\n"
                                    "midi=tonality.drv\n"
                                    ";comm.drv=comm.drv\n"
                                    "comm.drv=vdxcom.drv\n"
                                    "display.drv=vga.drv\n"
                                    "[386Enh]\n"
                                    "emmexclude=c800-dfff\n"
                                    "COM1Base=3F8\n"
                                    "COM3Irq=4\n"
                                    "device=*vpicd\n"
                                    "COM4Base=2E8\n"
                                    "MaxCOMPort=2\n" +
                                    long_shell_line);

// With ports 3 (3E8, IRQ 5) and 4 (2E8, IRQ 3).
const std::string system_ini_changed = crlf("[boot]\n"
                                            "display.drv=vga.drv\n"
                                            "comm.drv=vdxcom.drv\n"
                                            "[boot.description]\n"
                                            "display.drv=vdxvsw.drv ; old\n"
                                            "[drivers]\n"
                                            "wave=sndblst.drv\n"
                                            "midi=tonality.drv\n"
                                            "comm.drv=vdxcom.drv\n"
                                            "comm.drv=vdxcom.drv\n"
                                            "display.drv=vga.drv\n"
                                            "[386Enh]\n"
                                            "emmexclude=c800-dfff\n"
                                            "COM3Base=3e8\n"
                                            "COM3Irq=5\n"
                                            "COM4Base=2e8\n"
                                            "COM4Irq=3\n"
                                            "MaxCOMPort=4\n"
                                            "COM1Base=3F8\n"
                                            "device=*vpicd\n" +
                                            long_shell_line);

void two_ports() {
    // IRQ in the upper half, base address in the lower. The IRQ of 5 differs from the 4 in
    // system_ini, so an old COM3Irq line left in place would be noticed.
    ComList[3] = (5u << 16) | 0x3E8;
    ComList[4] = (3u << 16) | 0x2E8;
}

int change(Pc& pc, const std::function<void()>& ports) {
    // Neither 0 nor -1, so a run that ends before the assignment fails both kinds of check.
    int result = 99;
    pc.run([&] {
        // Has to be called in here: the run resets setup's statics before this body starts, and
        // ports set earlier would be lost.
        ports();
        // changesystemini takes no path and works on the SYSTEM.INI of the current directory.
        dos::chdir("C:\\WINDOWS");
        result = changesystemini();
    });
    return result;
}

TEST(changesystemini, RulesOfTheChange) {
    struct Case {
        const char* what;
        std::string before;
        std::function<void()> ports;
        std::string after;
    };
    // The second case feeds the result back in and expects the same bytes: the old exclusion and
    // port lines are dropped and written again, so repeated runs add nothing.
    const Case cases[] = {
        {"the rules with two ports", system_ini, two_ports, system_ini_changed},
        {"again on its own result", system_ini_changed, two_ports, system_ini_changed},
        {"no port: the exclusion only, every MaxCOMPort line goes",
         crlf("[386Enh]\nMaxCOMPort=2\nCOM3Irq=4\n[other]\nmaxcomport=9\n"), [] {},
         crlf("[386Enh]\nemmexclude=c800-dfff\nCOM3Irq=4\n[other]\n")},
        {"a header in other letters gets nothing, the port lines still go",
         crlf("[386enh]\nCOM3Irq=4\nMaxCOMPort=3\nx=1\n"), two_ports, crlf("[386enh]\nx=1\n")},
        {"port 9 is the last one looked at", crlf("[386Enh]\nCOM9Irq=1\n"),
         [] {
             // Gives COM9Base=2a0 and COM9Irq=7, and the old COM9Irq=1 goes.
             ComList[9] = (7u << 16) | 0x2A0;
             // Lies past the last port: were it looked at, COM10 lines and MaxCOMPort=10 would
             // appear in the result.
             ComList[10] = 1;
         },
         crlf("[386Enh]\nemmexclude=c800-dfff\nCOM9Base=2a0\nCOM9Irq=7\nMaxCOMPort=9\n")},
        {"only the line just after the header is an old exclusion",
         crlf("[386Enh]\nx=1\nemmexclude=c800-dfff\n"), [] {},
         crlf("[386Enh]\nemmexclude=c800-dfff\nx=1\nemmexclude=c800-dfff\n")},
        {"a header as last line without line end", crlf("[boot]\n[386Enh]"), [] {},
         crlf("[boot]\n[386Enh]\nemmexclude=c800-dfff\n")},
        {"Ctrl-Z ends the file", crlf("[boot]\nshell=progman.exe\n") + "\x1A", [] {},
         crlf("[boot]\nshell=progman.exe\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // New disks for each case, so that the backups and VDX_NULL.VDX of one case cannot be
        // mistaken for those of the next.
        Pc pc;
        pc.write("C/WINDOWS/SYSTEM.INI", c.before);
        EXPECT_EQ(change(pc, c.ports), 0);
        EXPECT_EQ(pc.read("C/WINDOWS/SYSTEM.INI"), c.after);
        // The content before the change stays in the temporary file.
        EXPECT_EQ(pc.read("C/WINDOWS/VDX_NULL.VDX"), c.before);
    }
}

TEST(changesystemini, MissingFileIsAFailure) {
    Pc pc;
    // The directory is made so that the change of directory succeeds and only the file is missing.
    pc.mkdir("C/WINDOWS");
    EXPECT_EQ(change(pc, [] {}), -1);
    // The failure must not leave a new or empty SYSTEM.INI, which would make the directory look
    // like a Windows directory to a later run.
    EXPECT_FALSE(pc.exists("C/WINDOWS/SYSTEM.INI"));
}

// ---- the search along PATH and the prompt -----------------------------------------------

class ModifieSYSTEMINITest : public ::testing::Test {
  protected:
    ModifieSYSTEMINITest() {
        // On A:, beside the A:\SETUP.EXE that modify passes as startdir, since the driver is
        // copied from there.
        pc.write("A/VDXCOM.DRV", vdxcom);
        // An existing directory without SYSTEM.INI, for the search to pass over.
        pc.mkdir("C/DOS");
    }
    // Takes a path in the PC folder such as "C/WINDOWS", not a DOS path. Without the subdirectory
    // the driver is expected in the directory itself.
    void windows(const std::string& dir, bool system_subdirectory = true) {
        pc.write(dir + "/SYSTEM.INI", system_ini);
        if (system_subdirectory) pc.mkdir(dir + "/SYSTEM");
    }
    struct Result {
        sysfiles_test::Run run;
        int found = 0;
        std::string repertoire, cwd;
    };
    // Runs the whole change once. The values after ModifieSYSTEMINI are filled in only if it
    // returns; when the program ends at the prompt, found stays 0 and the two strings stay empty,
    // so such tests look at run.outcome instead.
    Result modify(std::vector<dos::Key> keys = {}) {
        Result r;
        r.run = pc.run(
            [&] {
                two_ports();
                // Ends up in KHCINS.INI, as type=ntsc and resolution=ccir.
                BoardSetType = BST_NTSC | BST_CCIR;
                r.found = ModifieSYSTEMINI("A:\\SETUP.EXE");
                // Copied while the program still runs, as is the current directory below, because
                // both belong to this run.
                r.repertoire = repertoire;
                char cwd[100];
                r.cwd = dos::getcwd(cwd, sizeof cwd) ? cwd : "";
            },
            std::move(keys));
        return r;
    }
    // What a treated Windows directory holds (relative names under `dir`).
    Snapshot treated(const std::string& dir, const std::string& driver_dir) {
        // To be called after the run, because the record is read back from the disk. A missing
        // record still fails, as its name is expected; what it holds is checked in
        // TheWindowsDirectoryOfPath.
        return {{dir + "/SYSTEM.INI", system_ini_changed},
                {dir + "/SYSTEM.XDV", system_ini},
                {dir + "/SYSTEM.KHC", system_ini},
                {dir + "/VDX_NULL.VDX", system_ini},
                {dir + "/KHCINS.INI", pc.read(dir + "/KHCINS.INI")},
                {driver_dir + "/VDXCOM.DRV", vdxcom}};
    }
    Snapshot files_with(std::initializer_list<Snapshot> parts) {
        // The two files on A: are in every expected set. Each part must name other files, since
        // insert keeps the entry that is already there.
        Snapshot all{{"A/TEST.EXE", pc.read("A/TEST.EXE")}, {"A/VDXCOM.DRV", vdxcom}};
        for (const Snapshot& s : parts)
            all.insert(s.begin(), s.end());
        return all;
    }
    static bool shows(const sysfiles_test::Run& run, const std::string& text) {
        // Searches row by row, so a text that runs over two rows is not found.
        for (const std::string& row : run.screen)
            if (row.find(text) != std::string::npos) return true;
        return false;
    }

    Pc pc;
};

TEST_F(ModifieSYSTEMINITest, TheWindowsDirectoryOfPath) {
    windows("C/WINDOWS");
    // C:\DOS comes first and has no SYSTEM.INI, so the count stays at 1 and no keys are needed.
    pc.set_path("C:\\DOS;C:\\WINDOWS");
    const auto r = modify();
    ASSERT_EQ(r.run.outcome.end, dos::RunOutcome::End::Exit) << r.run.outcome.error;
    EXPECT_EQ(r.found, 1);
    EXPECT_EQ(r.repertoire, "C:\\WINDOWS");
    // The change of directory made for the driver copy is not undone.
    EXPECT_EQ(r.cwd, "C:\\WINDOWS\\SYSTEM");
    EXPECT_TRUE(same_files(files_with({treated("C/WINDOWS", "C/WINDOWS/SYSTEM")}), pc.snapshot()));
    EXPECT_EQ(pc.read("C/WINDOWS/KHCINS.INI"),
              crlf("[BoardSetType]\ntype=ntsc\nresolution=ccir\ntonality=null\n\n[vic]\n"
                   "switcher=0\njex=0\n\n[frame_buffer]\naddress=0\nsize=0\n"));
}

// Leftovers of a rewrite in a directory without SYSTEM.INI, with no journal of the installer's
// to prove them its own, do not make it a Windows directory: it is passed over untouched.
TEST_F(ModifieSYSTEMINITest, LeftoversWithoutAJournalMakeNoWindowsDirectory) {
    const Snapshot leftovers[] = {
        {{"C/DOS/VDX_NULL.VDX", system_ini}, {"C/DOS/SYSTEM.$$$", system_ini_changed}},
        {{"C/DOS/VDX_NULL.VDX", system_ini}, {"C/DOS/VDX_NEW.VDX", system_ini_changed}},
    };
    for (const Snapshot& left : leftovers) {
        SCOPED_TRACE(left.rbegin()->first);
        // The fixture's PC serves both rounds, so the disks are emptied first. That takes
        // VDXCOM.DRV away too, and it is written again below.
        pc.clear();
        pc.write("A/VDXCOM.DRV", vdxcom);
        windows("C/WINDOWS");
        for (const auto& [name, bytes] : left)
            pc.write(name, bytes);
        pc.set_path("C:\\DOS;C:\\WINDOWS");
        const auto r = modify();
        EXPECT_EQ(r.found, 1);
        EXPECT_EQ(r.repertoire, "C:\\WINDOWS");
        // The leftovers are expected with their bytes unchanged, beside the treated C:\WINDOWS.
        EXPECT_TRUE(same_files(files_with({treated("C/WINDOWS", "C/WINDOWS/SYSTEM"), left}),
                               pc.snapshot()));
    }
}

TEST_F(ModifieSYSTEMINITest, EveryWindowsDirectoryInPathOrder) {
    windows("C/WINDOWS");
    windows("D/WIN31");
    // The second entry is in small letters and on another drive: repertoire keeps it as PATH
    // spells it, while the current directory is reported in capitals.
    pc.set_path("C:\\WINDOWS;d:\\win31");
    const auto r = modify();
    EXPECT_EQ(r.found, 2);
    EXPECT_EQ(r.repertoire, "d:\\win31");
    EXPECT_EQ(r.cwd, "D:\\WIN31\\SYSTEM");
    EXPECT_TRUE(same_files(files_with({treated("C/WINDOWS", "C/WINDOWS/SYSTEM"),
                                       treated("D/WIN31", "D/WIN31/SYSTEM")}),
                           pc.snapshot()));
}

TEST_F(ModifieSYSTEMINITest, ADirectoryNamedTwiceIsTreatedTwiceToTheSameFiles) {
    windows("C/WINDOWS");
    pc.set_path("C:\\WINDOWS;C:\\DOS;C:\\WINDOWS");
    const auto r = modify();
    // Both visits count, though there is only one directory.
    EXPECT_EQ(r.found, 2);
    // Everything else is as after one visit: the second finds SYSTEM.XDV and leaves the backups
    // alone, and the rules give the same SYSTEM.INI.
    auto expected = files_with({treated("C/WINDOWS", "C/WINDOWS/SYSTEM")});
    expected["C/WINDOWS/VDX_NULL.VDX"] = system_ini_changed; // before the second change
    EXPECT_TRUE(same_files(expected, pc.snapshot()));
}

TEST_F(ModifieSYSTEMINITest, BackupsOnlyTheFirstTime) {
    windows("C/WINDOWS");
    pc.set_path("C:\\WINDOWS");
    modify();
    // A different file for the second run: had the backups been refreshed, they would hold these
    // two lines.
    pc.write("C/WINDOWS/SYSTEM.INI", crlf("[boot]\nshell=progman.exe\n"));
    modify();
    EXPECT_EQ(pc.read("C/WINDOWS/SYSTEM.XDV"), system_ini);
    EXPECT_EQ(pc.read("C/WINDOWS/SYSTEM.KHC"), system_ini);
}

// Without a SYSTEM subdirectory the serial driver lies in the Windows directory, which
// Windows searches for drivers as well; no directory is made.
TEST_F(ModifieSYSTEMINITest, WindowsDirectoryWithoutSystemSubdirectory) {
    windows("C/WINDOWS", false);
    pc.set_path("C:\\WINDOWS");
    const auto r = modify();
    // The change to SYSTEM fails, so the run ends in the Windows directory and the driver is
    // copied there.
    EXPECT_EQ(r.cwd, "C:\\WINDOWS");
    EXPECT_TRUE(same_files(files_with({treated("C/WINDOWS", "C/WINDOWS")}), pc.snapshot()));
}

TEST_F(ModifieSYSTEMINITest, PromptShowsItsBoxAndAWrongDirectoryIsRefused) {
    windows("D/WIN");
    pc.set_path("C:\\DOS");
    // The keys are used up by the entry. The run then stops at "Press any key", before the screen
    // is cleared, and that is why both boxes can still be read from it.
    const auto r = modify(typed("C:\\DOS"));
    EXPECT_EQ(r.run.outcome.end, dos::RunOutcome::End::NoKeys);
    EXPECT_TRUE(shows(r.run, " Cannot find your Windows directory! "));
    EXPECT_TRUE(shows(r.run, " containing your SYSTEM.INI file:    "));
    EXPECT_TRUE(shows(r.run, " ----------------------------------- "));
    EXPECT_TRUE(shows(r.run, "This directory does not contain your SYSTEM.INI file."));
    // The prompt looks only where the user points: D:\WIN is neither found nor changed.
    EXPECT_EQ(pc.read("D/WIN/SYSTEM.INI"), system_ini);
}

TEST_F(ModifieSYSTEMINITest, PromptWithAWrongThenARightDirectory) {
    windows("D/WIN");
    pc.set_path("C:\\DOS");
    // Three steps: a directory that does not exist, one key without Enter to leave the message,
    // then the right directory.
    const auto r = modify(typed("D:\\NOWHERE") + typed("x", "") + typed("D:\\WIN"));
    ASSERT_EQ(r.run.outcome.end, dos::RunOutcome::End::Exit) << r.run.outcome.error;
    EXPECT_EQ(r.found, 1);
    EXPECT_EQ(r.repertoire, "D:\\WIN");
    EXPECT_TRUE(same_files(files_with({treated("D/WIN", "D/WIN/SYSTEM")}), pc.snapshot()));
}

// An entry without a drive letter is a directory of the current drive, and Windows is later
// started from the full directory it led to.
TEST_F(ModifieSYSTEMINITest, PromptEntryWithoutDriveLetterIsOnTheCurrentDrive) {
    // One entry from the root and one relative to the current directory; both must lead to
    // C:\WINDOWS.
    for (const char* entry : {"\\windows", "windows"}) {
        SCOPED_TRACE(entry);
        pc.clear();
        pc.write("A/VDXCOM.DRV", vdxcom);
        windows("C/WINDOWS");
        pc.set_path(""); // nothing to search
        // The empty entry asks whether to end the program, "n" declines, and the question comes
        // back for the real entry. So this also covers the way back from the cancel.
        const auto r = modify(typed("") + typed("n", "") + typed(entry));
        ASSERT_EQ(r.run.outcome.end, dos::RunOutcome::End::Exit) << r.run.outcome.error;
        // The full directory is worked out before the driver copy moves on to SYSTEM; taken later,
        // it would be C:\WINDOWS\SYSTEM.
        EXPECT_EQ(r.repertoire, "C:\\WINDOWS");
        EXPECT_EQ(pc.read("C/WINDOWS/SYSTEM.INI"), system_ini_changed);
    }
}

TEST_F(ModifieSYSTEMINITest, PromptCancelEndsTheProgram) {
    windows("D/WIN");
    pc.set_path("C:\\DOS");
    // An empty entry and then "y" to the question.
    const auto r = modify(typed("") + typed("y", ""));
    EXPECT_EQ(r.run.outcome.end, dos::RunOutcome::End::Exit);
    // A confirmed cancel is a normal end of the program with status 0, not a run that stops for
    // lack of keys.
    EXPECT_EQ(r.run.outcome.status, 0);
    EXPECT_EQ(pc.read("D/WIN/SYSTEM.INI"), system_ini);
}

// ---- nothing lost, whatever fails -------------------------------------------------------

// Every fault at every operation of the whole change of one Windows directory, found along
// PATH or typed at the prompt. After the fault SYSTEM.INI is as it was or changed, whole
// (between the two renames: absent, with the old content whole in VDX_NULL.VDX); the
// backups, the record and the driver are whole or absent. A clean run afterwards ends with the
// files of a run without faults; VDX_NULL.VDX then holds the SYSTEM.INI from before that run's
// change, which is the changed one when the faulted run had got that far. At the prompt the keys
// run out where a fault makes it refuse the directory.
struct Way {
    // Becomes part of the test's name, where GoogleTest takes only letters, digits and
    // underscores.
    const char* what;
    const char* path;
    std::vector<dos::Key> keys;
};

class SystemIniWalk : public ModifieSYSTEMINITest, public ::testing::WithParamInterface<Way> {};

TEST_P(SystemIniWalk, NothingLostWhateverFails) {
    const Way& way = GetParam();
    // Used for the clean run and before each faulted one, so that all start from the same disks
    // and their operations can be counted alike.
    auto prepare = [&](Pc& p) {
        p.write("A/VDXCOM.DRV", vdxcom);
        p.mkdir("C/DOS");
        p.write("C/WINDOWS/SYSTEM.INI", system_ini);
        p.mkdir("C/WINDOWS/SYSTEM");
        p.set_path(way.path);
    };
    auto body = [] {
        two_ports();
        BoardSetType = BST_PAL | BST_CCIR | BST_AUDIO_WAVE;
        debug_tonality = 0x050B;
        swi_vic = 0xD000;
        ModifieSYSTEMINI("A:\\SETUP.EXE");
    };
    prepare(pc);
    // Gives the files to expect and the number of operations to walk through. The later checks
    // mean something only if this run ends normally.
    const auto clean = pc.run(body, way.keys);
    ASSERT_EQ(clean.outcome.end, dos::RunOutcome::End::Exit);
    const Snapshot expected = pc.snapshot();
    const std::string record = expected.at("C/WINDOWS/KHCINS.INI");

    int cut_between_renames = 0, between_backups = 0;
    Pc p;
    // Faults count from 1, and five are given at each operation: four errors and the power cut.
    // One number past the last operation is included; a clean run of 100 operations would give 101
    // times 5, or 505 rounds.
    for (const Fault& fault : sysfiles_test::every_fault(clean.operations + 1)) {
        SCOPED_TRACE(fault_name(fault));
        p.clear();
        prepare(p);
        // How this run ends is not checked, since it depends on the fault; only the files it
        // leaves count.
        p.run(body, way.keys, fault);
        const std::string ini = "C/WINDOWS/SYSTEM.INI";
        if (p.exists(ini)) {
            const std::string now = p.read(ini);
            EXPECT_TRUE(now == system_ini || now == system_ini_changed);
        } else {
            // Counted so that the end of the test can tell whether this state came up at all.
            ++cut_between_renames;
            EXPECT_EQ(p.read("C/WINDOWS/VDX_NULL.VDX"), system_ini);
        }
        for (const auto& [name, whole] : {std::pair{"C/WINDOWS/SYSTEM.XDV", system_ini},
                                          {"C/WINDOWS/SYSTEM.KHC", system_ini},
                                          {"C/WINDOWS/KHCINS.INI", record},
                                          {"C/WINDOWS/SYSTEM/VDXCOM.DRV", vdxcom}}) {
            // Absent is fine at this point, but a file that is there must be complete.
            if (p.exists(name)) {
                EXPECT_EQ(p.read(name), whole) << name;
            }
        }
        if (p.exists("C/WINDOWS/SYSTEM.KHC") && !p.exists("C/WINDOWS/SYSTEM.XDV"))
            ++between_backups;
        // The next start of the PC, with the same keys and no fault. Where SYSTEM.INI was missing,
        // the recovery before the open has to bring it back, or the directory would not be found.
        const auto again = p.run(body, way.keys);
        EXPECT_EQ(again.outcome.end, dos::RunOutcome::End::Exit);
        auto now = p.snapshot();
        // A missing VDX_NULL.VDX becomes an empty string here and fails the check below.
        const std::string before = now["C/WINDOWS/VDX_NULL.VDX"];
        EXPECT_TRUE(before == system_ini || before == system_ini_changed);
        // Set to what the clean run left, because either content is right and the comparison of
        // all files would otherwise fail on this one.
        now["C/WINDOWS/VDX_NULL.VDX"] = system_ini;
        // SYSTEM.XDV is written last, so a backup cut short or failed is made again and its
        // temporary copy renamed away.
        EXPECT_TRUE(same_files(expected, now));
    }
    // Without these two checks the test could pass without ever having stopped between the renames
    // or between the two backups.
    EXPECT_GT(cut_between_renames, 0);
    EXPECT_GT(between_backups, 0);
}

// The same change reached by both ways: the first finds C:\WINDOWS in PATH and has no keys, the
// second finds nothing there and types it at the prompt.
INSTANTIATE_TEST_SUITE_P(Ways, SystemIniWalk,
                         ::testing::Values(Way{"PathSearch", "C:\\DOS;C:\\WINDOWS", {}},
                                           Way{"Prompt", "C:\\DOS", typed("C:\\WINDOWS")}),
                         [](const ::testing::TestParamInfo<Way>& way) {
                             return std::string(way.param.what);
                         });

} // namespace
