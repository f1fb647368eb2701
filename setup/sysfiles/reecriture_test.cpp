// What the recovery of an interrupted rewrite touches: only what the journal proves the
// installer left, and nothing at all without one.
#include "setup/sysfiles/reecriture.h"

#include "platform/dos/dos.h"
#include "setup/sysfiles/editeurs.h"
#include "setup/sysfiles/sysfiles_test_pc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using sysfiles_test::crlf;
using sysfiles_test::Pc;
using sysfiles_test::same_files;
using sysfiles_test::Snapshot;

// In bytes this is 32: 10 for FILES=30 with its line end and 22 for the DEVICE line. The lengths
// count here, because the journal records them.
const std::string config_before = crlf("FILES=30\nDEVICE=C:\\JEXDRV.SYS\n");
// 10 bytes, so the journal for this pair ends in "32 10 0".
const std::string config_after = crlf("FILES=30\n");

// A journal as the rewrite writes it in text mode.
std::string journal(const std::string& name, std::size_t old_length, std::size_t new_length,
                    int keep) {
    // Three lines: the heading, the name of the file being rewritten, then the length before, the
    // length after and the keep flag. For SYSTEM.INI with keep 1 the last line is "32 10 1".
    return crlf("KINETA SETUP SWAP\n" + name + "\n" + std::to_string(old_length) + " " +
                std::to_string(new_length) + " " + std::to_string(keep) + "\n");
}
// Keep is 0 here, so a finished recovery must leave no VDX_NULL.VDX beside CONFIG.SYS.
const std::string swap_of_config =
    journal("CONFIG.SYS", config_before.size(), config_after.size(), 0);

// Each case lays files on C:, runs the recovery once and compares the whole PC folder with the
// expected set, so a file wrongly deleted, changed or left behind fails alike. VDX_NULL.VDX holds
// the content before and VDX_NEW.VDX the content after; when the named file is gone and both are
// there, the content before wins.
TEST(RecupereFichier, OnlyWhatTheJournalProves) {
    struct Case {
        const char* what;
        Snapshot on_disk;  // under C/
        // Where the journal proves nothing this repeats on_disk, VDX_SWAP.VDX included. In the
        // case of the wrong lengths the journal says 3 and 4 while the files have 32 and 10 bytes.
        Snapshot expected; // under C/
    } const cases[] = {
        {"cut between the renames: the content before comes back",
         {{"VDX_SWAP.VDX", swap_of_config},
          {"VDX_NULL.VDX", config_before},
          {"VDX_NEW.VDX", config_after}},
         {{"CONFIG.SYS", config_before}}},
        {"only the new content left: it takes the file's place",
         {{"VDX_SWAP.VDX", swap_of_config}, {"VDX_NEW.VDX", config_after}},
         {{"CONFIG.SYS", config_after}}},
        {"cut before the renames: the unfinished change goes",
         {{"VDX_SWAP.VDX", swap_of_config},
          {"CONFIG.SYS", config_before},
          {"VDX_NEW.VDX", config_after}},
         {{"CONFIG.SYS", config_before}}},
        {"cut after the renames: what the change no longer needs goes",
         {{"VDX_SWAP.VDX", swap_of_config},
          {"CONFIG.SYS", config_after},
          {"VDX_NULL.VDX", config_before}},
         {{"CONFIG.SYS", config_after}}},
        {"cut after the renames of a change that keeps the content before",
         {{"VDX_SWAP.VDX", journal("SYSTEM.INI", config_before.size(), config_after.size(), 1)},
          {"SYSTEM.INI", config_after},
          {"VDX_NULL.VDX", config_before}},
         {{"SYSTEM.INI", config_after}, {"VDX_NULL.VDX", config_before}}},
        {"no journal: leftovers of the same names stay",
         {{"VDX_NULL.VDX", config_before},
          {"VDX_NEW.VDX", config_after},
          {"SYSTEM.$$$", config_after}},
         {{"VDX_NULL.VDX", config_before},
          {"VDX_NEW.VDX", config_after},
          {"SYSTEM.$$$", config_after}}},
        {"no journal: a file of the user's beside CONFIG.SYS stays",
         {{"CONFIG.SYS", config_before}, {"CONFIG.$$$", config_after}},
         {{"CONFIG.SYS", config_before}, {"CONFIG.$$$", config_after}}},
        {"lengths that are not the journal's: nothing is the installer's",
         {{"VDX_SWAP.VDX", journal("CONFIG.SYS", 3, 4, 0)},
          {"VDX_NULL.VDX", config_before},
          {"VDX_NEW.VDX", config_after}},
         {{"VDX_SWAP.VDX", journal("CONFIG.SYS", 3, 4, 0)},
          {"VDX_NULL.VDX", config_before},
          {"VDX_NEW.VDX", config_after}}},
        {"a journal cut short proves nothing",
         {{"VDX_SWAP.VDX", crlf("KINETA SETUP SWAP\nCONFIG.SYS\n")},
          {"VDX_NULL.VDX", config_before},
          {"VDX_NEW.VDX", config_after}},
         {{"VDX_SWAP.VDX", crlf("KINETA SETUP SWAP\nCONFIG.SYS\n")},
          {"VDX_NULL.VDX", config_before},
          {"VDX_NEW.VDX", config_after}}},
        {"a file of that name that is no journal",
         {{"VDX_SWAP.VDX", crlf("CONFIG.SYS\n29 11 0\n")}, {"VDX_NULL.VDX", config_before}},
         {{"VDX_SWAP.VDX", crlf("CONFIG.SYS\n29 11 0\n")}, {"VDX_NULL.VDX", config_before}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new PC for each case, so that no file of one case can be taken for a leftover in the
        // next.
        Pc pc;
        for (const auto& [name, bytes] : c.on_disk)
            pc.write("C/" + name, bytes);
        pc.run([] {
            // The recovery is given no directory: it works in the current one, which has to be the
            // root where the case put its files.
            dos::chdir("C:\\");
            RecupereFichier();
        });
        // The constructor of Pc puts the program on A:, so it belongs to the expected files; a
        // snapshot covers both drives.
        Snapshot expected{{"A/TEST.EXE", pc.read("A/TEST.EXE")}};
        for (const auto& [name, bytes] : c.expected)
            expected["C/" + name] = bytes;
        EXPECT_TRUE(same_files(expected, pc.snapshot()));
    }
}

// A rewrite leaves no journal and no new content behind, and keeps away from files of the
// names an earlier way of rewriting used.
TEST(RecupereFichier, ARewriteLeavesOnlyItsResult) {
    Pc pc;
    pc.write("C/CONFIG.SYS", config_before);
    pc.write("C/CONFIG.$$$", "the user's own");
    // A value the test does not expect, so a body that ends before the assignment cannot pass for
    // a success.
    int result = 99;
    // The keys are in small letters and the line in the file says JEXDRV, so the match has to
    // ignore case.
    pc.run([&] { result = RemoveKeysFromFile("CONFIG.SYS", "jexdrv", "jexdrv"); });
    EXPECT_EQ(result, 1);
    // The list is complete: a VDX_SWAP.VDX, VDX_NEW.VDX or VDX_NULL.VDX left by the rewrite would
    // fail as a file that should not be there.
    EXPECT_TRUE(same_files({{"A/TEST.EXE", pc.read("A/TEST.EXE")},
                            {"C/CONFIG.SYS", config_after},
                            {"C/CONFIG.$$$", "the user's own"}},
                           pc.snapshot()));
}

} // namespace
