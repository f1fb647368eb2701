#include "tools/kineta-pc/report.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>

namespace launcher {
namespace {

// A screen with `text` at the top left, in attribute `attribute`.
KeptScreen screen(std::uint64_t ms, ScreenWhy why, std::string_view text, std::uint8_t attribute) {
    KeptScreen kept{ms, why, {}};
    for (std::size_t i = 0; i < text.size(); ++i)
        kept.page.cells[i] = {static_cast<std::uint8_t>(text[i]), attribute};
    return kept;
}

RunRecord run(std::vector<KeptScreen> screens) {
    RunRecord record;
    record.outcome.program = "C:\\SETUP.EXE";
    record.screen = {"a row"};
    record.attrs = {"07"};
    record.screens = std::move(screens);
    return record;
}

// The report file made with the screens written one at a time is the whole tree's dump(2),
// byte for byte, whatever the runs kept; a text in the report that looks like the place of
// the screens is not taken for it.
TEST(ReportFile, ScreensWrittenApartGiveTheWholeTreesText) {
    FileChange tricky{"C:\\NOTE.TXT", "created", std::nullopt,
                      "\n      \"screens\": []\n      \"screens\": [],\n"};
    const std::vector<std::vector<RunRecord>> cases = {
        {},
        {run({})},
        {run({screen(5, ScreenWhy::Notice, "Copying", 0x1F)})},
        {run({screen(5, ScreenWhy::Notice, "one", 0x1F), screen(9, ScreenWhy::Key, "two", 0x70)}),
         run({}), run({screen(12, ScreenWhy::End, "\"quoted\" \\ end", 0x07)})},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        RunSummary summary;
        summary.machine = "test";
        summary.runs = cases[i];
        summary.files = {tricky};
        for (RunRecord& record : summary.runs)
            record.files = {tricky};
        nlohmann::ordered_json whole = report_json(summary, nullptr);
        whole["summary"] = {{"outcome", "installed"}};

        RunSummary apart = summary;
        for (RunRecord& record : apart.runs)
            record.screens.clear();
        nlohmann::ordered_json tree = report_json(apart, nullptr);
        tree["summary"] = {{"outcome", "installed"}};
        std::ostringstream out;
        write_report(out, tree, summary);
        EXPECT_EQ(out.str(), whole.dump(2) + "\n");
    }
}

} // namespace
} // namespace launcher
