/*
 * Runs the line editors and CopyFichier as programs on a simulated PC and compares the bytes and
 * file names they leave on its disks with what is expected. Table-driven tests pin the rules on
 * ordinary input: a row is written to disk, its call runs inside Pc::run, and both the result and
 * the disk snapshot are checked. The later tests first make a run without faults to learn the
 * number of operations and the right final state, then repeat the call once for each fault on a
 * cleared disk. A further run without a fault must then reach that same final state.
 */
#include "setup/sysfiles/editeurs.h"

#include "setup/sysfiles/reecriture.h"
#include "setup/sysfiles/sysfiles_test_pc.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using sysfiles_test::crlf;
using sysfiles_test::Fault;
using sysfiles_test::Pc;
using sysfiles_test::same_files;

// Ten characters of prefix, 289 X and the line feed make 300. That is more than one read of an
// editor takes in, so the line reaches it as 249 characters and then 50 X with the line end.
const std::string long_line = "DEVICE=C:\\" + std::string(289, 'X') + "\n"; // 300 with its end

struct EditCase {
    const char* what;
    std::string before; // bytes on disk
    // Must be called inside Pc::run, since it names CONFIG.SYS relative to the current directory
    // of the simulated machine.
    std::function<int()> edit;
    std::string after; // bytes on disk
    // For the two remove calls 1 means that something went and is not a count: the row that
    // removes both FILES=30 and files=30 still expects 1. The add calls give 0 on success.
    int result;
};

