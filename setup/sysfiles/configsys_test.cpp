/*
 * Runs the CONFIG.SYS installation and the read-back of its driver line on a test PC, and compares
 * the files it leaves with those expected. A test writes files as 'C/CONFIG.SYS', sets PATH, runs
 * the installation with the keys a user would type, and reads the files back. The tests of
 * failures first make a run without faults, which gives the number of operations and the final
 * files; they then repeat the installation once per fault, check that nothing was lost, and run it
 * again without a fault to reach those same files. The last tests cover GetjexDrvParams and
 * CheminSource from tables of cases.
 */
#include "setup/sysfiles/configsys.h"

#include "setup/sysfiles/chemin.h"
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

// Any text would do as the driver's content: the tests compare it byte for byte, and one of them
// relies on its length.
const std::string driver_file = "KINDRV.SYS stands in for the board set's DOS driver, version 1.20";

// The two lines expected for a driver in a drive's root. The text is written out here apart from
// the format in configsys.cpp, so a change of wording has to be made in both places. `params` is
// put in as given, with the blank that ends 'NTSC SQP HARD '.
std::string driver_line(char drive, const std::string& params) {
    return crlf("REM The next line (kindrv.sys) is for KINETA Homespun Composer Installation\n"
                "device = " +
                std::string(1, drive) + ":\\KINDRV.SYS " + params + "\n");
}

// Holds no driver line, so the removals leave it whole and the result is this text followed by the
// new lines.
const std::string plain_config = crlf("FILES=30\nBUFFERS=20\nDOS=HIGH,UMB\n");
// Holds a line of the earlier driver and the REM and device pair of the present one. The REM line
// names kindrv.sys too, so the removal of "kindrv" takes both lines of the pair.
const std::string old_config =
    crlf("FILES=30\nDEVICE=C:\\JEXDRV.SYS NTSC\nBUFFERS=20\n"
         "REM The next line (kindrv.sys) is for KINETA Homespun Composer Installation\n"
         "device = C:\\KINDRV.SYS PAL CCIR HARD \nDOS=HIGH\n");
// What is left of old_config after both removals, the other lines in their order.
const std::string old_config_cleaned = crlf("FILES=30\nBUFFERS=20\nDOS=HIGH\n");

// gtest builds a new fixture for each test, so each starts with a new PC that holds only the
// driver on A: besides what the PC itself brings.
class InstallJexDrvTest : public ::testing::Test {
  protected:
    InstallJexDrvTest() { pc.write("A/KINDRV.SYS", driver_file); }

    // The program path 'A:\SETUP.EXE' makes CheminSource look for the driver at 'A:\KINDRV.SYS',
    // where the constructor wrote it. With no keys given, a run that comes to the directory prompt
    // ends with NoKeys and not with Exit.
    sysfiles_test::Run install(const std::string& params, std::vector<dos::Key> keys = {}) {
        return pc.run([&] { InstallJexDrv(params.c_str(), "A:\\SETUP.EXE"); }, std::move(keys));
    }
    // Adds the files of drive A that a run leaves as they were. TEST.EXE is read from the PC
    // because its content is not set here. As whole snapshots are compared, a file left over or
    // missing on any drive fails the test.
    Snapshot files_with(Snapshot extra) {
        extra["A/TEST.EXE"] = pc.read("A/TEST.EXE");
        extra["A/KINDRV.SYS"] = driver_file;
        return extra;
    }
    // Looks within one screen row at a time: a text that runs over two rows is not found, so the
    // callers pass each line of a box by itself.
    static bool shows(const sysfiles_test::Run& run, const std::string& text) {
        for (const std::string& row : run.screen)
            if (row.find(text) != std::string::npos) return true;
        return false;
    }

    Pc pc;
};

