// SELECTCOLORBAR and CBSELECTDLGPROC driven by keys, CenterDialog's arithmetic, and the dialog
// as its template makes it.
#include "platform/win16/test_desktop.h"
#include "setupaux/fixture.h"

namespace {

using setupaux_testing::NumberTable;
using setupaux_testing::Setupaux;

// Exercises the colour-bar dialog through the loaded DLL, mostly by feeding it scripted keys and
// reading back the number table. The shared helper makes one complete call and checks what must
// hold for every answer, while the tests compare the answer, the unused keys and the journal.
// Other tests look at the dialog while it is up, or call its procedure directly on an ordinary
// window to check positions and return values.
class ColorBarTest : public Setupaux {
  protected:
    std::int32_t choose(std::string_view script_keys) {
        load();
        keys(script_keys);
        // Id 4000 appears twice, around an unrelated id, to show that both matching entries are
        // written and the one between is left alone. The starting 0x5A5A is neither 0 nor 1, so a
        // missed write cannot pass for an answer.
        NumberTable numbers({{4000, 0x5A5A}, {1, 77}, {4000, 0x5A5A}});
        EXPECT_EQ(script("SELECTCOLORBAR")(caller_window(), nullptr, numbers.data()), 0);
        EXPECT_EQ(numbers.value(1), 77);
        EXPECT_EQ(numbers.value(0), numbers.value(2));
        EXPECT_EQ(windows().proc_instances, 0) << "the procedure instance is freed";
        return numbers.value(0);
    }
};

TEST_F(ColorBarTest, KeysAndResults) {
    struct Case {
        const char* keys;
        std::int32_t result;
        std::size_t left; // keys the dialog did not take
    } cases[] = {
        {"Enter", 0, 0},                     // 0: SMPTE is selected at first
        {"Click:102 Click:107", 1, 0},       // 1
        {"Click:102 Enter", 1, 0},           // 2: Enter is the default button
        {"Click:102 Alt+F4", 1, 0},          // 3: close ends it like Ok
        {"Esc Esc Enter", 0, 0},             // 4: Escape leaves it open
        {"Click:102 Click:106 Enter", 0, 0}, // 5
        {"Click:102 Down Enter", 0, 0},      // 6: the arrow moves to the next radio button
        {"Click:999 Enter y", 0, 1},         // 7: no such control
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        // Each case drops the previous Windows session and clears the journal, so the single
        // dialog event expected below belongs to this case.
        windows_binding_.reset();
        windows_.reset();
        journal().clear();
        EXPECT_EQ(choose(c.keys), c.result);
        EXPECT_EQ(keys_left(), c.left);
        const auto dialogs = events<win16::DialogEvent>();
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].name, "CBSELECT");
        EXPECT_EQ(dialogs[0].result, c.result);
    }
}

TEST_F(ColorBarTest, KeysRunningOutEndTheRun) {
    load();
    keys("Esc");
    NumberTable numbers({{4000, 5}});
    // Escape leaves the dialog open, so its next wait finds no key and throws. SetNumber comes
    // after DialogBoxParam and is not reached, which is why the entry still holds 5.
    EXPECT_THROW(script("SELECTCOLORBAR")(0, nullptr, numbers.data()), dos::KeysExhausted);
    const auto dialogs = events<win16::DialogEvent>();
    ASSERT_EQ(dialogs.size(), 1u) << "the dialog that was up is in the journal";
    EXPECT_FALSE(dialogs[0].answered);
    EXPECT_EQ(numbers.value(0), 5);
}

TEST_F(ColorBarTest, NoResultEntryStillRunsTheDialog) {
    load();
    keys("Enter");
    NumberTable numbers({{1, 3}});
    script("SELECTCOLORBAR")(0, nullptr, numbers.data());
    EXPECT_EQ(numbers.value(0), 3);
    EXPECT_EQ(events<win16::DialogEvent>().size(), 1u);
    EXPECT_EQ(keys_left(), 0u);
}

