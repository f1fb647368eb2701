// The summary at the end of a run, as a user sees it on standard error and a program reads
// it from the report: a whole installation, one the user cancels, one whose keys run out.
#include "tests/scenario.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace scenario {
namespace {

namespace fs = std::filesystem;

// The result is a reference into `summary`, so it is good only while the report it came from
// lives. operator[] on a const json cannot add a missing key, so both "files" and the drive must
// be there.
const nlohmann::json& created_on(const nlohmann::json& summary, const char* drive) {
    return summary["files"][drive]["created"];
}

// Paths match only as whole strings, case and backslashes included. An empty or null `paths` gives
// no turns of the loop, and so false.
bool lists(const nlohmann::json& paths, const std::string& path) {
    for (const auto& p : paths)
        if (p == path) return true;
    return false;
}

TEST(SummaryScenario, CompletedInstallation) {
    TempDir dir;
    const fs::path pc = new_pc(dir, "pc");
    const PcRun run = run_pc(dir, pc, "Up Enter Enter n Enter n Enter");
    // An assertion that ends the test: without a normal exit, the report's values below would only
    // add confusing failures to the real cause, which standard error shows.
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    const auto& s = run.report["summary"];
    EXPECT_EQ(s["outcome"], "completed");
    EXPECT_EQ(s["text"], "completed");
    EXPECT_TRUE(s["message"].is_null());
    EXPECT_EQ(s["boots"], 2);
    // The summary gives the PC folder with links resolved, so the expected path goes through
    // canonical too; a temporary folder may itself be reached through a link.
    EXPECT_EQ(s["pc_folder"], fs::canonical(pc).string());
    EXPECT_TRUE(lists(created_on(s, "C"), "C:\\KINETA\\KINETAHC.EXE")) << s["files"].dump(1);
    EXPECT_TRUE(lists(s["files"]["C"]["changed"], "C:\\CONFIG.SYS")) << s["files"].dump(1);
    // The template's graphics card is a PAL one; the prompt's choice set the CCIR pixels.
    EXPECT_EQ(s["record"]["valid"], true);
    EXPECT_EQ(s["record"]["type"], 3);
    EXPECT_EQ(s["record"]["name"], "PAL CCIR");
    EXPECT_EQ(s["record"]["pixel_format"], "720 x 576");
    EXPECT_EQ(s["record"]["words"], run.report["eeprom"]);
    // JSON has no hexadecimal numbers, so the base is decimal here: 672 is 0x2A0, the form that
    // the text summary below shows for the same port.
    EXPECT_EQ(s["ports"], nlohmann::json::parse(R"([{"base": 672, "irq": 5, "com": 3}])"));
    EXPECT_EQ(s["group"]["name"], "Vendax Kineta");
    EXPECT_EQ(s["group"]["file"], "C:\\WINDOWS\\VENDAXKI.GRP");
    EXPECT_EQ(s["group"]["action"], "created");
    // Arrays compare in order, so this fixes the order of the items as well as their names; the
    // text summary below gives only their number, 4.
    EXPECT_EQ(s["group"]["items"], nlohmann::json::parse(R"(["Homespun Composer",
              "Deck Config", "Sound Levels", "View Flip"])"));
    EXPECT_EQ(s["outputs"]["report"], (dir / "report.json").string());
    EXPECT_EQ(s["outputs"]["screen"], (dir / "screen.txt").string());

    // Each piece is looked for on its own, so their order in the output is not checked. A closing
    // "\n" pins the end of a line: "  boots: 2\n" would not match a count of 20. The PC folder's
    // piece has none and matches as a prefix.
    for (const std::string& line : std::vector<std::string>{
             "kineta-pc: completed\n", "  boots: 2\n", "  PC folder: " + fs::canonical(pc).string(),
             "  board-set record: valid, type 3 PAL CCIR (720 x 576)\n",
             "  deck-control port: COM3 at 0x2A0, IRQ 5\n",
             "  Program Manager group: \"Vendax Kineta\" created in C:\\WINDOWS\\VENDAXKI.GRP (4 "
             "items)\n",
             "  report: " + (dir / "report.json").string() + "\n"})
        EXPECT_TRUE(has(run.result.err, line)) << line << "in:\n" << run.result.err;
}

TEST(SummaryScenario, CancelledAtTheBoardSetPrompt) {
    TempDir dir;
    const fs::path pc = new_pc(dir, "pc");
    const PcRun run = run_pc(dir, pc, "F3 y");
    // Cancelling counts as a normal end with status 0, unlike a key script that runs out, which
    // gives 3.
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    const auto& s = run.report["summary"];
    EXPECT_EQ(s["outcome"], "cancelled");
    EXPECT_EQ(s["text"], "cancelled at the user's request");
    EXPECT_EQ(s["boots"], 1);
    EXPECT_EQ(s["record"]["valid"], false) << "the blank EEPROM was never written";
    EXPECT_TRUE(s["record"]["type"].is_null());
    // With nothing installed, the ports are an empty array, while the record's type and the group
    // are null; a reader of the report has to handle both forms.
    EXPECT_EQ(s["ports"], nlohmann::json::array());
    EXPECT_TRUE(s["group"].is_null());
    EXPECT_TRUE(has(run.result.err, "kineta-pc: cancelled at the user's request\n"))
        << run.result.err;
    EXPECT_TRUE(has(run.result.err, "  board-set record: invalid\n")) << run.result.err;
}

TEST(SummaryScenario, KeysRanOut) {
    TempDir dir;
    const fs::path pc = new_pc(dir, "pc");
    // The prompt, then the restart notice waits for a key that the script does not have.
    const PcRun run = run_pc(dir, pc, "Enter");
    ASSERT_EQ(run.result.status, 3) << run.result.err;
    const auto& s = run.report["summary"];
    EXPECT_EQ(s["outcome"], "no-keys");
    EXPECT_EQ(s["text"], "stopped: the key script ran out");
    EXPECT_EQ(s["message"], "A:\\SETUP.EXE waited for a key at boot 1");
    EXPECT_EQ(s["boots"], 1);
    EXPECT_TRUE(s["group"].is_null());
    EXPECT_TRUE(has(run.result.err, "kineta-pc: stopped: the key script ran out\n"))
        << run.result.err;
    EXPECT_TRUE(has(run.result.err, "  A:\\SETUP.EXE waited for a key at boot 1\n"))
        << run.result.err;
}

TEST(SummaryScenario, QuietRunsKeepTheSummaryInTheReportOnly) {
    TempDir dir;
    const fs::path pc = new_pc(dir, "pc");
    const PcRun run = run_pc(dir, pc, "F3 y", {"--quiet"});
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    // The whole of standard error is compared, so any stray message fails the test too, while the
    // report still has to carry the outcome.
    EXPECT_EQ(run.result.err, "");
    EXPECT_EQ(run.report["summary"]["outcome"], "cancelled");
}

} // namespace
} // namespace scenario
