// The text-mode desktop: what the screen shows while a message box waits for its key.
#include "platform/conio/screen_dump.h"
#include "platform/devices/vga.h"
#include "platform/win16/test_desktop.h"
#include "platform/win16/test_windows.h"

#include <gtest/gtest.h>

#include <map>

namespace win16 {
namespace {

// Fixture that puts a VGA card into the machine the base class provides, so a test can read back
// as text what draw_desktop drew while a message box was waiting. The tests call start() first and
// then run a box with a keyboard source of their own.
class DesktopTest : public testing::TestWindows {
  protected:
    DesktopTest() : vga_(machine_.add<pc::Vga>(machine_)) {}

    // Answers the box with `key` and keeps the screen as it was when the key was read.
    std::vector<std::string> screen_while_waiting(const char* text, UINT style, const char* key) {
        // MessageBox returns only when the box has ended, so the screen has to be taken from
        // inside the keyboard source. The modal loop draws the desktop just before it waits for
        // input, so the box is already there at the first call.
        struct Snapshot : dos::KeyboardSource {
            pc::Vga* vga;
            const char* key;
            std::vector<std::string> screen;
            std::optional<dos::Key> next() override {
                // Only the first call takes the picture. The same key is given on each call, so it
                // must be one that closes the box, or MessageBox would go on waiting.
                if (screen.empty()) screen = conio::screen_text(*vga);
                return dos::named_key(key);
            }
        };
        auto snapshot = std::make_shared<Snapshot>();
        snapshot->vga = &vga_;
        snapshot->key = key;
        // The local pointer keeps the snapshot alive, so its screen can still be read after the
        // box has closed.
        dos().set_keyboard(snapshot);
        MessageBox(0, text, "Setup", style);
        return snapshot->screen;
    }

    // Gives the topmost row, counted from 0, that holds the text, or -1. A text broken over two
    // rows is not found, so the tests look for single words or for pieces short enough to stay on
    // one row.
    static int row_holding(const std::vector<std::string>& screen, const std::string& what) {
        for (std::size_t row = 0; row < screen.size(); ++row)
            if (screen[row].find(what) != std::string::npos) return static_cast<int>(row);
        return -1;
    }