TEST_F(ColorBarTest, DialogThatCannotBeMade) {
    load();
    // Without a template DialogBoxParam returns -1, and the cast to WORD makes the stored 32-bit
    // value 65535. No keys are needed because no dialog waits for them.
    windows().module(module_)->resources->dialogs.clear();
    NumberTable numbers({{4000, 3}});
    script("SELECTCOLORBAR")(0, nullptr, numbers.data());
    EXPECT_EQ(numbers.value(0), 65535);
}

// The dialog as the terminal shows it: the markers point at the focused control (what Space
// acts on) and at the button Enter presses, after each key, and Enter then gives what they said.
class ColorBarScreenTest : public ColorBarTest {
  protected:
    ColorBarScreenTest() : vga_(machine_.add<pc::Vga>(machine_)) {}
    pc::Vga& vga_;
};

TEST_F(ColorBarScreenTest, TheMarkersFollowTheFocus) {
    const std::string full = "(*) full screen color bars";
    const std::string smpte = "(*) SMPTE color bars";
    using Seen = std::vector<std::vector<std::string>>;
    struct Case {
        const char* keys; // the last one is Enter
        Seen seen;        // what the markers point at before each key
        std::int32_t result;
    } cases[] = {
        {"Enter", {{"Ok"}}, 0},                                                               // 0
        {"Tab Down Enter", {{"Ok"}, {"Ok"}, {"Ok"}}, 0},                                      // 1
        {"Click:102 Enter", {{"Ok"}, {full, "Ok"}}, 1},                                       // 2
        {"Click:102 Down Enter", {{"Ok"}, {full, "Ok"}, {smpte, "Ok"}}, 0},                   // 3
        {"Click:106 Up Enter", {{"Ok"}, {smpte, "Ok"}, {full, "Ok"}}, 1},                     // 4
        {"Click:102 Tab Enter", {{"Ok"}, {full, "Ok"}, {"Ok"}}, 1},                           // 5
        {"Click:102 Space Esc Enter", {{"Ok"}, {full, "Ok"}, {full, "Ok"}, {full, "Ok"}}, 1}, // 6
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        windows_binding_.reset();
        windows_.reset();
        load();
        const auto script_keys = dos::parse_key_script(c.keys);
        ASSERT_TRUE(script_keys.ok());
        auto watch = std::make_shared<win16::testing::MarkerWatch>(vga_, script_keys.keys);
        dos().set_keyboard(watch);
        NumberTable numbers({{4000, 9}});
        script("SELECTCOLORBAR")(caller_window(), nullptr, numbers.data());
        EXPECT_EQ(numbers.value(0), c.result);
        EXPECT_EQ(watch->seen, c.seen);
        // The keys line says what the keys do where the focus stands: Ok is the only tab stop
        // and a group of its own, so from there nothing moves; from a radio button Tab goes to
        // Ok, the arrows to the other one, and Space checks it.
        ASSERT_EQ(watch->hints.size(), watch->seen.size());
        for (std::size_t k = 0; k < watch->hints.size(); ++k) {
            SCOPED_TRACE(k);
            const std::string& hint = watch->hints[k];
            const bool on_radio = watch->seen[k].size() == 2;
            EXPECT_EQ(hint.find("Space=check") != std::string::npos, on_radio) << hint;
            EXPECT_EQ(hint.find("Tab/arrows=move") != std::string::npos, on_radio) << hint;
            EXPECT_NE(hint.find("Enter=press"), std::string::npos) << hint;
            EXPECT_EQ(hint.find("Esc="), std::string::npos) << "the dialog has no cancel";
        }
    }
}

// The dialog as it is up: centred, 106 checked, the focus on Ok.
struct Seen {
    // Filled while the dialog waits for a key, because its window is gone by the time
    // SELECTCOLORBAR returns.
    RECT rect;
    UINT full, smpte;
    HWND focus, ok;
} seen;