// Only the drive letter of an element counts, since the search goes to the root of its drive.
// C:\DOS leads to the change on C: and marks the drive, C:\WINDOWS is then passed over, D:\TOOLS
// leads to D:\CONFIG.SYS, and E: adds no file.
TEST_F(InstallJexDrvTest, EveryDriveOfPathOnceWithItsOwnDriveLetter) {
    pc.mkdir("D/TOOLS");
    pc.mkdir("C/DOS");
    pc.mkdir("C/WINDOWS");
    pc.write("C/CONFIG.SYS", plain_config);
    pc.write("D/CONFIG.SYS", crlf("FILES=10\n"));
    pc.set_path("C:\\DOS;C:\\WINDOWS;D:\\TOOLS;E:\\NOWHERE");
    const auto run = install("NTSC SQP HARD ");
    ASSERT_EQ(run.outcome.end, dos::RunOutcome::End::Exit) << run.outcome.error;
    EXPECT_TRUE(
        same_files(files_with({
                       {"C/CONFIG.SYS", plain_config + driver_line('C', "NTSC SQP HARD ")},
                       {"C/CONFIG.XDV", plain_config},
                       {"C/CONFIG.KHC", plain_config},
                       {"C/KINDRV.SYS", driver_file},
                       {"D/CONFIG.SYS", crlf("FILES=10\n") + driver_line('D', "NTSC SQP HARD ")},
                       {"D/CONFIG.XDV", crlf("FILES=10\n")},
                       {"D/CONFIG.KHC", crlf("FILES=10\n")},
                       {"D/KINDRV.SYS", driver_file},
                   }),
                   pc.snapshot()));
}

// A file of the user's whose name a rewrite might have used stays as it is.
TEST_F(InstallJexDrvTest, AFileOfTheUsersBesideConfigSysStays) {
    pc.write("C/CONFIG.SYS", plain_config);
    pc.write("C/CONFIG.$$$", "the user's own");
    pc.set_path("C:\\");
    const auto run = install("NTSC SQP HARD ");
    ASSERT_EQ(run.outcome.end, dos::RunOutcome::End::Exit) << run.outcome.error;
    // The comparison of all files also shows that the rewrites leave no temporary file behind.
    EXPECT_TRUE(same_files(files_with({
                               {"C/CONFIG.SYS", plain_config + driver_line('C', "NTSC SQP HARD ")},
                               {"C/CONFIG.XDV", plain_config},
                               {"C/CONFIG.KHC", plain_config},
                               {"C/KINDRV.SYS", driver_file},
                               {"C/CONFIG.$$$", "the user's own"},
                           }),
                           pc.snapshot()));
}

// The letter is raised before it is used as index and in the line. No directory C:\dos is made
// here: the search needs the drive alone.
TEST_F(InstallJexDrvTest, LowerCaseDriveInPathGivesAnUpperCaseLetter) {
    pc.write("C/CONFIG.SYS", plain_config);
    pc.set_path("c:\\dos");
    install("PAL CCIR HARD ");
    EXPECT_EQ(pc.read("C/CONFIG.SYS"), plain_config + driver_line('C', "PAL CCIR HARD "));
}

// The second run has to remove what the first one wrote. Its REM and device lines both contain
// "kindrv", so one removal takes them and the file does not grow from run to run.
TEST_F(InstallJexDrvTest, EarlierDriverLinesGoAndRepeatedRunsLeaveOneLine) {
    pc.write("C/CONFIG.SYS", old_config);
    pc.set_path("C:\\DOS");
    install("PAL CCIR HARD ");
    const std::string once = old_config_cleaned + driver_line('C', "PAL CCIR HARD ");
    EXPECT_EQ(pc.read("C/CONFIG.SYS"), once);
    install("NTSC SQP HARD ");
    EXPECT_EQ(pc.read("C/CONFIG.SYS"), old_config_cleaned + driver_line('C', "NTSC SQP HARD "));
    // The backups keep the file as it was before the first installation.
    EXPECT_EQ(pc.read("C/CONFIG.XDV"), old_config);
    EXPECT_EQ(pc.read("C/CONFIG.KHC"), old_config);
    // A rewrite keeps the file under this name between its two renames; none may remain once it is
    // done.
    EXPECT_FALSE(pc.exists("C/VDX_NULL.VDX"));
}

