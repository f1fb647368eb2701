// SETUP.EXE's help: any argument holding "?" prints the 13 help strings and ends with status 0.
#include "tests/scenario.h"

#include <gtest/gtest.h>

namespace scenario {
namespace {

TEST(Help, QuestionMarkPrintsTheHelpTextAndEndsTheRunWithStatusZero) {
    TempDir dir;
    const auto pc = new_pc(dir, "pc");
    const std::string help = read_file(fixture("help.txt"));
    // An empty fixture would let a run that prints nothing pass the comparisons below.
    ASSERT_FALSE(help.empty());
    // The question mark alone in a switch, behind another switch, inside a plain word, and among
    // other arguments: its position must not matter.
    const std::vector<std::vector<std::string>> arguments = {
        {"/?"},
        {"/debug/?"},
        {"x?y"},
        {"/debug", "/?", "/donotdetect"},
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        SCOPED_TRACE(i);
        // The closing "--" keeps kineta-pc from taking the arguments that follow as its own
        // options.
        std::vector<std::string> args = {
            "run", pc.string(), "--once", "--report", (dir / "report.json").string(), "--"};
        args.insert(args.end(), arguments[i].begin(), arguments[i].end());
        const Result result = kineta_pc(args, dir.path());
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, help) << "the console is kineta-pc's standard output";

        const auto report = read_json(dir / "report.json");
        ASSERT_TRUE(report.is_object());
        ASSERT_EQ(report["runs"].size(), 1u);
        const auto& run = report["runs"][0];
        EXPECT_EQ(run["program"], "A:\\SETUP.EXE");
        // Compares the whole list, so the arguments must reach the program unsplit and in order.
        EXPECT_EQ(run["args"], arguments[i]);
        EXPECT_EQ(run["end"], "exit");
        EXPECT_EQ(run["status"], 0);
        EXPECT_FALSE(run.contains("exec"));
        EXPECT_EQ(run["console"], help);
        EXPECT_EQ(report["boots"], 1);
    }
}

TEST(Help, ARenamedSetupRunsAllTheSame) {
    TempDir dir;
    const auto pc = new_pc(dir, "pc");
    // SETUP.EXE stays in place; only the name given to --start selects the copy. That name is in
    // lower case and has no extension, so finding INSTALL.EXE from it is tested too.
    std::filesystem::copy_file(pc / "A" / "SETUP.EXE", pc / "A" / "INSTALL.EXE");
    const Result result =
        kineta_pc({"run", pc.string(), "--once", "--start", "a:\\install", "--", "?"}, dir.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, read_file(fixture("help.txt")));
}

} // namespace
} // namespace scenario
