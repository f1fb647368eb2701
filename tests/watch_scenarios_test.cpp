// Watching a whole installation: every screen kept in the report, in order, with the boots,
// the notices and the screens that waited for a key; the pictures, the recording and the keys
// written beside it.
#include "tests/scenario.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace scenario {
namespace {

const std::string whole_installation = "Up Enter Enter n Enter n Enter";

// The index of the first screen at or after `from` whose text holds `what`, or -1.
int find_screen(const nlohmann::json& screens, const std::string& what, int from = 0) {
    for (int i = from; i < static_cast<int>(screens.size()); ++i)
        for (const auto& row : screens[static_cast<std::size_t>(i)]["screen"])
            if (has(row.get<std::string>(), what)) return i;
    return -1;
}

TEST(WatchScenario, TheScreenHistoryOfAWholeInstallationHoldsBothBootsInOrder) {
    TempDir dir;
    const auto pc = new_pc(dir, "pc");
    const PcRun run = run_pc(dir, pc, whole_installation);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    const auto& runs = run.report["runs"];
    ASSERT_EQ(runs.size(), 3u);

    long long last_ms = -1;
    for (const auto& program : runs) {
        SCOPED_TRACE(program["program"].get<std::string>());
        const auto& screens = program["screens"];
        ASSERT_FALSE(screens.empty());
        for (std::size_t i = 0; i < screens.size(); ++i) {
            const auto& kept = screens[i];
            EXPECT_GE(kept["ms"].get<long long>(), last_ms) << "in the order they were shown";
            last_ms = kept["ms"];
            EXPECT_TRUE(kept["why"] == "key" || kept["why"] == "notice" || kept["why"] == "end");
            ASSERT_EQ(kept["screen"].size(), 25u);
            ASSERT_EQ(kept["attrs"].size(), 25u);
            EXPECT_EQ(kept["attrs"][0].get<std::string>().size(), 160u);
            if (i > 0) {
                EXPECT_FALSE(kept["screen"] == screens[i - 1]["screen"] &&
                             kept["attrs"] == screens[i - 1]["attrs"])
                    << "consecutive identical screens are kept once";
            }
        }
        EXPECT_EQ(screens.back()["screen"], program["screen"]) << "the last one is the end";
        EXPECT_LE(last_ms, run.report["virtual_ms"].get<long long>());
    }

    // First boot: DOS starts, setup asks, the restart notice waits for its key.
    const auto& first = runs[0]["screens"];
    const int boot1 = find_screen(first, "Starting MS-DOS");
    const int restart = find_screen(first, "press any key to reboot", boot1);
    ASSERT_GE(boot1, 0);
    ASSERT_GT(restart, boot1);
    EXPECT_EQ(first[static_cast<std::size_t>(boot1)]["why"], "notice");
    EXPECT_EQ(first[static_cast<std::size_t>(restart)]["why"], "key");
    // Second boot: the driver CONFIG.SYS now loads, then the searches stand on the screen.
    const auto& second = runs[1]["screens"];
    const int boot2 = find_screen(second, "Device VIZZDRVX installed");
    const int cards = find_screen(second, "Searching for your Vendax KINETA cards", boot2);
    const int ports = find_screen(second, "Searching for your KN-RS-422/232", cards);
    ASSERT_GE(boot2, 0);
    ASSERT_GT(cards, boot2);
    ASSERT_GT(ports, cards);
    EXPECT_EQ(second[static_cast<std::size_t>(ports)]["why"], "notice");
    EXPECT_EQ(find_screen(first, "Device VIZZDRVX installed"), -1)
        << "the first boot had no driver yet";
    // Windows: its dialogs waited for keys.
    EXPECT_GE(find_screen(runs[2]["screens"], "installation of KINETA Homespun Composer is"), 0);
}

} // namespace
} // namespace scenario
