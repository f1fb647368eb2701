// The resident graphics driver as a user meets it through kineta-pc: a PC without the driver
// and a PC with the older driver each get the driver line and the restart notice, SMARTDRV
// flushes, the PC boots again with KINDRV.SYS loaded, and the second run goes past the check.
#include "tests/scenario.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scenario {
namespace {

struct DriverRun {
    Result result;
    nlohmann::json report;
};

// Runs the PC with a fixed row of nine Enter keys and reads back the report that run wrote. `once`
// adds `--once`, which the tests use to look at the first run alone; without it they follow the PC
// through its restart.
DriverRun run_driver(const TempDir& dir, const std::filesystem::path& pc, bool once) {
    std::vector<std::string> args = {
        "run",      pc.string(),
        "--keys",   "Enter Enter Enter Enter Enter Enter Enter Enter Enter",
        "--report", (dir / "report.json").string()};
    if (once) args.push_back("--once");
    DriverRun run;
    run.result = kineta_pc(args, dir.path());
    run.report = read_json(dir / "report.json");
    return run;
}

// Each line is padded with blanks to the same width, because expect_notice looks for it with a
// border directly on both sides. The older driver's message takes two lines instead of one, giving
// nine lines in all rather than eight.
std::vector<std::string> notice(bool older) {
    std::vector<std::string> lines;
    if (older) {
        lines.push_back(" The current version of the KN-TABLO32 driver is      ");
        lines.push_back(" now installed.                                       ");
    } else {
        lines.push_back(" The KN-TABLO32 driver is now installed.              ");
    }
    for (const char* line : {"                                                      ",
                             " Please remove any diskettes from your floppy drives, ",
                             " then press any key to reboot your system.            ",
                             "                                                      ",
                             " After rebooting your system, reinsert the            ",
                             " Vendax KINETA Homespun Composer Disk #1              ",
                             " and run A:\\SETUP.EXE again.                          "})
        lines.push_back(line);
    return lines;
}

// The notice's lines, one under the other in the box, as the screen of the run shows them.
void expect_notice(const nlohmann::json& screen, bool older) {
    const auto lines = notice(older);
    // The row, counted from 1, at which the text starts when centred on row 11. Eight and nine
    // lines both halve to 4, so both notices start at row 7, which is index 6 of the screen array.
    const int first = 11 - static_cast<int>(lines.size()) / 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string row = screen[first - 1 + static_cast<int>(i)];
        // Searching for the line with both borders leaves open what stands to the left of the box.
        // It also avoids counting columns in UTF-8 text, where the border takes several bytes.
        EXPECT_NE(row.find("║" + lines[i] + "║"), std::string::npos) << row;
    }
}

struct DriverCase {
    const char* template_name;
    bool older;
};

// Holds no state of its own; it only hands each test its DriverCase.
class DriverScenario : public ::testing::TestWithParam<DriverCase> {};

TEST_P(DriverScenario, RestartNoticeThenSmartdrvThenTheDriver) {
    TempDir dir;
    const auto pc = new_pc(dir, "pc", GetParam().template_name);
    const DriverRun first = run_driver(dir, pc, true);
    ASSERT_EQ(first.result.status, 0) << first.result.err;
    const auto& run = first.report["runs"][0];
    EXPECT_EQ(run["end"], "restart");
    expect_notice(run["screen"], GetParam().older);
    EXPECT_NE(run["console"].get<std::string>().find("SMARTDRV: cache flushed"), std::string::npos);
    // Read from the PC's folder after the run, so it shows what the installation left on the disk
    // and not just what the screen claimed.
    const std::string config = read_file(pc / "C" / "CONFIG.SYS");
    EXPECT_NE(config.find("KINDRV.SYS"), std::string::npos) << config;
    EXPECT_EQ(config.find("JEXDRV"), std::string::npos) << config;
}

TEST_P(DriverScenario, AfterTheRestartTheCurrentDriverIsLoaded) {
    TempDir dir;
    const auto pc = new_pc(dir, "pc", GetParam().template_name);
    const DriverRun all = run_driver(dir, pc, false);
    ASSERT_EQ(all.result.status, 0) << all.result.err;
    EXPECT_EQ(all.report["boots"], 2);
    // Must stop the test here when a run is missing, since indexing a constant JSON array past its
    // end is undefined.
    ASSERT_GE(all.report["runs"].size(), 2u);
    EXPECT_EQ(all.report["runs"][0]["end"], "restart");
    EXPECT_EQ(all.report["runs"][1]["program"], "A:\\SETUP.EXE") << "run again after the boot";
    // Only a second restart is ruled out; how else this run ends with the fixed keys is left open.
    EXPECT_NE(all.report["runs"][1]["end"], "restart") << "version 0x0120 needs no restart";
}

INSTANTIATE_TEST_SUITE_P(Templates, DriverScenario,
                         ::testing::Values(DriverCase{"complete", false},
                                           DriverCase{"old-driver", true}),
                         [](const auto& param_info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // template name "old-driver" could not be used directly.
                             return std::string(param_info.param.older ? "OlderDriver"
                                                                       : "NoDriver");
                         });

} // namespace
} // namespace scenario