TEST(LineEditors, RewriteTheFileByTheirRules) {
    // Matching works on whole lines with their line end, without regard to case. "Files=30\n"
    // therefore takes FILES=30 and files=30 but leaves FILES=300, and the anchor "[drivers]"
    // without a line feed equals no line, so y=2 goes to the end of the file instead.
    // RemoveKeysFromFile differs: it drops a line only when both keys occur somewhere in it, in
    // either order, which is why passing kindrv twice amounts to a search for one key.
    const EditCase cases[] = {
        {"append on three lines", crlf("FILES=30\nBUFFERS=20\nDOS=HIGH\n"),
         [] { return AddLineToFile("CONFIG.SYS", "NEW=1\n", AJOUTE_A_LA_FIN); },
         crlf("FILES=30\nBUFFERS=20\nDOS=HIGH\nNEW=1\n"), 0},
        {"append on an empty file", "",
         [] { return AddLineToFile("CONFIG.SYS", "A=1\nB=2\n", AJOUTE_A_LA_FIN); },
         crlf("A=1\nB=2\n"), 0},
        {"after every matching header, any case", crlf("[386Enh]\na=1\n[boot]\n[386Enh]\n"),
         [] { return AddLineToFile("CONFIG.SYS", "x=1\n", "[386enh]\n"); },
         crlf("[386Enh]\nx=1\na=1\n[boot]\n[386Enh]\nx=1\n"), 0},
        {"a key without line end matches no line", crlf("[drivers]\nwave=x\n"),
         [] { return AddLineToFile("CONFIG.SYS", "y=2\n", "[drivers]"); },
         crlf("[drivers]\nwave=x\ny=2\n"), 0},
        {"append after a last line without line end", crlf("FILES=30\nLAST"),
         [] { return AddLineToFile("CONFIG.SYS", "NEW=1\n", AJOUTE_A_LA_FIN); },
         crlf("FILES=30\nLAST\nNEW=1\n"), 0},
        {"insert after a matching last line without line end", crlf("a=1\n[drivers]"),
         [] { return AddLineToFile("CONFIG.SYS", "y=2\n", "[DRIVERS]\n"); },
         crlf("a=1\n[drivers]\ny=2\n"), 0},
        {"both keys kindrv",
         crlf("FILES=30\nREM The next line (kindrv.sys) is for KINETA\n"
              "DEVICE=C:\\KINDRV.SYS NTSC CCIR HARD\nBUFFERS=20\n"),
         [] { return RemoveKeysFromFile("CONFIG.SYS", "kindrv", "kindrv"); },
         crlf("FILES=30\nBUFFERS=20\n"), 1},
        {"keys nowhere", crlf("FILES=30\nBUFFERS=20\n"),
         [] { return RemoveKeysFromFile("CONFIG.SYS", "kindrv", "kindrv"); },
         crlf("FILES=30\nBUFFERS=20\n"), 0},
        {"both keys needed", crlf("device=jexdrv.sys\ndevice=kindrv.sys\nkindrv jexdrv\n"),
         [] { return RemoveKeysFromFile("CONFIG.SYS", "JEXDRV", "kindrv"); },
         crlf("device=jexdrv.sys\ndevice=kindrv.sys\n"), 1},
        {"remove a whole line, any case", crlf("FILES=30\nfiles=30\nFILES=300\n"),
         [] { return RemoveLineFromFile("CONFIG.SYS", "Files=30\n"); }, crlf("FILES=300\n"), 1},
        {"remove a line that is not there", crlf("FILES=30\n"),
         [] { return RemoveLineFromFile("CONFIG.SYS", "FILES=3\n"); }, crlf("FILES=30\n"), 0},
        {"remove a last line without line end", crlf("FILES=30\nBUFFERS=20"),
         [] { return RemoveLineFromFile("CONFIG.SYS", "buffers=20\n"); }, crlf("FILES=30\n"), 1},
        {"a last line without line end passes unchanged", crlf("FILES=30\nBUFFERS=20"),
         [] { return RemoveKeysFromFile("CONFIG.SYS", "kindrv", "kindrv"); },
         crlf("FILES=30\nBUFFERS=20"), 0},
        {"Ctrl-Z ends the input and is not written back", crlf("FILES=30\n") + "\x1A" + "junk",
         [] { return RemoveKeysFromFile("CONFIG.SYS", "kindrv", "kindrv"); }, crlf("FILES=30\n"),
         0},
        {"lone line feeds come back as CR LF", "FILES=30\nBUFFERS=20\n",
         [] { return RemoveKeysFromFile("CONFIG.SYS", "kindrv", "kindrv"); },
         crlf("FILES=30\nBUFFERS=20\n"), 0},
        {"a line of 300 characters passes in pieces", crlf("A=1\n" + long_line + "B=2\n"),
         [] { return AddLineToFile("CONFIG.SYS", "C=3\n", AJOUTE_A_LA_FIN); },
         crlf("A=1\n" + long_line + "B=2\nC=3\n"), 0},
        {"a piece of a long line goes by itself", crlf("A=1\n" + long_line),
         [] { return RemoveKeysFromFile("CONFIG.SYS", "DEVICE", "DEVICE"); },
         // the first 249 characters hold the key, the rest of the line does not
         crlf("A=1\n" + std::string(300 - 249 - 1, 'X') + "\n"), 1},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new machine for each row, so no file of an earlier row can reach the snapshot check
        // below.
        Pc pc;
        pc.write("C/CONFIG.SYS", c.before);
        // None of the rows expects 99, so a run that ends before the assignment cannot pass for a
        // result.
        int result = 99;
        const auto run = pc.run([&] { result = c.edit(); });
        // The result and the disk mean little if the program did not reach its normal end, so the
        // test stops here. ASSERT leaves the whole test, and the rows after this one are then not
        // run.
        ASSERT_EQ(run.outcome.end, dos::RunOutcome::End::Exit) << run.outcome.error;
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(pc.read("C/CONFIG.SYS"), c.after);
        // Nothing is left beside the file.
        EXPECT_TRUE(same_files({{"A/TEST.EXE", pc.read("A/TEST.EXE")}, {"C/CONFIG.SYS", c.after}},
                               pc.snapshot()));
    }
}

TEST(LineEditors, MissingFileIsAFailureAndCreatesNothing) {
    Pc pc;
    // Taken before the calls so that a stray VDX_NEW.VDX or journal would show up as a difference.
    // OuvreReecriture opens the input first and gives up there, before it creates the new file.
    const auto before = pc.snapshot();
    // Starting at 0, the success value, means that each -1 below must come from its own call.
    int add = 0, line = 0, keys = 0;
    pc.run([&] {
        add = AddLineToFile("CONFIG.SYS", "A=1\n", AJOUTE_A_LA_FIN);
        line = RemoveLineFromFile("CONFIG.SYS", "A=1\n");
        keys = RemoveKeysFromFile("CONFIG.SYS", "a", "a");
    });
    EXPECT_EQ(add, -1);
    EXPECT_EQ(line, -1);
    EXPECT_EQ(keys, -1);
    EXPECT_TRUE(same_files(before, pc.snapshot()));
}

