// kineta-pc run --fault KIND@N: the fault strikes the Nth file operation of a whole
// installation, the report says which, and the installation run again afterwards leaves
// every file as a clean installation does. Every N is walked by fault_walk_tests (make
// test-long); here a spread of them.
#include "tests/fault_installation.h"

#include <gtest/gtest.h>

namespace scenario {
namespace {

namespace fs = std::filesystem;

struct Spread {
    const char* kind;
    std::uint64_t points; // how many N, spread evenly over the installation
    std::uint64_t shift;  // each kind strikes other operations than the others
};

class FaultSpread : public ::testing::TestWithParam<Spread> {};

TEST_P(FaultSpread, ThenTheInstallationAgainLeavesACleanInstallation) {
    const std::uint64_t total = installation_operations();
    ASSERT_GT(total, 100u);
    const Spread& spread = GetParam();
    for (std::uint64_t k = 1; k <= spread.points; ++k) {
        // Power cuts from the first operation to the last; the failures in between.
        const std::uint64_t n = spread.shift == 0 ? 1 + (k - 1) * (total - 1) / (spread.points - 1)
                                                  : k * total / (spread.points + 1) + spread.shift;
        const std::string fault = std::string(spread.kind) + "@" + std::to_string(n);
        EXPECT_EQ(fault_then_reinstall(fault), "") << fault;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FaultSpread,
                         ::testing::Values(Spread{"power-cut", 8, 0}, Spread{"not-found", 2, 1},
                                           Spread{"write-protected", 2, 4},
                                           Spread{"io-error", 2, 7}, Spread{"disk-full", 2, 10}),
                         [](const auto& spread) {
                             std::string name = spread.param.kind;
                             std::erase(name, '-');
                             return name;
                         });

TEST(FaultScenario, TheReportNamesTheOperationStruck) {
    TempDir dir;
    const fs::path pc = new_pc(dir, "pc");
    // The first operation of the installation: setup opens the resident driver.
    const PcRun first = run_pc(dir, pc, clean_installation_keys, {"--fault", "io-error@1"});
    const auto& fault = first.report["fault"];
    EXPECT_EQ(fault["kind"], "io-error");
    EXPECT_EQ(fault["at"], 1);
    EXPECT_EQ(fault["struck"], true);
    EXPECT_EQ(fault["program"], "A:\\SETUP.EXE");
    EXPECT_EQ(fault["call"], "open");
    EXPECT_EQ(fault["path"], "C:\\VIZZDRVX");
    EXPECT_EQ(fault["error"], 31);
    EXPECT_TRUE(has(first.result.err, "fault io-error@1 struck open C:\\VIZZDRVX in A:\\SETUP.EXE"))
        << first.result.err;

    // Counted across boots: the last operation is made by Windows' setup program after the
    // restart.
    const std::uint64_t total = installation_operations();
    const PcRun last = run_pc(dir, new_pc(dir, "pc2"), clean_installation_keys,
                              {"--fault", "power-cut@" + std::to_string(total)});
    EXPECT_EQ(last.result.status, 1);
    EXPECT_EQ(last.report["boots"], 2);
    EXPECT_EQ(last.report["fault"]["operations"], total);
    EXPECT_EQ(last.report["fault"]["program"], "A:\\VDXSETUP.EXE");
    EXPECT_FALSE(last.report["fault"].contains("error")) << "a power cut has no DOS error";
    EXPECT_EQ(last.report["runs"].back()["end"], "power-cut");

    const PcRun never = run_pc(dir, new_pc(dir, "pc3"), clean_installation_keys,
                               {"--fault", "disk-full@" + std::to_string(total + 1)});
    EXPECT_EQ(never.result.status, 0);
    EXPECT_EQ(never.report["fault"]["struck"], false);
    EXPECT_FALSE(never.report["fault"].contains("call"));
    EXPECT_TRUE(has(never.result.err, "never struck: the run made " + std::to_string(total)))
        << never.result.err;
}

TEST(FaultScenario, ABadFaultIsRefusedBeforeAnythingRuns) {
    TempDir dir;
    const fs::path pc = new_pc(dir, "pc");
    const auto before = tree_listing(pc);
    for (const char* bad : {"power-cut", "melt@3", "io-error@0", "io-error@x", "io-error@-1",
                            "io-error@3x", "@3", "Power-Cut@3", "disk-full@99999999999999999999"}) {
        SCOPED_TRACE(bad);
        const Result result = kineta_pc({"run", pc.string(), "--fault", bad}, dir.path());
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(has(result.err, std::string("--fault ") + bad + ": not a fault")) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    EXPECT_EQ(tree_listing(pc), before);
}

} // namespace
} // namespace scenario
