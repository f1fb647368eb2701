// Message boxes and modal dialogs answered by the keyboard stream.
#include "platform/win16/test_windows.h"

#include <gtest/gtest.h>

namespace win16 {
namespace {

// Drives message boxes and template dialogs with scripted keys and checks the result, the recorded
// events and what is left behind. The message box tests use the shared Windows fixture directly,
// while the dialog tests add a module with a small resource script and a dialog procedure that
// logs what it receives. Keys must be queued before the box opens, because the call returns only
// when a key has ended it. The last test checks the resource script parser alone, without starting
// Windows.
class MessageBoxTest : public testing::TestWindows {};

TEST_F(MessageBoxTest, KeysAndResults) {
    struct Case {
        UINT style;
        const char* keys;
        int result;
        // Keys still unread when the box closes; 0 shows that the whole script was needed, as in
        // "Esc Enter", where Escape must leave the Yes/No box open for Enter.
        std::size_t left;
    } cases[] = {
        {MB_OK, "Enter", IDOK, 0},                      // 0
        {MB_OK, "Esc", IDOK, 0},                        // 1: Escape in an OK box is OK
        {MB_OKCANCEL, "Esc", IDCANCEL, 0},              // 2
        {MB_YESNO, "y", IDYES, 0},                      // 3: underlined letters
        {MB_YESNO, "N", IDNO, 0},                       // 4
        {MB_YESNO, "Esc Enter", IDYES, 0},              // 5: no Cancel: Escape does nothing
        {MB_YESNO | MB_DEFBUTTON2, "Enter", IDNO, 0},   // 6
        {MB_YESNOCANCEL, "Alt+F4", IDCANCEL, 0},        // 7
        {MB_RETRYCANCEL, "Click:4", IDRETRY, 0},        // 8
        {MB_ABORTRETRYIGNORE, "Tab Enter", IDRETRY, 0}, // 9: Tab moves the focus
        {MB_OK, "Click:2 x Enter", IDOK, 0},            // 10: no such button, no such letter
    };
    start();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Each case expects exactly one message box event, so those of earlier cases have to go
        // first.
        journal().clear();
        keys(cases[i].keys);
        EXPECT_EQ(MessageBox(0, "Text", "Caption", cases[i].style), cases[i].result);
        EXPECT_EQ(keys_left(), cases[i].left);
        const auto boxes = events<MessageBoxEvent>();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].result, cases[i].result);
        EXPECT_EQ(boxes[0].caption, "Caption");
        EXPECT_TRUE(windows().modal_stack().empty());
    }
}

TEST_F(MessageBoxTest, OwnerIsDisabledWhileUp) {
    start();
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "Owner";
    RegisterClass(&wc);
    const HWND owner = CreateWindow("Owner", "", WS_VISIBLE, 0, 0, 100, 100, 0, 0, 0, nullptr);
    struct Peek : dos::KeyboardSource {
        HWND owner;
        bool enabled_while_up = true;
        std::optional<dos::Key> next() override {
            // The box is up whenever its loop asks for a key, so this is the moment to look at the
            // owner.
            enabled_while_up = IsWindowEnabled(owner);
            return dos::named_key("Enter");
        }
    };
    auto peek = std::make_shared<Peek>();
    peek->owner = owner;
    dos().set_keyboard(peek);
    MessageBox(owner, "Text", nullptr, MB_OK);
    EXPECT_FALSE(peek->enabled_while_up);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(events<MessageBoxEvent>().at(0).caption, "Error") << "a NULL caption";
}