TEST_F(InstallJexDrvTest, BackupsOnlyTheFirstTime) {
    using Backup = std::optional<std::string>;
    // As long as plain_config but with other bytes, so that a copy made over it would show.
    const std::string same_length(plain_config.size(), 'k');
    struct Case {
        const char* what;
        // nullopt means that the file is absent, before the run or after it.
        Backup xdv, khc;
        Backup xdv_after, khc_after;
    };
    const Case cases[] = {
        {"none yet", std::nullopt, std::nullopt, plain_config, plain_config},
        {"both there", "first xdv", "first khc", "first xdv", "first khc"},
        // CONFIG.XDV is what says the backups were made: alone, it stays alone.
        {"only CONFIG.XDV", "first", std::nullopt, "first", std::nullopt},
        // Without it both are made from CONFIG.SYS; the copy leaves a CONFIG.KHC of the same
        // length as it is.
        {"only CONFIG.KHC", std::nullopt, "first", plain_config, plain_config},
        {"only CONFIG.KHC, of the same length", std::nullopt, same_length, plain_config,
         same_length},
    };
    const auto backup = [&](const char* name) -> Backup {
        return pc.exists(name) ? Backup(pc.read(name)) : std::nullopt;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one PC. The case before has left its driver line and its backups, so all
        // three files are set again.
        pc.write("C/CONFIG.SYS", plain_config);
        pc.remove("C/CONFIG.XDV");
        pc.remove("C/CONFIG.KHC");
        if (c.xdv) pc.write("C/CONFIG.XDV", *c.xdv);
        if (c.khc) pc.write("C/CONFIG.KHC", *c.khc);
        pc.set_path("C:\\");
        install("NTSC CCIR HARD ");
        EXPECT_EQ(backup("C/CONFIG.XDV"), c.xdv_after);
        EXPECT_EQ(backup("C/CONFIG.KHC"), c.khc_after);
        // The change is made in each case because CONFIG.XDV is there by then, found or just made;
        // without it modifie_config stops before the removals.
        EXPECT_EQ(pc.read("C/CONFIG.SYS"), plain_config + driver_line('C', "NTSC CCIR HARD "));
    }
}

// A run cut after CONFIG.KHC and during the copy to CONFIG.XDV leaves the copy's temporary
// file: without CONFIG.XDV the next run makes both backups again and renames that file away.
TEST_F(InstallJexDrvTest, ACutBetweenTheBackupsIsRepairedByTheNextRun) {
    pc.write("C/CONFIG.SYS", plain_config);
    pc.write("C/CONFIG.KHC", plain_config);
    // The first 7 characters, 'FILES=3', as a copy cut short would leave them.
    pc.write("C/VDX_COPY.VDX", plain_config.substr(0, 7));
    pc.set_path("C:\\");
    const auto run = install("NTSC CCIR HARD ");
    ASSERT_EQ(run.outcome.end, dos::RunOutcome::End::Exit) << run.outcome.error;
    // VDX_COPY.VDX is not in the list, so the test also fails if the temporary file is still there
    // after the run.
    EXPECT_TRUE(same_files(files_with({
                               {"C/CONFIG.SYS", plain_config + driver_line('C', "NTSC CCIR HARD ")},
                               {"C/CONFIG.XDV", plain_config},
                               {"C/CONFIG.KHC", plain_config},
                               {"C/KINDRV.SYS", driver_file},
                           }),
                           pc.snapshot()));
}

TEST_F(InstallJexDrvTest, AnExistingDriverOfTheSameLengthIsLeftAlone) {
    pc.write("C/CONFIG.SYS", plain_config);
    // The copy goes by the length: with equal lengths and other bytes, only a file left alone
    // still reads as 'k' throughout.
    const std::string same_length(driver_file.size(), 'k');
    pc.write("C/KINDRV.SYS", same_length);
    pc.set_path("C:\\");
    install("NTSC SQP HARD ");
    EXPECT_EQ(pc.read("C/KINDRV.SYS"), same_length);
}

// ---- the directory prompt ---------------------------------------------------------------

