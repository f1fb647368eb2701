// The screen of a Windows message box or dialog tells which control Enter presses: the screen
// kineta-pc writes after some keys and what the same keys and then Enter give agree. Runs
// WIN.COM with the Windows-side setup program on PC folders of the complete template.
#include "tests/scenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace scenario {
namespace {

namespace fs = std::filesystem;

// One marker on a screen and the text it points at, up to the closing marker or two blanks.
struct Marker {
    int row = 0;
    int column = 0; // in characters
    std::string label;
};

// The screen file's lines as code points (it is UTF-8).
std::vector<std::u32string> screen_rows(const std::string& text) {
    std::vector<std::u32string> rows(1);
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        char32_t code = length == 1   ? byte
                        : length == 2 ? byte & 0x1F
                        : length == 3 ? byte & 0x0F
                                      : byte & 0x07;
        for (int k = 1; k < length && i + k < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += length;
        if (code == U'\n')
            rows.emplace_back();
        else
            rows.back() += code;
    }
    return rows;
}

// The markers of the screen; the keys line (it shows the marker as a sign) is left out.
std::vector<Marker> markers(const std::string& screen) {
    const std::vector<std::u32string> rows = screen_rows(screen);
    std::vector<Marker> found;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const std::u32string& line = rows[row];
        if (line.find(U"Enter=") != std::u32string::npos) continue;
        for (std::size_t column = 0; column < line.size(); ++column) {
            if (line[column] != U'\u25BA') continue;
            std::string label;
            for (std::size_t c = column + 1; c < line.size() && line[c] != U'\u25C4'; ++c) {
                if (line[c] == U' ' && !label.empty() && label.back() == ' ') break;
                label += line[c] < 0x80 ? static_cast<char>(line[c]) : '?';
            }
            while (!label.empty() && label.back() == ' ')
                label.pop_back();
            found.push_back({static_cast<int>(row), static_cast<int>(column), label});
        }
    }
    return found;
}

struct FocusRun {
    Result result;
    std::string screen;
    nlohmann::json report;
};

FocusRun run_focus(const TempDir& dir, const std::string& name, const std::string& keys) {
    const fs::path pc = new_pc(dir, name);
    FocusRun run;
    run.result =
        kineta_pc({"run", pc.string(), "--quiet", "--start", "C:\\WINDOWS\\WIN.COM", "--keys", keys,
                   "--screen", (dir / (name + ".txt")).string(), "--report",
                   (dir / (name + ".json")).string(), "--", "A:\\VDXSETUP.EXE"},
                  dir.path());
    run.screen = read_file(dir / (name + ".txt"));
    run.report = read_json(dir / (name + ".json"));
    return run;
}

// The result of the first message box or dialog of `kind` that ended.
nlohmann::json first_result(const nlohmann::json& report, const std::string& kind) {
    for (const auto& event : report["windows"]["events"])
        if (event["kind"] == kind && !event["result"].is_null()) return event["result"];
    return nullptr;
}

// The switcher question (Yes/No, Yes the default): after the keys, one marker, on the button
// that the next Enter presses.
TEST(WindowsFocus, TheMessageBoxMarksTheButtonEnterPresses) {
    TempDir dir;
    struct Case {
        const char* keys;
        const char* marked;
        int result; // IDYES 6, IDNO 7
    } cases[] = {
        {"", "Yes", 6},           // 0
        {"Tab", "No", 7},         // 1: the bug this guards: the marker stayed on Yes
        {"Tab Tab", "Yes", 6},    // 2
        {"Right", "No", 7},       // 3
        {"Right Left", "Yes", 6}, // 4
        {"Tab Esc", "No", 7},     // 5: Esc in a box without a cancel does nothing
    };
    std::vector<int> rows, columns;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string(cases[i].keys));
        const std::string keys = cases[i].keys;
        const FocusRun before = run_focus(dir, "box" + std::to_string(i), keys);
        EXPECT_EQ(before.result.status, 3) << before.result.err;
        const std::vector<Marker> shown = markers(before.screen);
        ASSERT_EQ(shown.size(), 1u) << before.screen;
        EXPECT_EQ(shown[0].label, cases[i].marked) << before.screen;
        rows.push_back(shown[0].row);
        columns.push_back(shown[0].column);

        const FocusRun pressed = run_focus(dir, "boxe" + std::to_string(i), keys + " Enter");
        EXPECT_EQ(first_result(pressed.report, "message_box"), cases[i].result);
    }
    // Yes and No are side by side on one line: the marker moved between two cells.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), rows[0]), std::ssize(rows));
    EXPECT_EQ(columns[0], columns[2]);
    EXPECT_NE(columns[0], columns[1]);
    EXPECT_EQ(columns[1], columns[3]);
}

