/*
 * Checks the plan reader on plan texts held in memory, and the comparison of a run's summary with
 * what a case expects. One test feeds faulty plans to parse_plan and checks the place and the
 * words of the MachineFileError. The next expands defaults and two axes into cases and compares
 * them, by index, with a list in name order. The last writes expectations as plan text, reads them
 * back and hands them to unmet with one fixed summary, so it covers both the reading and the
 * comparing. They share the helper plan(), whose file name "plan.toml" must open the error
 * messages.
 */
#include "tools/kineta-pc/sweep_plan.h"

#include "tools/kineta-pc/machine_file.h"

#include <gtest/gtest.h>

namespace launcher {
namespace {

std::vector<SweepCase> plan(const std::string& text) {
    return parse_plan(text, "plan.toml", ".");
}

// Each row passes when reading its text throws an error that starts with "plan.toml:line:column: "
// and contains `says`. Lines and columns count from 1.
TEST(SweepPlan, ErrorsNameTheirPlace) {
    struct Case {
        const char* text;
        const char* where; // "line:column"
        // Only a part of the message, so its other words can change without breaking the row.
        const char* says;
    };
    const Case cases[] = {
        /* 0 */ {"[[case]]\nname = \"a\"\ntemplate = \"complete\"\ncolour = 1\n", "4:1",
                 "unknown key 'colour'"},
        /* 1 */ {"[[case]]\nname = \"a\"\n", "2:8", "case 'a': no base"},
        /* 2 */ {"[[case]]\nname = \"a\"\ntemplate = \"nowhere\"\n", "3:12", "nowhere"},
        /* 3 */
        {"[[case]]\nname = \"a\"\ntemplate = \"complete\"\n"
         "machine = { graphics = { colour = 3 } }\n",
         "4:35", "case 'a': its machine file: unknown key 'colour' in [graphics]"},
        /* 4 */
        {"[[case]]\nname = \"a\"\ntemplate = \"complete\"\n"
         "machine.dos.heap = 9999999\n",
         "4:20", "[dos] heap: must be from 0"},
        /* 5 */
        {"[[case]]\nname = \"a\"\ntemplate = \"complete\"\nexpect = { outcome = \"won\" }\n",
         "4:22", "outcome: must be completed"},
        /* 6 */
        {"[[case]]\nname = \"a\"\ntemplate = \"complete\"\nkeys = \"Enterr\"\n", "4:8",
         "case 'a': keys:"},
        /* 7 */
        {"[[case]]\nname = \"a\"\ntemplate = \"complete\"\n"
         "[[case]]\nname = \"a\"\ntemplate = \"bare\"\n",
         "5:8", "two cases are named 'a'"},
        /* 8 */
        {"[[case]]\nname = \"a\"\ntemplate = \"complete\"\nmachine_remove = [\"printer\"]\n",
         "4:19", "has no 'printer'"},
        /* 9 */ {"[[case]\nname = \"a\"\n", "1:8", "expected ']'"},
        /* 10 */ {"[[case]]\nname = \"a b\"\ntemplate = \"complete\"\n", "2:8", "must be letters"},
        /* 11 */
        {"[[case]]\nname = \"a\"\ntemplate = \"complete\"\n"
         "files = { 'CONFIG.SYS' = \"x\" }\n",
         "4:26", "is not a DOS path"},
        /* 12 */
        {"[[case]]\nname = \"a\"\ntemplate = \"complete\"\n[[case.axis]]\nname = \"x\"\n", "4:1",
         "an axis needs values"},
        /* 13 */ {"[defaults]\ntemplate = \"complete\"\n", "1:1", "no [[case]]"},
        /* 14 */
        {"[[case]]\nname = \"a\"\ntemplate = \"complete\"\nexpect = { ports = [ { com = 3 } ] }\n",
         "4:22", "needs com, base and irq"},
        /* 15 */
        {"[[case]]\nname = \"a\"\ntemplate = \"complete\"\nkeys_file = \"none.keys\"\n", "4:13",
         "none.keys: cannot be read"},
        /* 16 */
        {"[[case]]\nname = \"a\"\ntemplate = \"complete\"\n"
         "files = { 'C:\\..\\..\\HOST.TXT' = \"x\" }\n",
         "4:33", "is not a DOS path"},
        /* 17 */
        {"[[case]]\nname = \"a\"\ntemplate = \"complete\"\n"
         "files = { 'C:\\DOS/../X' = false }\n",
         "4:27", "is not a DOS path"},
        /* 18 */
        {"[[case]]\nname = \"a\"\ntemplate = \"complete\"\n"
         "expect = { changed = ['C:\\WINDOWS\\'] }\n",
         "4:22", "must hold DOS paths"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The index printed on a failure matches the number in the comment before each row.
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        try {
            plan(c.text);
            // Reached when no error was thrown; without it a faulty plan that was accepted would
            // pass its row.
            ADD_FAILURE() << "the plan was taken";
        } catch (const MachineFileError& bad) {
            const std::string what = bad.what();
            // rfind from position 0 can match only at the start, so this is a "starts with" test.
            // The colon and space after `where` keep 4:1 from matching 4:19.
            EXPECT_EQ(what.rfind(std::string("plan.toml:") + c.where + ": ", 0), 0u) << what;
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
        }
    }
}

// "cards" has two axes of two and three values, giving 2 x 3 = 6 cases, and "single" has none and
// stays one case under its own name: 7 in all. A combined name is the case's name and then the
// value names in the order of the axes, joined by hyphens.
TEST(SweepPlan, AxesCombineIntoNamedCases) {
    // The layers add up: a "cards" case takes its outcome from the defaults, boots from the case
    // and record_type from the graphics value, so one `expect` does not wipe out another. A single
    // value such as `keys` is replaced instead, as the serial value "two" does.
    const auto cases = plan(R"(
[defaults]
template = "complete"
keys = "Enter"
expect = { outcome = "completed" }

[[case]]
name = "single"

[[case]]
name = "cards"
expect = { boots = 2 }
[[case.axis]]
name = "graphics"
[[case.axis.value]]
name = "ntsc"
machine.graphics.kind = 0x0007
expect.record_type = 2
[[case.axis.value]]
name = "pal"
expect.record_type = 3
[[case.axis]]
name = "serial"
[[case.axis.value]]
name = "none"
machine_remove = ["serial"]
[[case.axis.value]]
name = "two"
machine.serial = [ { base = 0x2A0, irq = 5 }, { base = 0x2A8, irq = 5 } ]
keys = "Up Enter"
[[case.axis.value]]
name = "own-config"
files = { 'C:\CONFIG.SYS' = "FILES=30\n", 'c:\new\dir\X.TXT' = false }
)");
    struct Want {
        const char* name;
        std::optional<int> record_type;
        const char* keys;
        bool ntsc;
        // How many serial tables the machine file ends with: the template's one when untouched, 0
        // after machine_remove, 2 when the axis value gives its own array.
        int serial_tables;
        std::size_t files;
    };
    // In name order, not plan order: "own-config" comes before "two" although the plan gives it
    // last.
    const Want want[] = {
        {"cards-ntsc-none", 2, "Enter", true, 0, 0},
        {"cards-ntsc-own-config", 2, "Enter", true, 1, 2},
        {"cards-ntsc-two", 2, "Up Enter", true, 2, 0},
        {"cards-pal-none", 3, "Enter", false, 0, 0},
        {"cards-pal-own-config", 3, "Enter", false, 1, 2},
        {"cards-pal-two", 3, "Up Enter", false, 2, 0},
        {"single", std::nullopt, "Enter", false, 1, 0},
    };
    // Must stop the test on a mismatch, as the loop uses one index for both lists.
    ASSERT_EQ(cases.size(), std::size(want));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(want[i].name);
        const SweepCase& c = cases[i];
        EXPECT_EQ(c.name, want[i].name);
        EXPECT_EQ(c.base, "complete");
        EXPECT_EQ(c.expect.outcome, Outcome::Completed) << "from the defaults";
        // Only "cards" sets boots, so a value here for "single" would mean one case's expectations
        // leaked into another.
        EXPECT_EQ(c.expect.boots, c.name == "single" ? std::nullopt : std::optional<int>(2));
        EXPECT_EQ(c.expect.record_type, want[i].record_type);
        EXPECT_EQ(c.keys, want[i].keys);
        // Parsed again so that the checks depend on the values and not on how the text is laid
        // out.
        const toml::table machine = toml::parse(c.machine_toml);
        EXPECT_EQ(machine["graphics"]["kind"].value<int>(), want[i].ntsc ? 7 : 0x0C);
        EXPECT_EQ(machine["graphics"]["segment"].value<int>(), 0xC800) << "the rest kept";
        // Null when the key is gone, which is what machine_remove leaves; it counts as 0 tables.
        const auto* serial = machine["serial"].as_array();
        EXPECT_EQ(serial ? static_cast<int>(serial->size()) : 0, want[i].serial_tables);
        // Also guards the reads of files[0] and files[1] below.
        ASSERT_EQ(c.files.size(), want[i].files);
        if (want[i].files) {
            EXPECT_EQ(c.files[0].dos_path, "C:\\CONFIG.SYS");
            // The plan's "\n" has become CR LF.
            EXPECT_EQ(c.files[0].text, "FILES=30\r\n");
            // The plan wrote 'c:\new\dir\X.TXT'; paths are held in upper case. Its value `false`
            // means deleted, hence no text.
            EXPECT_EQ(c.files[1].dos_path, "C:\\NEW\\DIR\\X.TXT");
            EXPECT_EQ(c.files[1].text, std::nullopt);
        }
    }
}

// Rows with an empty list show that a met expectation reports nothing; the others pin the exact
// wording of each failure.
TEST(SweepPlan, ExpectationsNameTheFactThatDiffers) {
    // No record is set, so the rows on record, record type and record pixels all get "none".
    Summary s;
    s.outcome = Outcome::Cancelled;
    s.boots = 1;
    s.files["C"].changed = {"C:\\CONFIG.SYS"};
    // Base, IRQ and COM number, in that order: shown as "COM3 0x2A0 IRQ 5".
    s.ports = {{0x2A0, 5, 3}};
    s.group = GroupFacts{"Vendax Kineta", "C:\\WINDOWS\\VENDAXKI.GRP", "updated", {}};
    struct Case {
        const char* expect;
        std::vector<std::string> failures;
    };
    // `ports = []` and `group = false` are real expectations, that there are none, and differ from
    // leaving the key out. The lower-case path in one `changed` row still matches. The last row
    // shows that failures add up, outcome before boots.
    const Case cases[] = {
        {"outcome = \"cancelled\"", {}},
        {"outcome = \"completed\"", {"outcome: expected completed, got cancelled"}},
        {"boots = 2", {"boots: expected 2, got 1"}},
        {"record = \"none\"", {}},
        {"record = \"valid\"", {"record: expected valid, got none"}},
        {"record_type = 1", {"record type: expected 1, got none"}},
        {"record_pixel = \"square\"", {"record pixels: expected square, got none"}},
        {"ports = [ { com = 3, base = 0x2A0, irq = 5 } ]", {}},
        {"ports = []", {"ports: expected none, got COM3 0x2A0 IRQ 5"}},
        {"changed = ['c:\\config.sys']", {}},
        {"changed = ['C:\\AUTOEXEC.BAT']",
         {"changed: expected C:\\AUTOEXEC.BAT to change; it did not"}},
        {"unchanged = ['C:\\CONFIG.SYS']",
         {"unchanged: expected C:\\CONFIG.SYS to stay; it changed"}},
        {"group = false", {"group: expected none, got \"Vendax Kineta\""}},
        {"group = \"Vendax Kineta\"", {}},
        {"group_action = \"created\"", {"group action: expected created, got updated"}},
        {"message = \"x\"", {"message: expected one holding \"x\", got none"}},
        {"outcome = \"failed\"\nboots = 3",
         {"outcome: expected failed, got cancelled", "boots: expected 3, got 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expect);
        const auto cases_read = plan(std::string("[[case]]\nname = \"a\"\ntemplate = \"complete\"\n"
                                                 "[case.expect]\n") +
                                     c.expect + "\n");
        ASSERT_EQ(cases_read.size(), 1u);
        // Must hold for `ports = []` too, where the field is set but its list is empty.
        EXPECT_TRUE(cases_read[0].expect.any());
        EXPECT_EQ(unmet(cases_read[0].expect, s), c.failures);
    }
}

} // namespace
} // namespace launcher