TEST_F(InstallJexDrvTest, PromptShowsItsBoxAndAWrongDirectoryIsRefused) {
    // D:\CONFIG.SYS exists but is not to be found: PATH names only C:, and the prompt looks in the
    // typed directory itself, not in the root of its drive.
    pc.mkdir("D/WRONG");
    pc.write("D/CONFIG.SYS", plain_config);
    pc.set_path("C:\\DOS");
    // The keys run out at the wait after the refusal: the screen shows both boxes.
    const auto run = install("NTSC SQP HARD ", typed("D:\\WRONG"));
    // The run ends inside the wait for a key, before the screen is cleared for the next round of
    // the prompt. That is why both boxes can still be read.
    EXPECT_EQ(run.outcome.end, dos::RunOutcome::End::NoKeys);
    EXPECT_TRUE(shows(run, " Cannot find your CONFIG.SYS file! "));
    EXPECT_TRUE(shows(run, " containing your CONFIG.SYS file:  "));
    EXPECT_TRUE(shows(run, " F3=Exit                           "));
    EXPECT_TRUE(shows(run, "This directory does not contain your CONFIG.SYS file."));
    EXPECT_TRUE(shows(run, "Press any key to continue..."));
    EXPECT_EQ(pc.read("D/CONFIG.SYS"), plain_config);
}

TEST_F(InstallJexDrvTest, PromptWithAWrongThenARightDirectory) {
    pc.mkdir("D/WRONG");
    pc.write("D/CONFIG.SYS", plain_config);
    // PATH names no drive that has a CONFIG.SYS in its root.
    pc.set_path("C:\\DOS");
    // The lone 'x' answers the wait after the refusal, and the prompt then takes the second entry.
    // After 'd:\' the current directory has 3 characters, so the line is written in its root form,
    // with the letter raised to 'D'.
    const auto run = install("NTSC SQP HARD ", typed("D:\\WRONG") + typed("x", "") + typed("d:\\"));
    ASSERT_EQ(run.outcome.end, dos::RunOutcome::End::Exit) << run.outcome.error;
    EXPECT_TRUE(same_files(files_with({
                               {"D/CONFIG.SYS", plain_config + driver_line('D', "NTSC SQP HARD ")},
                               {"D/CONFIG.XDV", plain_config},
                               {"D/CONFIG.KHC", plain_config},
                               {"D/KINDRV.SYS", driver_file},
                           }),
                           pc.snapshot()));
}