// The colour-bar dialog: the focused radio button has a marker of its own, the push button
// Enter presses the other; Enter then keeps the radio button that is checked.
TEST(WindowsFocus, TheColourBarDialogMarksTheFocusAndTheButton) {
    TempDir dir;
    const std::string full = "(*) full screen color bars";
    const std::string smpte = "(*) SMPTE color bars";
    struct Case {
        const char* keys; // after "n" for the switcher question
        std::vector<std::string> marked;
        const char* bars; // KINETAHC.INI's ColorBars= after Enter
    } cases[] = {
        {"", {"Ok"}, "smpte"},                       // 0
        {"Tab", {"Ok"}, "smpte"},                    // 1: Ok is the only place to go
        {"Click:102", {full, "Ok"}, "full"},         // 2
        {"Click:102 Down", {smpte, "Ok"}, "smpte"},  // 3
        {"Click:102 Down Up", {full, "Ok"}, "full"}, // 4
        {"Click:102 Tab", {"Ok"}, "full"},           // 5: the focus left the radio buttons
        {"Click:106 Space", {smpte, "Ok"}, "smpte"}, // 6
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string(cases[i].keys));
        const std::string keys = std::string("n ") + cases[i].keys;
        const FocusRun before = run_focus(dir, "bars" + std::to_string(i), keys);
        EXPECT_EQ(before.result.status, 3) << before.result.err;
        std::vector<std::string> labels;
        for (const Marker& m : markers(before.screen))
            labels.push_back(m.label);
        EXPECT_EQ(labels, cases[i].marked) << before.screen;

        const FocusRun pressed = run_focus(dir, "barse" + std::to_string(i), keys + " Enter");
        EXPECT_EQ(first_result(pressed.report, "dialog"),
                  cases[i].bars == std::string("full") ? 1 : 0)
            << "the dialog's result: 1 full screen bars, 0 SMPTE";
        const std::string ini =
            read_file(dir / ("barse" + std::to_string(i)) / "C" / "KINETA" / "KINETAHC.INI");
        EXPECT_TRUE(has(ini, std::string("ColorBars=") + cases[i].bars)) << ini;
    }
}

// The switcher driver's dialog (after "y"): a radio group with the focus, then OK and Cancel.
// OK keeps the checked input in SYSTEM.INI, Cancel keeps nothing.
TEST(WindowsFocus, TheSwitcherDialogMarksTheFocusAndTheButton) {
    TempDir dir;
    const std::string composite = "(*) Composite";
    const std::string svideo = "(*) S-Video";
    struct Case {
        const char* keys; // after "y"
        std::vector<std::string> marked;
        const char* input; // SYSTEM.INI's input= after Enter; nullptr: none
    } cases[] = {
        {"", {composite, "OK"}, "composite"},            // 0
        {"Down", {svideo, "OK"}, "svideo"},              // 1
        {"Down Up", {composite, "OK"}, "composite"},     // 2
        {"Tab", {"OK"}, "composite"},                    // 3
        {"Tab Tab", {"Cancel"}, nullptr},                // 4
        {"Tab Right", {"Cancel"}, nullptr},              // 5
        {"Tab Tab Tab", {composite, "OK"}, "composite"}, // 6: round to the radio group
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string(cases[i].keys));
        const std::string keys = std::string("y ") + cases[i].keys;
        const FocusRun before = run_focus(dir, "drv" + std::to_string(i), keys);
        EXPECT_EQ(before.result.status, 3) << before.result.err;
        std::vector<std::string> labels;
        for (const Marker& m : markers(before.screen))
            labels.push_back(m.label);
        EXPECT_EQ(labels, cases[i].marked) << before.screen;

        const std::string name = "drve" + std::to_string(i);
        run_focus(dir, name, keys + " Enter");
        const std::string ini = read_file(dir / name / "C" / "WINDOWS" / "SYSTEM.INI");
        if (cases[i].input) {
            EXPECT_TRUE(has(ini, std::string("input=") + cases[i].input)) << ini;
        } else {
            EXPECT_FALSE(has(ini, "input=")) << ini;
        }
    }
}

} // namespace
} // namespace scenario
