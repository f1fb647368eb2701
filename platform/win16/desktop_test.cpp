// The text-mode desktop: what the screen shows while a message box waits for its key.
#include "platform/conio/screen_dump.h"
#include "platform/devices/vga.h"
#include "platform/win16/test_windows.h"

#include <gtest/gtest.h>

namespace win16 {
namespace {

// Captures the text screen at the moment a message box asks for its key and checks the layout that
// was drawn. The helper puts its own keyboard source in place of the usual one, opens the box, and
// lets the source copy the screen before it answers with the key that ends the box. The tests then
// look for words by row, so they depend on the order of rows and not on exact columns.
class DesktopTest : public testing::TestWindows {
  protected:
    DesktopTest() : vga_(machine_.add<pc::Vga>(machine_)) {}

    // Answers the box with `key` and keeps the screen as it was when the key was read.
    std::vector<std::string> screen_while_waiting(const char* text, UINT style, const char* key) {
        struct Snapshot : dos::KeyboardSource {
            pc::Vga* vga;
            const char* key;
            std::vector<std::string> screen;
            std::optional<dos::Key> next() override {
                // Only the first read takes the picture; a later read finds it filled and leaves
                // it alone.
                if (screen.empty()) screen = conio::screen_text(*vga);
                return dos::named_key(key);
            }
        };
        auto snapshot = std::make_shared<Snapshot>();
        snapshot->vga = &vga_;
        snapshot->key = key;
        dos().set_keyboard(snapshot);
        MessageBox(0, text, "Setup", style);
        return snapshot->screen;
    }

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
    const auto screen = screen_while_waiting(text.c_str(), MB_YESNO, "Enter");
    ASSERT_EQ(screen.size(), 25u);
    const int caption = row_holding(screen, "Setup");
    const int first = row_holding(screen, "The installation of KINETA");
    const int buttons = row_holding(screen, "Yes");
    ASSERT_GE(caption, 0);
    ASSERT_GT(first, caption);
    // At 60 characters a line the text breaks after "complete." and after "goes on", so it fills
    // rows first to first + 2; a blank row follows and the buttons land on first + 4.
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
    // Codes 0x10 and 0x11 around the label come back from the screen as these two arrow
    // characters.
    EXPECT_NE(screen[static_cast<std::size_t>(row)].find("\u25BAOK\u25C4"), std::string::npos)
        << screen[static_cast<std::size_t>(row)];
}

} // namespace
} // namespace win16