TEST_F(InstallJexDrvTest, EmptyEntryAsksToCancel) {
    pc.write("C/CONFIG.SYS", plain_config);
    struct Case {
        const char* what;
        std::vector<dos::Key> keys;
        bool changed;
    };
    // An empty entry brings the question whether to end. After 'n' the loop shows the prompt again
    // and 'C:\' is accepted; after 'y' the program ends there and CONFIG.SYS is untouched.
    const Case cases[] = {
        {"no: the prompt comes back", typed("") + typed("n", "") + typed("C:\\"), true},
        {"yes: the program ends", typed("") + typed("y", ""), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc.write("C/CONFIG.SYS", plain_config);
        pc.remove("C/CONFIG.XDV");
        pc.remove("C/CONFIG.KHC");
        pc.set_path(""); // PATH not set: nothing to search
        const auto run = install("NTSC SQP HARD ", c.keys);
        // Both cases end with Exit and status 0, so the content of CONFIG.SYS is what tells them
        // apart.
        EXPECT_EQ(run.outcome.end, dos::RunOutcome::End::Exit);
        EXPECT_EQ(run.outcome.status, 0);
        EXPECT_EQ(pc.read("C/CONFIG.SYS"),
                  c.changed ? plain_config + driver_line('C', "NTSC SQP HARD ") : plain_config);
    }
}

// The device line names where the driver was copied: the typed directory when it is not a
// drive's root; an entry without a drive letter is a directory of the current drive.
TEST_F(InstallJexDrvTest, PromptDirectoryThatIsNotARoot) {
    // driver_line only builds the path of a root. 'C:\BOOT' has 7 characters, more than the 3 of a
    // root, so the program writes the whole directory into the line.
    const std::string in_boot =
        crlf("REM The next line (kindrv.sys) is for KINETA Homespun Composer Installation\n"
             "device = C:\\BOOT\\KINDRV.SYS PAL CCIR HARD \n");
    // The last two entries depend on the search that comes first: for C:\DOS it makes C: current,
    // goes to its root and finds no CONFIG.SYS. 'boot' and '\BOOT' then both lead to C:\BOOT.
    for (const char* entry : {"C:\\BOOT", "boot", "\\BOOT"}) {
        SCOPED_TRACE(entry);
        pc.write("C/BOOT/CONFIG.SYS", plain_config);
        pc.remove("C/BOOT/CONFIG.XDV");
        pc.remove("C/BOOT/CONFIG.KHC");
        pc.set_path("C:\\DOS");
        const auto run = install("PAL CCIR HARD ", typed(entry));
        ASSERT_EQ(run.outcome.end, dos::RunOutcome::End::Exit) << run.outcome.error;
        EXPECT_EQ(pc.read("C/BOOT/CONFIG.SYS"), plain_config + in_boot);
        EXPECT_EQ(pc.read("C/BOOT/KINDRV.SYS"), driver_file);
        // The driver belongs beside the CONFIG.SYS that was changed, not in the root the search
        // went through.
        EXPECT_FALSE(pc.exists("C/KINDRV.SYS"));
    }
}

// ---- nothing lost, whatever fails -------------------------------------------------------

// Every fault at every operation of a whole installation over two drives. After the fault,
// each CONFIG.SYS is one of the states the change passes through, whole (between the two
// renames of a rewrite: absent, with that state whole in VDX_NULL.VDX); a backup or driver
// copy is whole or absent. A clean run afterwards ends with exactly the files of a run
// without faults.
TEST_F(InstallJexDrvTest, NothingLostWhateverFails) {
    // D: has a line of the present driver only, so its first removal finds nothing to take out.
    const std::string d_config = crlf("FILES=10\nDEVICE=D:\\KINDRV.SYS NTSC\n");
    // Sets up the same start for the run without faults and for each run with one; a difference
    // between the two would make `expected` useless.
    auto prepare = [&](Pc& p) {
        p.write("A/KINDRV.SYS", driver_file);
        p.write("C/CONFIG.SYS", old_config);
        p.write("D/CONFIG.SYS", d_config);
        p.mkdir("C/DOS");
        p.set_path("C:\\DOS;D:\\");
    };
    auto body = [] { InstallJexDrv("NTSC SQP HARD ", "A:\\SETUP.EXE"); };
    prepare(pc);
    // Gives the number of operations, from which the list of faults is made, so no count has to be
    // kept up by hand when the installation changes.
    const auto clean = pc.run(body);
    ASSERT_EQ(clean.outcome.end, dos::RunOutcome::End::Exit);
    const Snapshot expected = pc.snapshot();

    // The states of each CONFIG.SYS: each removal made or not (a failed one is passed over,
    // and the next one still runs), and the new line once both are made.
    struct Lines {
        // A stretch of the file cut up by what takes it away: `other` stays, `jexdrv` goes with
        // the first removal and `kindrv` with the second.
        std::string other, jexdrv, kindrv;
    };
    auto states_of = [](const std::vector<Lines>& lines, char drive) {
        std::vector<std::string> all;
        // The bits of `made` are 1 for the jexdrv lines removed, 2 for the kindrv lines removed
        // and 4 for the new line added. Of the values 0 to 7, 4, 5 and 6 are skipped below, which
        // leaves the four mixes of removals and the finished file.
        for (int made = 0; made < 8; ++made) {
            std::string text;
            for (const Lines& l : lines) {
                text += l.other;
                if (!(made & 1)) text += l.jexdrv;
                if (!(made & 2)) text += l.kindrv;
            }
            // The new line is only written once both removals are made.
            if ((made & 4) && (made & 3) != 3) continue;
            all.push_back(crlf(text) + (made & 4 ? driver_line(drive, "NTSC SQP HARD ") : ""));
        }
        return all;
    };
    const std::vector<std::string> c_states =
        states_of({{"FILES=30\n", "DEVICE=C:\\JEXDRV.SYS NTSC\n", ""},
                   {"BUFFERS=20\n", "",
                    "REM The next line (kindrv.sys) is for KINETA Homespun Composer Installation\n"
                    "device = C:\\KINDRV.SYS PAL CCIR HARD \n"},
                   {"DOS=HIGH\n", "", ""}},
                  'C');
    // With no jexdrv line the values 0 and 1 give the same text, as do 2 and 3: five entries,
    // three different states.
    const std::vector<std::string> d_states =
        states_of({{"FILES=10\n", "", "DEVICE=D:\\KINDRV.SYS NTSC\n"}}, 'D');
    // Ties the lists built by hand to real files: the first state is the file before the run, the
    // last is what the run without faults wrote. A slip in the tables shows here and not as a
    // puzzling failure under some fault.
    ASSERT_EQ(c_states.front(), old_config);
    ASSERT_EQ(c_states.back(), expected.at("C/CONFIG.SYS"));
    ASSERT_EQ(d_states.back(), expected.at("D/CONFIG.SYS"));
    auto one_of = [](const std::string& bytes, const std::vector<std::string>& all) {
        return std::find(all.begin(), all.end(), bytes) != all.end();
    };

    int cut_between_renames = 0, left_unfinished = 0, between_backups = 0;
    Pc p;
    for (const Fault& fault : sysfiles_test::every_fault(clean.operations + 1)) {
        SCOPED_TRACE(fault_name(fault));
        // Without a cleared PC the backups of the previous round would still be there, and the
        // making of first-time backups would no longer be tried under faults.
        p.clear();
        prepare(p);
        // The way this run ends is not checked: a fault may cut it, or send it to the prompt,
        // where there are no keys. Only the files count.
        p.run(body, {}, fault);
        if (!p.exists("C/CONFIG.SYS") || !p.exists("D/CONFIG.SYS")) ++cut_between_renames;
        // CONFIG.KHC is made before CONFIG.XDV, so a run stopped between them leaves the first
        // alone.
        if (p.exists("C/CONFIG.KHC") && !p.exists("C/CONFIG.XDV")) ++between_backups;
        // D: comes second in PATH, so a D:\CONFIG.SYS that differs from the final one marks a run
        // that did not get its work done.
        if (p.read("D/CONFIG.SYS") != expected.at("D/CONFIG.SYS")) ++left_unfinished;
        // The same checks for both drives, each with its own list of states and its own file from
        // before the run.
        for (const auto& [drive, states, original] :
             {std::tuple{"C", &c_states, &old_config}, std::tuple{"D", &d_states, &d_config}}) {
            const std::string d = drive;
            if (p.exists(d + "/CONFIG.SYS")) {
                EXPECT_TRUE(one_of(p.read(d + "/CONFIG.SYS"), *states)) << d;
            } else {
                EXPECT_TRUE(one_of(p.read(d + "/VDX_NULL.VDX"), *states)) << d;
            }
            for (const char* backup : {"/CONFIG.XDV", "/CONFIG.KHC"}) {
                if (p.exists(d + backup)) {
                    // Both backups are made before the first removal, so one that exists must
                    // equal the file from before the run and none of the later states.
                    EXPECT_EQ(p.read(d + backup), *original) << d << backup;
                }
            }
            if (p.exists(d + "/KINDRV.SYS")) {
                EXPECT_EQ(p.read(d + "/KINDRV.SYS"), driver_file) << d;
            }
        }
        // CONFIG.XDV is written last, so a backup cut short or failed is made again.
        p.run(body);
        EXPECT_TRUE(same_files(expected, p.snapshot()));
    }
    // The walk reached the states that matter.
    EXPECT_GT(cut_between_renames, 0);
    EXPECT_GT(left_unfinished, 0);
    EXPECT_GT(between_backups, 0);
}

// A second installation over the first one's files: the backups are never touched, whatever
// fails, and CONFIG.SYS always holds one whole driver line, the old one or the new one, or
// none between the removal and the new line.
TEST_F(InstallJexDrvTest, NothingLostOnASecondInstallation) {
    // CONFIG.SYS as a first installation with other parameters leaves it, while the backups below
    // hold old_config, from before that installation.
    const std::string first = old_config_cleaned + driver_line('C', "PAL CCIR HARD ");
    auto prepare = [&](Pc& p) {
        p.write("A/KINDRV.SYS", driver_file);
        // The driver is already there with its full length, so the copy leaves it alone, and the
        // check after a fault can ask for it without first asking whether it exists.
        p.write("C/KINDRV.SYS", driver_file);
        p.write("C/CONFIG.SYS", first);
        p.write("C/CONFIG.XDV", old_config);
        p.write("C/CONFIG.KHC", old_config);
        p.set_path("C:\\");
    };
    auto body = [] { InstallJexDrv("NTSC SQP HARD ", "A:\\SETUP.EXE"); };
    prepare(pc);
    const auto clean = pc.run(body);
    const Snapshot expected = pc.snapshot();
    // Three states are enough: no jexdrv line is left, so the one removal that changes the file is
    // that of the kindrv lines.
    const std::string states[] = {first, old_config_cleaned,
                                  old_config_cleaned + driver_line('C', "NTSC SQP HARD ")};
    ASSERT_EQ(expected.at("C/CONFIG.SYS"), states[2]);

    Pc p;
    for (const Fault& fault : sysfiles_test::every_fault(clean.operations + 1)) {
        SCOPED_TRACE(fault_name(fault));
        p.clear();
        prepare(p);
        p.run(body, {}, fault);
        // CONFIG.SYS is absent only between the two renames of a rewrite, and the whole text is
        // then in VDX_NULL.VDX.
        const std::string now =
            p.read(p.exists("C/CONFIG.SYS") ? "C/CONFIG.SYS" : "C/VDX_NULL.VDX");
        EXPECT_NE(std::find(std::begin(states), std::end(states), now), std::end(states)) << now;
        EXPECT_EQ(p.read("C/CONFIG.XDV"), old_config);
        EXPECT_EQ(p.read("C/CONFIG.KHC"), old_config);
        EXPECT_EQ(p.read("C/KINDRV.SYS"), driver_file);
        p.run(body);
        EXPECT_TRUE(same_files(expected, p.snapshot()));
    }
}

// The same through the directory prompt: the keys run out where a fault makes the prompt
// refuse the directory; the run after it types the directory again.
TEST_F(InstallJexDrvTest, NothingLostThroughThePrompt) {
    const std::string config = crlf("FILES=30\nDEVICE=D:\\KINDRV.SYS NTSC\n");
    auto prepare = [&](Pc& p) {
        p.write("A/KINDRV.SYS", driver_file);
        p.write("D/CONFIG.SYS", config);
        // C: has no CONFIG.SYS, so each run has to come to the prompt and needs the typed
        // directory.
        p.set_path("C:\\DOS");
    };
    auto body = [] { InstallJexDrv("PAL CCIR HARD ", "A:\\SETUP.EXE"); };
    const auto keys = typed("D:\\");
    prepare(pc);
    const auto clean = pc.run(body, keys);
    const Snapshot expected = pc.snapshot();
    // The file before the run, the file without its old driver line, and the finished file.
    const std::string states[] = {config, crlf("FILES=30\n"),
                                  crlf("FILES=30\n") + driver_line('D', "PAL CCIR HARD ")};
    ASSERT_EQ(expected.at("D/CONFIG.SYS"), states[2]);

    Pc p;
    for (const Fault& fault : sysfiles_test::every_fault(clean.operations + 1)) {
        SCOPED_TRACE(fault_name(fault));
        p.clear();
        prepare(p);
        p.run(body, keys, fault);
        const std::string now =
            p.read(p.exists("D/CONFIG.SYS") ? "D/CONFIG.SYS" : "D/VDX_NULL.VDX");
        EXPECT_NE(std::find(std::begin(states), std::end(states), now), std::end(states)) << now;
        for (const char* backup : {"D/CONFIG.XDV", "D/CONFIG.KHC"}) {
            if (p.exists(backup)) {
                EXPECT_EQ(p.read(backup), config) << backup;
            }
        }
        // Exit shows that the directory was accepted at the first try, for a refusal would use up
        // the keys. The prompt has to work again whatever the fault left on D:.
        EXPECT_EQ(p.run(body, keys).outcome.end, dos::RunOutcome::End::Exit);
        EXPECT_TRUE(same_files(expected, p.snapshot()));
    }
}

// ---- the parameters of a driver line already there --------------------------------------

TEST(GetjexDrvParams, ReadsTheLastDriverLineBack) {
    struct Case {
        const char* what;
        std::optional<std::string> config;
        // Chooses the name looked for: kindrv.sys from current_driver_version on, jexdrv.sys below
        // it.
        std::int16_t version;
        const char* before; // the caller's buffer
        int result;
        const char* params;
    };
    // Each line that holds both "device" and the driver's name replaces the text in the buffer, so
    // the last one counts; 'REM kindrv.sys' lacks "device" and is passed over. With no such line
    // the caller's own text is translated: 'hard pal ccir' becomes 'HARD PAL CCIR', and an empty
    // text gives ' NTSC SQP'. The leading blank belongs to the board-set words and stays when
    // "HARD" is absent.
    const Case cases[] = {
        {"no driver line, empty buffer", crlf("FILES=30\n"), 0x120, "", 0, " NTSC SQP"},
        {"current driver", crlf("device = C:\\KINDRV.SYS PAL CCIR HARD \n"), 0x120, "", 0,
         "HARD PAL CCIR"},
        {"the last line wins",
         crlf("DEVICE=C:\\KINDRV.SYS PAL SQP\nREM kindrv.sys\ndevice=C:\\KINDRV.SYS NTSC CCIR\n"),
         0x200, "", 0, " NTSC CCIR"},
        {"older driver sought below 1.20", crlf("DEVICE=C:\\JEXDRV.SYS PAL SQP HARD\n"), 0x110, "",
         0, "HARD PAL SQP"},
        {"older version, only the new line", crlf("device = C:\\KINDRV.SYS PAL CCIR\n"), 0x110,
         "NTSC CCIR", 0, " NTSC CCIR"},
        {"no driver line, the caller's text stays", crlf("FILES=30\n"), 0x120, "hard pal ccir", 0,
         "HARD PAL CCIR"},
        {"no CONFIG.SYS", std::nullopt, 0x120, "sentinel", -1, "sentinel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pc pc;
        if (c.config) pc.write("C/CONFIG.SYS", *c.config);
        char params[250];
        // Fills the buffer with bytes other than NUL, so a result left without its end would not
        // pass by chance.
        std::memset(params, 0xCC, sizeof params);
        std::strcpy(params, c.before);
        // Neither 0 nor -1, so a run that ends before the call returns is noticed.
        int result = 99;
        pc.run([&] { result = GetjexDrvParams(params, c.version); });
        EXPECT_EQ(result, c.result);
        EXPECT_STREQ(params, c.params);
    }
}

TEST(CheminSource, FileBesideTheProgram) {
    struct Case {
        const char* startdir;
        const char* source;
    };
    // In the first three, all before "SETUP.EXE" is kept in its own letter case: in
    // 'A:\MYSETUP.EXE' the match is at 5, so 'A:\MY' stays. The others hold no such name and are
    // cut where the last component begins: at 11 after the "\", at 2 after the colon of 'B:', and
    // at 0 for a bare name.
    const Case cases[] = {
        {"A:\\SETUP.EXE", "A:\\KINDRV.SYS"},
        {"a:\\install\\setup.exe", "a:\\install\\KINDRV.SYS"},
        {"A:\\MYSETUP.EXE", "A:\\MYKINDRV.SYS"}, // the name is found where it stands
        {"A:\\INSTALL\\INSTALL.EXE", "A:\\INSTALL\\KINDRV.SYS"},
        {"B:INSTALL.EXE", "B:KINDRV.SYS"},
        {"INSTALL.EXE", "KINDRV.SYS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startdir);
        char source[255];
        CheminSource(c.startdir, "KINDRV.SYS", source, sizeof source);
        EXPECT_STREQ(source, c.source);
    }
}

} // namespace
