// A key script that runs out while setup waits for a key: the run stops there with status 3,
// and the screen and the report show the moment it stopped.
#include "tests/scenario.h"

#include <gtest/gtest.h>

namespace scenario {
namespace {

// Characters of a UTF-8 text.
std::size_t characters(const std::string& text) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx). The border "║" is E2 95
    // 91: only E2 is counted, so its three bytes make one character and a row with borders still
    // measures 80.
    std::size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

TEST(Keys, AScriptThatRunsOutWhileSetupWaitsEndsWithStatusThree) {
    TempDir dir;
    const auto pc = new_pc(dir, "pc");
    const std::vector<std::vector<std::string>> keyboards = {
        {"--keys", ""},
        {"--keys", "Down"},
        {"--keys-file", fixture("keys/two-downs.keys").string()},
    };
    for (std::size_t i = 0; i < keyboards.size(); ++i) {
        SCOPED_TRACE(i);
        const auto screen_file = dir / "screen.txt", report_file = dir / "report.json";
        // All rounds share one folder. Without the removal, a round that wrote nothing would be
        // judged by the files of the round before. In the first round there is nothing to remove,
        // which is not an error.
        std::filesystem::remove(screen_file);
        std::filesystem::remove(report_file);
        std::vector<std::string> args = {
            "run", pc.string(), "--screen", screen_file.string(), "--report", report_file.string()};
        args.insert(args.end(), keyboards[i].begin(), keyboards[i].end());
        args.insert(args.end(), {"--", "/donotdetect"});
        const Result result = kineta_pc(args, dir.path());
        EXPECT_EQ(result.status, 3) << result.err;

        const std::string screen = read_file(screen_file);
        std::vector<std::string> rows;
        // Only text ended by a newline becomes a row, so 25 rows also means that the last one is
        // terminated.
        for (std::size_t at = 0, end; (end = screen.find('\n', at)) != std::string::npos;
             at = end + 1)
            rows.push_back(screen.substr(at, end - at));
        ASSERT_EQ(rows.size(), 25u);
        for (const auto& row : rows)
            EXPECT_EQ(characters(row), 80u) << row;
        // A screen of blanks alone would pass the size checks above.
        EXPECT_NE(screen.find_first_not_of(" \n"), std::string::npos) << "setup drew its screen";

        const auto report = read_json(report_file);
        ASSERT_TRUE(report.is_object());
        ASSERT_FALSE(report["runs"].empty());
        // The run that stopped is the last one, however many came before it.
        const auto& last = report["runs"].back();
        EXPECT_EQ(last["end"], "no-keys");
        // The program was still waiting and never ended, so it has no exit status to report.
        EXPECT_FALSE(last.contains("status"));
        ASSERT_EQ(last["screen"].size(), 25u);
        EXPECT_EQ(last["screen"], nlohmann::json(rows)) << "the report holds the same screen";
        ASSERT_EQ(last["attrs"].size(), 25u);
        for (const auto& row : last["attrs"]) {
            const std::string digits = row;
            // Two hexadecimal digits for each of the 80 columns, one attribute byte per character
            // cell.
            EXPECT_EQ(digits.size(), 160u);
            EXPECT_EQ(digits.find_first_not_of("0123456789ABCDEF"), std::string::npos) << digits;
        }
        EXPECT_GT(report["virtual_ms"].get<long long>(), 0) << "waiting for keys takes time";
    }
}

TEST(Keys, WithoutAScriptOrATerminalTheKeyboardHasNoKeys) {
    TempDir dir;
    const auto pc = new_pc(dir, "pc");
    // Neither --keys nor --keys-file is given. The run must end as it does with an empty script
    // instead of waiting for input.
    const Result result =
        kineta_pc({"run", pc.string(), "--report", (dir / "report.json").string()}, dir.path());
    EXPECT_EQ(result.status, 3) << result.err;
    const auto report = read_json(dir / "report.json");
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report["runs"].back()["end"], "no-keys");
}

} // namespace
} // namespace scenario