    pc::Vga& vga_;
};

TEST_F(DesktopTest, LongTextWrapsInsideTheBoxAndTheButtonsGetALineOfTheirOwn) {
    start();
    const std::string text = "The installation of KINETA Homespun Composer is complete. The "
                             "programs are in C:\\KINETA, and this sentence goes on long enough "
                             "to need a third line in the box.";
    // At 60 characters a line, the text breaks after "complete." (57 characters) and after "goes
    // on" (56), which leaves 44 for the third line.
    const auto screen = screen_while_waiting(text.c_str(), MB_YESNO, "Enter");
    ASSERT_EQ(screen.size(), 25u);
    const int caption = row_holding(screen, "Setup");
    const int first = row_holding(screen, "The installation of KINETA");
    const int buttons = row_holding(screen, "Yes");
    ASSERT_GE(caption, 0);
    ASSERT_GT(first, caption);
    // With three text rows from first to first + 2 and a blank row at first + 3, the buttons stand
    // at first + 4.
    EXPECT_GT(buttons, first + 2) << "three lines of text, then the buttons";
    EXPECT_EQ(buttons, row_holding(screen, "No")) << "the buttons share their line";
    // Every word of the text is on the screen, none cut off at the box's edge.
    for (const char* word : {"complete.", "C:\\KINETA,", "sentence", "third", "box."})
        EXPECT_GE(row_holding(screen, word), first) << word;
}

TEST_F(DesktopTest, TheDefaultButtonShowsItsArrows) {
    start();
    const auto screen = screen_while_waiting("Go on?", MB_OKCANCEL, "Enter");
    const int row = row_holding(screen, "OK");
    ASSERT_GE(row, 0);
    // The arrows are drawn as the codes 0x10 and 0x11, which the screen text gives as the Unicode
    // triangles.
    EXPECT_NE(screen[static_cast<std::size_t>(row)].find("\u25BAOK\u25C4"), std::string::npos)
        << screen[static_cast<std::size_t>(row)];
}

// The marker shows the button Enter presses at every moment: after each key of a table of key
// sequences, for every style of message box, and the result the final Enter gives.
TEST_F(DesktopTest, TheMarkerFollowsTheFocus) {
    using Seen = std::vector<std::vector<std::string>>;
    // One box with its whole key sequence. In case 5 the Yes/No box has no Cancel, so Esc changes
    // nothing and the marker is seen on Yes twice. In case 8 the third Tab wraps from Cancel back
    // to Yes.
    struct Case {
        UINT style;
        const char* keys; // the last one is Enter
        Seen seen;        // what the markers point at before each key
        int result;
    } cases[] = {
        {MB_OK, "Enter", {{"OK"}}, IDOK},                                                     // 0
        {MB_OK, "Tab Right Enter", {{"OK"}, {"OK"}, {"OK"}}, IDOK},                           // 1
        {MB_OKCANCEL, "Tab Enter", {{"OK"}, {"Cancel"}}, IDCANCEL},                           // 2
        {MB_OKCANCEL, "Right Left Enter", {{"OK"}, {"Cancel"}, {"OK"}}, IDOK},                // 3
        {MB_YESNO, "Tab Enter", {{"Yes"}, {"No"}}, IDNO},                                     // 4
        {MB_YESNO, "Esc Tab Tab Enter", {{"Yes"}, {"Yes"}, {"No"}, {"Yes"}}, IDYES},          // 5
        {MB_YESNO | MB_DEFBUTTON2, "Enter", {{"No"}}, IDNO},                                  // 6
        {MB_YESNO | MB_DEFBUTTON2, "Tab Enter", {{"No"}, {"Yes"}}, IDYES},                    // 7
        {MB_YESNOCANCEL, "Tab Tab Tab Enter", {{"Yes"}, {"No"}, {"Cancel"}, {"Yes"}}, IDYES}, // 8
        {MB_YESNOCANCEL, "Left Enter", {{"Yes"}, {"Cancel"}}, IDCANCEL},                      // 9
        {MB_RETRYCANCEL, "Down Enter", {{"Retry"}, {"Cancel"}}, IDCANCEL},                    // 10
        {MB_RETRYCANCEL, "Down Up Enter", {{"Retry"}, {"Cancel"}, {"Retry"}}, IDRETRY},       // 11
        {MB_ABORTRETRYIGNORE, "Tab Tab Enter", {{"Abort"}, {"Retry"}, {"Ignore"}}, IDIGNORE}, // 12
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3,
         "Right Enter",
         {{"Ignore"}, {"Abort"}},
         IDABORT}, // 13
    };
    // The labels stand here without their ampersands, because the desktop removes those before it
    // draws.
    const std::map<std::string, int> ids = {
        {"OK", IDOK},       {"Cancel", IDCANCEL}, {"Yes", IDYES},      {"No", IDNO},
        {"Abort", IDABORT}, {"Retry", IDRETRY},   {"Ignore", IDIGNORE}};
    start();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto script = dos::parse_key_script(cases[i].keys);
        ASSERT_TRUE(script.ok());
        // The watch feeds the parsed keys and collects the marked labels, one entry for each key,
        // the final Enter included.
        auto watch = std::make_shared<testing::MarkerWatch>(vga_, script.keys);
        dos().set_keyboard(watch);
        EXPECT_EQ(MessageBox(0, "Go on?", "Setup", cases[i].style), cases[i].result);
        EXPECT_EQ(watch->seen, cases[i].seen);
        // These two checks guard the calls of back() and front() below, and they also demand
        // exactly one marker on the last screen.
        ASSERT_FALSE(watch->seen.empty());
        ASSERT_EQ(watch->seen.back().size(), 1u);
        EXPECT_EQ(ids.at(watch->seen.back().front()), cases[i].result)
            << "Enter pressed what the screen did not show";
    }
}

// The hint depends on the buttons: a lone OK leaves the focus nowhere to go, so the move keys are
// missing, and Esc is named only where a button has the id IDCANCEL.
TEST_F(DesktopTest, TheBottomLineNamesTheKeysTheBoxTakes) {
    struct Case {
        UINT style;
        const char* hint;
    } cases[] = {
        {MB_OK, "Enter=press <\u25BA\u25C4>"},
        {MB_OKCANCEL, "Tab/arrows=move  Enter=press <\u25BA\u25C4>  Esc=cancel"},
        {MB_YESNO, "Tab/arrows=move  Enter=press <\u25BA\u25C4>"},
        {MB_YESNOCANCEL, "Tab/arrows=move  Enter=press <\u25BA\u25C4>  Esc=cancel"},
        {MB_RETRYCANCEL, "Tab/arrows=move  Enter=press <\u25BA\u25C4>  Esc=cancel"},
        {MB_ABORTRETRYIGNORE, "Tab/arrows=move  Enter=press <\u25BA\u25C4>"},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hint);
        const auto screen = screen_while_waiting("Go on?", c.style, "Enter");
        const int hint = row_holding(screen, "Enter=");
        // The hint line holds the same arrow and bracket, so this finds the buttons only because
        // the search runs from the top and they stand above it.
        const int buttons = row_holding(screen, "\u25C4>");
        ASSERT_GE(buttons, 0);
        ASSERT_GT(hint, buttons) << "the keys are the bottom line";
        // The desktop and the box are blank around it.
        std::string line = screen[static_cast<std::size_t>(hint)];
        // Box and desktop differ only in background colour, which the text does not show, so both
        // appear as blanks and trimming leaves the hint alone.
        line.erase(0, line.find_first_not_of(' '));
        line.erase(line.find_last_not_of(' ') + 1);
        EXPECT_EQ(line, c.hint);
    }
}

} // namespace
} // namespace win16