TEST_F(ColorBarTest, OpensCentredWithSmpteSelected) {
    load();
    // Look at the dialog when it first waits for a key: the keyboard is asked then.
    struct Peek : dos::KeyboardSource {
        win16::System* s;
        std::optional<dos::Key> next() override {
            // The dialog being run is the last on the modal stack. WM_INITDIALOG has been handled
            // by now, so the position and the checked button are final.
            const HWND d = s->modal_stack().back();
            win16::GetWindowRect(d, &seen.rect);
            seen.full = win16::IsDlgButtonChecked(d, 102);
            seen.smpte = win16::IsDlgButtonChecked(d, 106);
            seen.focus = win16::GetFocus();
            seen.ok = win16::GetDlgItem(d, 107);
            return dos::named_key("Enter");
        }
    };
    auto peek = std::make_shared<Peek>();
    peek->s = &windows();
    dos().set_keyboard(peek);
    NumberTable numbers({{4000, 9}});
    script("SELECTCOLORBAR")(caller_window(), nullptr, numbers.data());
    EXPECT_EQ(numbers.value(0), 0);
    EXPECT_EQ(seen.full, 0u);
    EXPECT_EQ(seen.smpte, 1u);
    EXPECT_EQ(seen.focus, seen.ok);
    const int w = seen.rect.right - seen.rect.left, h = seen.rect.bottom - seen.rect.top;
    // A horizontal dialog unit is a quarter of the character width, so 174 units at 6 pixels make
    // 261 and the whole window is 269 wide. The left edge is then 371 / 2 = 185, plus 4 is 189,
    // rounded down to 184.
    EXPECT_EQ(w, 174 * 6 / 4 + 8);
    EXPECT_EQ(seen.rect.left, ((640 - w) / 2 + 4) & ~7);
    EXPECT_EQ(seen.rect.top, (480 - h) / 2);
}

TEST_F(ColorBarTest, CenterDialogArithmetic) {
    struct Case {
        int screen, width, x;
    } cases[] = {
        {640, 262, 192}, // 0
        {800, 261, 272}, // 1
        {640, 640, 0},   // 2
        {640, 700, 0},   // 3: (640 - 700) / 2 + 4 = -26, low bits cleared: -32
    };
    install_dll("SETUPAUX", "A");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        settings().screen_width = c.screen;
        // The screen size is set before start() so that the new session's system metrics have it.
        settings().screen_height = 480;
        windows_binding_.reset();
        windows_.reset();
        start();
        module_ = win16::LoadLibrary("A:\\SETUPAUX.DLL");
        const HWND w = caller_window();
        win16::MoveWindow(w, 7, 9, c.width, 200, TRUE);
        auto proc = reinterpret_cast<DLGPROC>(win16::GetProcAddress(module_, "CBSELECTDLGPROC"));
        ASSERT_NE(proc, nullptr);
        EXPECT_EQ(proc(w, WM_INITDIALOG, 0, 0), 1);
        RECT r{};
        win16::GetWindowRect(w, &r);
        EXPECT_EQ(r.left, c.width == 700 ? -32 : c.x);
        EXPECT_EQ(r.top, (480 - 200) / 2);
        EXPECT_EQ(r.right - r.left, c.width);
    }
}

TEST_F(ColorBarTest, OtherMessagesAreNotHandled) {
    load();
    auto proc = reinterpret_cast<DLGPROC>(win16::GetProcAddress(module_, "CBSELECTDLGPROC"));
    const HWND w = caller_window();
    EXPECT_EQ(proc(w, WM_PAINT, 0, 0), 0);
    // Command 2 is what Escape sends. Returning 1 without EndDialog is what keeps the dialog open
    // in the Escape case above.
    EXPECT_EQ(proc(w, WM_COMMAND, 2, 0), 1) << "the cancel command is taken and ignored";
    EXPECT_EQ(proc(0, WM_INITDIALOG, 0, 0), 1) << "a null window is not moved";
}

} // namespace