// The new file cannot be created (a write-protected disk refuses the create): the file
// stays as it was, under its own name.
TEST(LineEditors, RefusedCreateLeavesTheFileUnderItsName) {
    Pc pc;
    const std::string config = crlf("FILES=30\nDEVICE=C:\\KINDRV.SYS\n");
    pc.write("C/CONFIG.SYS", config);
    // The whole disk is compared later, not just CONFIG.SYS, so a leftover working file fails the
    // test as well.
    const auto before = pc.snapshot();
    int result = 0;
    pc.run([&] {
        // The editor's second open is the one that creates.
        dos::current().faults().fail_at(dos::Operation::Open, 2, dos::FaultError::WriteProtected);
        result = RemoveKeysFromFile("CONFIG.SYS", "kindrv", "kindrv");
    });
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(same_files(before, pc.snapshot()));
}

// A stale VDX_NULL.VDX from elsewhere does not survive a change, and never replaces the file.
TEST(LineEditors, StaleTemporaryFileIsReplaced) {
    Pc pc;
    pc.write("C/CONFIG.SYS", crlf("FILES=30\n"));
    // There is no journal beside it, so RecupereFichier leaves this file alone. FermeReecriture
    // has to delete it before the first rename, which needs the name VDX_NULL.VDX to be free for
    // the old content.
    pc.write("C/VDX_NULL.VDX", "stale");
    pc.run([] { AddLineToFile("CONFIG.SYS", "A=1\n", AJOUTE_A_LA_FIN); });
    EXPECT_EQ(pc.read("C/CONFIG.SYS"), crlf("FILES=30\nA=1\n"));
    EXPECT_FALSE(pc.exists("C/VDX_NULL.VDX"));
}

// ---- the file copy ----------------------------------------------------------------------

