// Bad input stops kineta-pc before it touches anything: exit status 2 and one line that says
// what is wrong and where; the PC folder is left exactly as it was.
#include "tests/scenario.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace scenario {
namespace {

// Runs kineta-pc with bad arguments, key scripts, machine files and folders, and checks each
// refusal in two ways. The helper below wants status 2 and an error of exactly one line that
// contains every given part, while the tests compare a listing of the whole temporary folder
// before and after. That listing is taken once the test's own files are in place, so a difference
// can only come from the run.
void expect_one_line_naming(const Result& result, const std::vector<std::string>& parts) {
    EXPECT_EQ(result.status, 2) << result.err;
    // Needed before the next check: for an empty string both find and size() - 1 give the largest
    // size_t, and the comparison would pass.
    ASSERT_FALSE(result.err.empty());
    // The first line break must be the last character, which rules out both a second line and a
    // missing line end.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
    for (const auto& part : parts)
        EXPECT_NE(result.err.find(part), std::string::npos) << result.err;
}

TEST(BadInput, CommandLineAndKeyErrorsLeaveThePcFolderUntouched) {
    TempDir dir;
    const auto pc = new_pc(dir, "pc");
    const std::string bad_keys = fixture("keys/bad-token.keys").string();
    const std::string report = (dir / "report.json").string();
    const fs::path control_keys = dir / "control.keys";
    write_file(control_keys, "# a key file with a DEL in it\nDown\x7F Enter\n");
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> message;
    };
    // Columns count from 1: in "Down F13" the bad token starts at 6, after four letters and a
    // blank, and in the control-character case "Enter " puts the escape at 7. The number before
    // each case is the index that SCOPED_TRACE prints.
    const std::vector<Case> cases = {
        /* 0 */ {{"run", pc.string(), "--bogus"}, {"--bogus"}},
        /* 1 */
        {{"run", pc.string(), "--keys", "Down F13", "--report", report},
         {"--keys", "column 6", "F13"}},
        /* 2 */
        {{"run", pc.string(), "--keys-file", bad_keys}, {"bad-token.keys", "line 1, column 11"}},
        /* 3 */ {{"run", pc.string(), "--keys", "\"C:\\WIN"}, {"--keys", "column 1"}},
        /* 4 */
        {{"run", pc.string(), "--keys-file", (dir / "missing.keys").string()}, {"missing.keys"}},
        /* 5 */ {{"run", pc.string(), "--keys", "y", "--keys-file", bad_keys}, {"--keys"}},
        /* 6 */
        {{"run", pc.string(), "--once", "--report", (dir / "no" / "r.json").string()},
         {"--report", "cannot be written: No such file or directory"}},
        /* 7 */ {{"run", pc.string(), "extra"}, {"extra"}},
        /* 8 */ {{"frobnicate"}, {"frobnicate"}},
        /* 9 */ {{}, {"new, templates, run, sweep, sweep-merge or help"}},
        /* 10 */ {{"templates", "--", "/?"}, {"--"}},
        /* 11 */ {{"new", pc.string()}, {pc.string(), "not empty"}},
        /* 12 */
        {{"new", (dir / "other").string(), "--template", "nosuch"}, {"nosuch", "complete"}},
        /* 13: a control character is named by its code, never written to the terminal */
        {{"run", pc.string(), "--keys", "Enter \x1B[A"},
         {"--keys: line 1, column 7: control character", "'\\x1B'"}},
        /* 14 */
        {{"run", pc.string(), "--keys-file", control_keys.string()},
         {"control.keys: line 2, column 5: control character", "'\\x7F'"}},
    };
    // Covers the folder above the PC as well, so a stray report.json or a half-made "other" folder
    // would show.
    const auto before = tree_listing(dir.path());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        expect_one_line_naming(kineta_pc(cases[i].args, dir.path()), cases[i].message);
        EXPECT_EQ(tree_listing(dir.path()), before) << "nothing may be made, changed or removed";
    }
}

TEST(BadInput, BadMachineFilesAreRefusedWithTheirLineAndColumn) {
    struct Case {
        const char* fixture;
        const char* place;
        const char* message;
    };
    // The place is joined directly to the path of machine.toml, as in "machine.toml:6:1: ". The
    // malformed file is held only to its line; its empty message is found in any text.
    const Case cases[] = {
        /* 0 */ {"unknown-key", ":6:1: ", "unknown key 'stack' in [dos]"},
        /* 1 */ {"malformed", ":2:", ""},
        /* 2 */ {"unknown-table", ":4:2: ", "unknown table [printer]"},
        /* 3 */ {"out-of-range", ":5:8: ", "[dos] heap: must be from 0 to"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].fixture);
        TempDir dir;
        const auto pc = new_pc(dir, "pc");
        // new_pc has already written a machine.toml, and without overwrite_existing the copy would
        // throw.
        fs::copy_file(fixture(std::string("bad-machine/") + cases[i].fixture + "/machine.toml"),
                      pc / "machine.toml", fs::copy_options::overwrite_existing);
        fs::remove(pc / "A" / "SETUP.EXE"); // a refused run must not even refresh the disk
        // Taken after SETUP.EXE is removed, so its return would count as a change.
        const auto before = tree_listing(dir.path());
        const Result result = kineta_pc(
            {"run", pc.string(), "--once", "--report", (dir / "report.json").string(), "--", "/?"},
            dir.path());
        expect_one_line_naming(result,
                               {(pc / "machine.toml").string() + cases[i].place, cases[i].message});
        EXPECT_EQ(tree_listing(dir.path()), before);
    }
}

TEST(BadInput, AFolderThatIsNotAPcFolderIsRefused) {
    TempDir dir;
    fs::copy(fixture("not-a-pc"), dir / "not-a-pc", fs::copy_options::recursive);
    const auto before = tree_listing(dir.path());
    expect_one_line_naming(kineta_pc({"run", (dir / "not-a-pc").string()}, dir.path()),
                           {"not-a-pc", "machine.toml"});
    // The second folder does not exist at all. The one listing below serves both runs, so
    // "nowhere" must not be created either.
    expect_one_line_naming(kineta_pc({"run", (dir / "nowhere").string()}, dir.path()), {"nowhere"});
    EXPECT_EQ(tree_listing(dir.path()), before);
}

} // namespace
} // namespace scenario