// A module of the test's own with a resource script, as a DLL's would be.
class DialogTest : public testing::TestWindows {
  protected:
    void SetUp() override {
        start();
        auto m = std::make_unique<Module>();
        m->handle = windows().new_module_handle();
        m->name = "TESTRES";
        m->resources = parse_resource_script(R"(
#define IDC_A 10
ASK DIALOG 10, 10, 100, 80
STYLE WS_POPUP | WS_CAPTION | DS_MODALFRAME
CAPTION "Ask"
BEGIN
    AUTORADIOBUTTON "&First", IDC_A, 5, 5, 60, 10, WS_GROUP | WS_TABSTOP
    AUTORADIOBUTTON "&Second", 11, 5, 20, 60, 10
    AUTOCHECKBOX "&Check", 12, 5, 35, 60, 10
    DEFPUSHBUTTON "OK", 1, 5, 60, 40, 14, WS_GROUP
    PUSHBUTTON "Cancel", 2, 50, 60, 40, 14
END
)");
        // The handle is copied out before the module is moved into the table, since m is empty
        // afterwards. DialogBoxParam finds the module by this handle.
        module_ = m->handle;
        windows().modules[module_] = std::move(m);
        log.clear();
    }
    static BOOL proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_INITDIALOG) {
            log.push_back("init " + std::to_string(lparam));
            // Starts with the second radio button checked, so a plain Enter reports the first one
            // as unchecked.
            CheckRadioButton(dialog, 10, 11, 11);
            return 1;
        }
        if (message == WM_COMMAND) {
            log.push_back("command " + std::to_string(wparam));
            if (wparam == IDOK || wparam == IDCANCEL)
                EndDialog(dialog, wparam == IDOK
                                      ? 100 +
                                            static_cast<int>(IsDlgButtonChecked(dialog, 10)) * 10 +
                                            static_cast<int>(IsDlgButtonChecked(dialog, 12))
                                      : -2);
            return 1;
        }
        return 0;
    }
    // Static because the dialog procedure is a plain function and has no fixture object to reach;
    // being shared, it is cleared in SetUp and after each case.
    static inline std::vector<std::string> log;
    HMODULE module_ = 0;
};

TEST_F(DialogTest, KeysAndResults) {
    struct Case {
        const char* keys;
        int result;
    } cases[] = {
        {"Enter", 100},                   // 0: the default button
        {"Click:10 Enter", 110},          // 1
        {"f Click:12 Enter", 111},        // 2: a letter clicks its button
        {"Click:12 Click:12 Enter", 100}, // 3: the check box toggles
        {"Esc", -2},                      // 4: Escape is the cancel command
        {"Alt+F4", -2},                   // 5: close becomes the cancel command
        {"Click:10 Down Enter", 100},     // 6: the arrow moves to the second radio button
        {"Click:2", -2},                  // 7
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        keys(cases[i].keys);
        // The lower-case name must find the template ASK, and 42 must arrive as the lparam of
        // WM_INITDIALOG, which has to be the first message logged.
        EXPECT_EQ(DialogBoxParam(module_, "ask", 0, proc, 42), cases[i].result);
        EXPECT_EQ(keys_left(), 0u);
        EXPECT_EQ(log.front(), "init 42");
        log.clear();
    }
    // An unknown template name and an unknown module handle both fail with -1, without waiting for
    // a key.
    EXPECT_EQ(DialogBoxParam(module_, "NONE", 0, proc, 0), -1);
    EXPECT_EQ(DialogBoxParam(0x7777, "ASK", 0, proc, 0), -1);
}

TEST(ResourceScript, Errors) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"X DIALOG 1, 2, 3\nBEGIN\nEND\n", "line 2: ',' expected"},
        {"X DIALOG 1, 2, 3, 4\nBEGIN\nWIDGET \"a\", 1, 2, 3, 4, 5\nEND\n",
         "line 3: unknown control statement 'WIDGET'"},
        {"X DIALOG 1, 2, 3, 4\nSTYLE WS_NOTHING\nBEGIN\nEND\n",
         "line 2: unknown name 'WS_NOTHING'"},
        {"X DIALOG 1, 2, 3, 4\nCAPTION \"open\nBEGIN\nEND\n", "line 2: unterminated text"},
        {"X FONTFILE \"a\"\n", "line 1: unknown resource type 'FONTFILE'"},
        {"X DIALOG 1, 2, 3, 4\nBEGIN\n", "line 3: END expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parse_resource_script(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const ResourceScriptError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
    const auto ok =
        parse_resource_script("/* c */ 18880 BITMAP DISCARDABLE \"logo.bmp\"\nNAME ICON x.ico\n");
    // A numeric name is stored as '#' and its decimal digits. resource_key gives the same form for
    // an integer resource and drops leading zeros, so the different spellings meet at one key.
    EXPECT_EQ(ok.bitmaps.at("#18880"), "logo.bmp");
    EXPECT_EQ(ok.icons.at("NAME"), "x.ico");
    EXPECT_EQ(resource_key(MAKEINTRESOURCE(18880)), "#18880");
    EXPECT_EQ(resource_key("#018880"), "#18880");
}

} // namespace
} // namespace win16