TEST(CopyFichier, CopiesBytesUnlessTheLengthIsTheSame) {
    struct Case {
        const char* what;
        // nullopt means that the file does not exist, while an empty string is a file of length 0.
        // The two give different results: an empty source is copied with 0, a missing one fails
        // with -1.
        std::optional<std::string> source, dest;
        int result;
        // The destination after the call; nullopt demands that the copy did not create one.
        std::optional<std::string> after;
    };
    // Since 7 is odd, i * 7 cut to a byte runs through all 256 values before it repeats, so the
    // content includes zero bytes, CR, LF and Ctrl-Z. A copy in text mode would change it.
    std::string binary;
    for (int i = 0; i < 1000; ++i)
        binary += static_cast<char>(i * 7);
    // Equal length counts as already copied: with ABCDEF as source, a destination abcdef keeps its
    // own bytes and the call still gives 0. Only a different length, as with abc, causes a copy.
    const Case cases[] = {
        {"no destination", binary, std::nullopt, 0, binary},
        {"same length, other bytes", "ABCDEF", "abcdef", 0, "abcdef"},
        {"other length", "ABCDEF", "abc", 0, "ABCDEF"},
        {"CR LF and Ctrl-Z are bytes like any", "A\r\nB\x1A\r\nC", std::nullopt, 0,
         "A\r\nB\x1A\r\nC"},
        {"a multiple of the step", std::string(400, 'z'), std::nullopt, 0, std::string(400, 'z')},
        {"an empty source", "", "old", 0, ""},
        {"no source, no destination", std::nullopt, std::nullopt, -1, std::nullopt},
        {"no source, a destination", std::nullopt, "old", -1, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pc pc;
        // The directory must exist even in rows without a destination, or the copy would fail for
        // want of a path rather than for the reason under test.
        pc.mkdir("C/WINDOWS/SYSTEM");
        if (c.source) pc.write("A/VDXCOM.DRV", *c.source);
        if (c.dest) pc.write("C/WINDOWS/SYSTEM/VDXCOM.DRV", *c.dest);
        int result = 99;
        pc.run([&] { result = CopyFichier("A:\\VDXCOM.DRV", "C:\\WINDOWS\\SYSTEM\\VDXCOM.DRV"); });
        EXPECT_EQ(result, c.result);
        // Built from the row so that the check also covers the source, which must come through
        // unchanged, and files that should not be there at all.
        sysfiles_test::Snapshot expected{{"A/TEST.EXE", pc.read("A/TEST.EXE")}};
        if (c.source) expected["A/VDXCOM.DRV"] = *c.source;
        if (c.after) expected["C/WINDOWS/SYSTEM/VDXCOM.DRV"] = *c.after;
        EXPECT_TRUE(same_files(expected, pc.snapshot()));
    }
}

TEST(CopyFichier, ShowsWhatItCopiesOnTheStatusLine) {
    Pc pc;
    pc.write("A/KINDRV.SYS", "driver");
    const auto run = pc.run([] { CopyFichier("A:\\KINDRV.SYS", "KINDRV.SYS"); });
    bool shown = false;
    // The message is searched for within each row of the screen, so its column and the row it
    // stands on may change freely.
    for (const std::string& row : run.screen)
        shown = shown || row.find("Copying A:\\KINDRV.SYS to KINDRV.SYS") != std::string::npos;
    EXPECT_TRUE(shown);
}

// ---- nothing lost, whatever fails -------------------------------------------------------

struct EditorWalk {
    const char* what;
    std::string before;
    // Called several times for one walk, so it must not keep state between calls.
    std::function<int()> edit;
    bool again; // running it again on its own result changes nothing
};

// Walks every fault over every operation of one editor call. After the fault the file is
// either as it was or completely changed (between the two renames: absent, with the old
// content whole in VDX_NULL.VDX and the new one whole beside it); a failure result means "as
// it was". A run after it ends with exactly the files of a run without faults.
void walk(const EditorWalk& w) {
    // The fault-free run supplies three things: the number of operations to walk over, the content
    // after the change, and the full set of files that recovery must arrive at.
    Pc reference;
    reference.write("C/CONFIG.SYS", w.before);
    const auto clean = reference.run([&] { w.edit(); });
    ASSERT_EQ(clean.outcome.end, dos::RunOutcome::End::Exit);
    const auto expected = reference.snapshot();
    const std::string after = reference.read("C/CONFIG.SYS");
    // If the edit changed nothing, the old and the new content could not be told apart and the
    // checks below would pass without proving anything. A failed ASSERT here leaves only this
    // walk, and the caller goes on with the next.
    ASSERT_NE(after, w.before);
    ASSERT_GT(clean.operations, 5u);

    Pc pc;
    for (const Fault& fault : sysfiles_test::every_fault(clean.operations + 1)) {
        SCOPED_TRACE(fault_name(fault));
        // Working files left by the previous fault would otherwise be taken for this run's own, or
        // be picked up by RecupereFichier.
        pc.clear();
        pc.write("C/CONFIG.SYS", w.before);
        int result = 99;
        const auto faulted = pc.run([&] { result = w.edit(); }, {}, fault);
        if (pc.exists("C/CONFIG.SYS")) {
            const std::string now = pc.read("C/CONFIG.SYS");
            EXPECT_TRUE(now == w.before || now == after) << now;
            // Only a failed operation lets the editor return a result that can be held against the
            // file. After a power cut the call may never have returned, and result may still be
            // 99.
            if (fault.error) {
                EXPECT_EQ(now == w.before, result == -1) << result;
            }
        } else {
            // A failed second rename does not lead here, because FermeReecriture then renames the
            // old content back. With a single fault per run, only a power cut can leave the name
            // absent.
            EXPECT_EQ(faulted.outcome.end, dos::RunOutcome::End::PowerCut);
            EXPECT_EQ(pc.read("C/VDX_NULL.VDX"), w.before);
            EXPECT_EQ(pc.read("C/VDX_NEW.VDX"), after);
        }

        bool again = false;
        pc.run([&] {
            // Recovery has to come before the read in the next line: after a cut between the
            // renames CONFIG.SYS does not exist until RecupereFichier has put it back.
            RecupereFichier();
            // AddLineToFile would append its lines a second time, so it runs again only if the
            // file still holds the old content. The remove calls find nothing more to take out and
            // may always run again.
            again = w.again || pc.read("C/CONFIG.SYS") == w.before;
            if (again) w.edit();
        });
        auto now = pc.snapshot();
        // A change that was complete, but for deleting the old content, is not made again:
        // the old content may still lie in VDX_NULL.VDX.
        if (!again && now.contains("C/VDX_NULL.VDX")) {
            // This happens when deleting VDX_NULL.VDX fails: FermeReecriture still removes the
            // journal, so RecupereFichier has nothing to go by and leaves the file. It must then
            // hold the old content exactly, and is taken out of the comparison.
            EXPECT_EQ(now["C/VDX_NULL.VDX"], w.before);
            now.erase("C/VDX_NULL.VDX");
        }
        EXPECT_TRUE(same_files(expected, now));
    }
}

TEST(LineEditors, NothingLostWhateverFails) {
    const std::string config =
        crlf("FILES=30\nDEVICE=C:\\JEXDRV.SYS\n" + long_line + "REM kindrv\nBUFFERS=20\n");
    // Once the two kindrv lines are gone, 40 lines of 300 characters remain, 12000 in all. With an
    // output block of 4096 that makes three writes, two full ones and one of 3808, so a fault can
    // strike between them.
    std::string long_file = crlf("REM kindrv\n");
    for (int i = 0; i < 40; ++i)
        long_file += crlf(long_line);
    long_file += crlf("DEVICE=C:\\KINDRV.SYS\n");
    const EditorWalk walks[] = {
        {"AddLineToFile", config,
         [] {
             return AddLineToFile("CONFIG.SYS", "REM x\ndevice = C:\\KINDRV.SYS\n",
                                  AJOUTE_A_LA_FIN);
         },
         false},
        {"RemoveLineFromFile", config,
         [] { return RemoveLineFromFile("CONFIG.SYS", "files=30\n"); }, true},
        {"RemoveKeysFromFile", config,
         [] { return RemoveKeysFromFile("CONFIG.SYS", "kindrv", "kindrv"); }, true},
        // Larger than the output block: the new content goes out in several writes.
        {"RemoveKeysFromFile on a long file", long_file,
         [] { return RemoveKeysFromFile("CONFIG.SYS", "kindrv", "kindrv"); }, true},
    };
    for (const EditorWalk& w : walks) {
        SCOPED_TRACE(w.what);
        walk(w);
    }
}

TEST(CopyFichier, NothingHalfWrittenWhateverFails) {
    std::string driver;
    for (int i = 0; i < 1234; ++i)
        driver += static_cast<char>('A' + i % 26);
    Pc reference;
    reference.write("A/KINDRV.SYS", driver);
    // The old driver must differ from the new one in length. With equal lengths CopyFichier would
    // leave it in place, and there would be no copy to interrupt.
    reference.write("C/KINDRV.SYS", "an older, shorter driver");
    const auto clean = reference.run([] { CopyFichier("A:\\KINDRV.SYS", "KINDRV.SYS"); });
    const auto expected = reference.snapshot();
    ASSERT_EQ(reference.read("C/KINDRV.SYS"), driver);

    Pc pc;
    for (const Fault& fault : sysfiles_test::every_fault(clean.operations + 1)) {
        SCOPED_TRACE(fault_name(fault));
        pc.clear();
        pc.write("A/KINDRV.SYS", driver);
        pc.write("C/KINDRV.SYS", "an older, shorter driver");
        int result = 99;
        pc.run([&] { result = CopyFichier("A:\\KINDRV.SYS", "KINDRV.SYS"); }, {}, fault);
        // The destination is the old one (its length differs: the next copy replaces it),
        // absent, or the whole copy.
        if (pc.exists("C/KINDRV.SYS")) {
            const std::string now = pc.read("C/KINDRV.SYS");
            EXPECT_TRUE(now == driver || now == "an older, shorter driver");
            // Success may only be reported for a whole copy. When the call reports a failure, the
            // old driver is accepted too.
            if (fault.error && result == 0) {
                EXPECT_EQ(now, driver);
            }
        }
        // Repeating the copy without a fault must repair whatever the fault left, including a
        // destination that is now missing.
        pc.run([] { CopyFichier("A:\\KINDRV.SYS", "KINDRV.SYS"); });
        EXPECT_TRUE(same_files(expected, pc.snapshot()));
    }
}

} // namespace
