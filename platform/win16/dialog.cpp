// Modal dialogs from a module's resource script and message boxes. A dialog is a window of the
// dialog class whose procedure hands every message to the dialog procedure first and does the
// standard work when that one declines (close becomes the cancel command, the default push
// button's id). The keyboard stream answers them: Enter, Escape, Tab, Space, arrows, Alt+F4,
// the underlined letters and Click:N.
#include "platform/win16/dialog.h"

#include "platform/win16/desktop.h"
#include "platform/win16/win16.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace win16 {

namespace {

// The Windows functions take no System argument, so they and the helpers here reach it through
// this one.
System& sys() {
    return current_system();
}

// Stands in the high word of the answer to DM_GETDEFID, to tell an answer with a button id from a
// plain 0.
constexpr DWORD DC_HASDEFID = 0x534B;
constexpr char dialog_class[] = "#32770";

bool is_button(const Window& w) {
    return equal_nocase(w.class_name, "BUTTON");
}
// The low four bits of a button's style are a number, not flags, so they are compared as a whole
// after masking.
DWORD button_kind(const Window& w) {
    return w.style & 0x0F;
}
bool is_push_button(const Window& w) {
    return is_button(w) && (button_kind(w) == BS_PUSHBUTTON || button_kind(w) == BS_DEFPUSHBUTTON);
}
// Takes in both kinds, since a click on an automatic radio button also clears the plain ones in
// its group.
bool is_radio(const Window& w) {
    return is_button(w) &&
           (button_kind(w) == BS_RADIOBUTTON || button_kind(w) == BS_AUTORADIOBUTTON);
}

// Controls in creation order (their handles grow with it).
std::vector<Window*> controls(HWND dialog) {
    // The order matters to the callers: Tab, the groups and the search for an underlined letter
    // all follow it.
    std::vector<Window*> found;
    for (HWND h : sys().children(dialog))
        found.push_back(sys().window(h));
    return found;
}

// The controls of the group holding `control`: from the last WS_GROUP at or before it to the
// next WS_GROUP.
std::vector<Window*> group_of(HWND dialog, HWND control) {
    auto all = controls(dialog);
    auto at = std::find_if(all.begin(), all.end(), [&](Window* w) { return w->handle == control; });
    // A control that is not a child of this dialog belongs to no group.
    if (at == all.end()) return {};
    auto first = at;
    // Stops at the first control even when that one has no WS_GROUP. With WS_GROUP on controls 0
    // and 3 of five, control 1 gives 0 to 2 and control 4 gives 3 and 4.
    while (first != all.begin() && !((*first)->style & WS_GROUP))
        --first;
    // Starts one past the group's first control, whose own WS_GROUP would otherwise end the group
    // at once.
    auto last = first + 1;
    while (last != all.end() && !((*last)->style & WS_GROUP))
        ++last;
    return {first, last};
}

// Window procedure shared by resource dialogs and message boxes. A message that comes before the
// DialogState is attached finds no dialog procedure and gets the standard work below.
LRESULT dialog_class_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* w = sys().window(hwnd);
    DialogState* d = w ? w->dialog.get() : nullptr;
    if (d && d->proc) {
        if (const BOOL handled = d->proc(hwnd, message, wparam, lparam); handled) {
            // The caller of WM_INITDIALOG gets the procedure's own value; for other messages a
            // nonzero answer only means handled. The window pointers are not used after the call,
            // as the procedure may have destroyed the window.
            return message == WM_INITDIALOG ? handled : 1;
        }
    }
    switch (message) {
    case WM_CLOSE:
        // Closing does not end the dialog by itself: the dialog procedure gets the cancel command
        // and has to call EndDialog. Without a cancel button the command still goes out, with a
        // control handle of 0.
        SendMessage(hwnd, WM_COMMAND, static_cast<WPARAM>(IDCANCEL),
                    MAKELPARAM(GetDlgItem(hwnd, IDCANCEL), BN_CLICKED));
        return 0;
    case DM_GETDEFID:
        for (Window* c : controls(hwnd))
            if (is_button(*c) && button_kind(*c) == BS_DEFPUSHBUTTON)
                return static_cast<LRESULT>(MAKELPARAM(static_cast<WORD>(c->id), DC_HASDEFID));
        return 0;
    case WM_INITDIALOG: return 1;
    default: return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

void ensure_dialog_class(System& s) {
    // Both create_dialog and MessageBox call this before they create a window, so the class is
    // registered once, at first use.
    if (s.find_class(dialog_class, 0)) return;
    WindowClass c;
    c.name = dialog_class;
    c.wc.lpfnWndProc = dialog_class_proc;
    s.classes.push_back(c);
}

// A click as the user makes it: automatic buttons check themselves, then the parent gets the
// command.
void click(HWND dialog, Window& control) {
    if (!control.enabled) return;
    if (is_button(control)) {
        const DWORD kind = button_kind(control);
        if (kind == BS_AUTORADIOBUTTON) {
            // The group includes the clicked button itself, so one pass checks it and clears the
            // other radio buttons.
            for (Window* other : group_of(dialog, control.handle))
                if (is_radio(*other)) other->check = other == &control ? 1 : 0;
        } else if (kind == BS_AUTOCHECKBOX) {
            control.check = control.check ? 0 : 1;
        }
        // The focus moves before the command is sent, so the dialog procedure already finds it on
        // the clicked button.
        SetFocus(control.handle);
    }
    const HWND handle = control.handle;
    // The command comes last because its handler may destroy the dialog; the control is not
    // touched afterwards.
    SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(control.id),
                MAKELPARAM(handle, BN_CLICKED));
}

// Sends the command without a click: no check mark or focus changes, and the id need not belong to
// a control.
void command(HWND dialog, int id) {
    SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id),
                MAKELPARAM(GetDlgItem(dialog, id), BN_CLICKED));
}

char mnemonic(const std::string& text) {
    const auto amp = text.find('&');
    // Returns 0 when there is no ampersand or nothing follows it. "&Retry" gives R.
    if (amp == std::string::npos || amp + 1 >= text.size()) return 0;
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text[amp + 1])));
}

// The id Enter commands when the focus is not on a push button.
int default_id(HWND modal) {
    // The question goes through the dialog's window procedure. An answer of 0x534B0007 gives 7,
    // and one without the mark gives IDOK.
    const LRESULT def = SendMessage(modal, DM_GETDEFID, 0, 0);
    return HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
}

Window* focused_control(System& s, HWND modal) {
    Window* focus = s.window(s.focus());
    // Only a direct child of the dialog counts; a focus left in another window is treated as none.
    return focus && focus->parent == modal ? focus : nullptr;
}

} // namespace

// Tells the hint line whether to name the move keys. It uses the filters that modal_key uses for
// Tab and the arrows, so a change to one has to be made in the other.
bool focus_can_move(System& s, HWND modal) {
    auto stops = controls(modal);
    std::erase_if(stops, [](Window* w) { return !(w->style & WS_TABSTOP) || !w->enabled; });
    if (stops.size() > 1) return true;
    Window* focus = focused_control(s, modal);
    if (!focus) return !stops.empty();
    // Tab from a control that is no tab stop goes to the first one.
    if (!stops.empty() && stops.front() != focus) return true;
    // With at most one tab stop left, only the arrows could move the focus, and they need a second
    // enabled button in the group.
    auto group = group_of(modal, focus->handle);
    std::erase_if(group, [](Window* w) { return !is_button(*w) || !w->enabled; });
    return group.size() > 1;
}

// Makes the same choice as the Enter case of modal_key, so the arrows drawn on the screen and the
// key agree.
HWND enter_button(System& s, HWND modal) {
    if (Window* focus = focused_control(s, modal); focus && is_push_button(*focus))
        return focus->handle;
    const HWND button = GetDlgItem(modal, default_id(modal));
    const Window* w = s.window(button);
    // The default id may have no push button, as when IDOK is only the fallback. Then no button is
    // marked, though Enter still sends the command.
    return w && is_push_button(*w) ? button : 0;
}

// Words for a message about a run that stands at this window, such as: in the message box "Go
// on?", where Enter presses OK.
std::string modal_waiting(System& s, HWND modal) {
    const Window* w = s.window(modal);
    if (!w) return "in Windows";
    // A message box holds its text in the static control 0xFFFF.
    const Window* text = s.window(GetDlgItem(modal, 0xFFFF));
    // On one line, as the rest of the run's message.
    std::string shown = text ? text->title : w->title;
    // A line end of carriage return and newline thus becomes a single blank.
    std::replace(shown.begin(), shown.end(), '\n', ' ');
    std::erase(shown, '\r');
    std::string what = (text ? "in the message box \"" : "in the dialog \"") + shown + "\"";
    if (const Window* enter = s.window(enter_button(s, modal))) {
        std::string label = enter->title;
        std::erase(label, '&');
        what += ", where Enter presses " + label;
    }
    return what;
}

// Turns one key into at most one click, command, close or focus move. The result shows only in the
// dialog's state, which run_modal_loop looks at on its next pass.
void modal_key(System& s, HWND modal, const dos::Key& key) {
    Window* dialog = s.window(modal);
    if (!dialog) return;
    using Kind = dos::Key::Kind;
    if (key.kind == Kind::Click) {
        for (Window* c : controls(modal))
            if (c->id == key.control && c->visible) {
                click(modal, *c);
                // Leaves at once, since the click may have destroyed the windows the list points
                // to.
                return;
            }
        return;
    }
    Window* focus = focused_control(s, modal);
    if (key.kind == Kind::Extended) {
        if (key.scan == dos::scan::AltF4) {
            // Goes out as WM_CLOSE rather than as a cancel command, because a message box treats
            // closing by rules of its own.
            SendMessage(modal, WM_CLOSE, 0, 0);
            return;
        }
        const bool back = key.scan == dos::scan::Up || key.scan == dos::scan::Left;
        const bool forward = key.scan == dos::scan::Down || key.scan == dos::scan::Right;
        if ((back || forward) && focus) {
            auto group = group_of(modal, focus->handle);
            std::erase_if(group, [](Window* w) { return !is_button(*w) || !w->enabled; });
            auto at = std::find(group.begin(), group.end(), focus);
            // The arrows do nothing when the focus is on a control that is not a button, such as
            // an edit field.
            if (group.empty() || at == group.end()) return;
            const auto index = static_cast<std::size_t>(at - group.begin());
            // Adding the size first keeps the unsigned index from going below zero: from 0 in a
            // group of three, back gives (0 + 3 - 1) % 3 = 2, and forward from 2 gives 0.
            const std::size_t next =
                back ? (index + group.size() - 1) % group.size() : (index + 1) % group.size();
            Window* target = group[next];
            // Moving to a radio button also selects it and sends its command, while other buttons
            // only get the focus.
            if (is_radio(*target))
                click(modal, *target);
            else
                SetFocus(target->handle);
        }
        return;
    }
    switch (key.code) {
    case '\r': {
        if (focus && is_push_button(*focus)) {
            click(modal, *focus);
            return;
        }
        command(modal, default_id(modal));
        return;
    }
    // Sent even when the dialog has no cancel button; what follows is up to its procedure.
    case 0x1B: command(modal, IDCANCEL); return;
    case '\t': {
        auto all = controls(modal);
        std::erase_if(all, [](Window* w) { return !(w->style & WS_TABSTOP) || !w->enabled; });
        if (all.empty()) return;
        auto at = std::find(all.begin(), all.end(), focus);
        // With the focus on no tab stop, or nowhere, Tab goes to the first stop. From the last of
        // three, (2 + 1) % 3 leads back to it.
        const std::size_t next =
            at == all.end() ? 0 : static_cast<std::size_t>(at - all.begin() + 1) % all.size();
        SetFocus(all[next]->handle);
        return;
    }
    case ' ':
        if (focus && is_button(*focus)) click(modal, *focus);
        return;
    default: {
        const char letter = static_cast<char>(std::toupper(key.code));
        // The first button in creation order wins when two share a letter.
        for (Window* c : controls(modal))
            if (is_button(*c) && mnemonic(c->title) == letter) {
                click(modal, *c);
                return;
            }
        return;
    }
    }
}

// Runs until EndDialog has marked the dialog or its window is gone. Posted messages come first,
// then the other tasks, and input is waited for only when neither has work left.
void run_modal_loop(System& s, HWND modal) {
    while (true) {
        // Looked up anew on each pass, because a dispatched message or another task may have
        // destroyed the window.
        Window* w = s.window(modal);
        if (!w || !w->dialog || w->dialog->ended) return;
        Task& t = s.current_task();
        if (!t.queue.empty()) {
            // Copied and removed before the dispatch, so that a second modal loop started by the
            // handler does not meet the same message again.
            MSG msg = t.queue.front();
            t.queue.pop_front();
            DispatchMessage(&msg);
            continue;
        }
        // Another task may have posted a message or ended the dialog, so the checks start over
        // before anything is drawn.
        if (s.run_other_tasks()) continue;
        draw_desktop(s);
        s.wait_for_input();
    }
}

namespace {

// Makes the dialog window and its controls; 0 when the template cannot be made.
HWND create_dialog(System& s, const DialogTemplate& t, HINSTANCE instance, HWND owner,
                   DLGPROC proc) {
    ensure_dialog_class(s);
    // Templates measure in quarters of the base width and eighths of the base height, so a cx of
    // 40 is ten base widths. Multiplying before dividing keeps the fractions.
    const int client_w = t.cx * dialog_base_x / 4;
    const int client_h = t.cy * dialog_base_y / 8;
    const bool framed = (t.style & (DS_MODALFRAME | WS_DLGFRAME | WS_THICKFRAME)) != 0;
    const int frame = framed ? dialog_frame : (t.style & WS_BORDER) ? 1 : 0;
    // WS_CAPTION consists of two bits, one of them WS_BORDER, so the whole mask is compared; a
    // plain border would otherwise count as a caption.
    const int caption = (t.style & WS_CAPTION) == WS_CAPTION ? caption_height : 0;
    int x = t.x * dialog_base_x / 4, y = t.y * dialog_base_y / 8;
    // The template's position is relative to the owner's corner unless DS_ABSALIGN makes it a
    // screen position.
    if (Window* o = s.window(owner); o && !(t.style & DS_ABSALIGN)) {
        x += o->rect.left;
        y += o->rect.top;
    }
    // Created hidden, so WM_INITDIALOG can fill the controls before run_dialog shows the window.
    // Frame and caption are added to the size so that the client area keeps the template's
    // measure.
    const HWND dialog = CreateWindow(dialog_class, t.caption.c_str(), t.style & ~WS_VISIBLE, x, y,
                                     client_w + 2 * frame, client_h + 2 * frame + caption, owner, 0,
                                     instance, nullptr);
    if (!dialog) return 0;
    Window* w = s.window(dialog);
    w->dialog = std::make_unique<DialogState>();
    w->dialog->proc = proc;
    w->dialog->owner = owner;
    for (const auto& c : t.controls) {
        // Controls are made in template order, which thereby becomes the Tab order and the order
        // of groups. The menu argument carries the id of a child window.
        const HWND control = CreateWindow(c.class_name.c_str(), c.text.c_str(), c.style | WS_CHILD,
                                          c.x * dialog_base_x / 4, c.y * dialog_base_y / 8,
                                          c.cx * dialog_base_x / 4, c.cy * dialog_base_y / 8,
                                          dialog, static_cast<HMENU>(c.id), instance, nullptr);
        // One control that cannot be made fails the whole dialog, and DialogBoxParam then returns
        // -1.
        if (!control) {
            DestroyWindow(dialog);
            return 0;
        }
        if (Window* cw = s.window(control)) cw->visible = (c.style & WS_VISIBLE) != 0;
    }
    return dialog;
}

int run_dialog(System& s, HWND dialog, LPARAM init) {
    Window* w = s.window(dialog);
    const HWND owner = w->dialog->owner;
    if (Window* o = s.window(owner)) {
        // Remembered so that an owner that was already disabled, by an outer dialog for example,
        // stays so afterwards.
        w->dialog->owner_was_enabled = o->enabled;
        o->enabled = false;
    }
    const HWND previous_focus = s.focus();
    const HWND previous_active = s.active_window();
    // draw_desktop draws the windows in the order of this stack, so the newest lies on top.
    s.modal_stack().push_back(dialog);
    s.set_active_window(dialog);
    HWND first_tab = 0;
    for (HWND h : s.children(dialog))
        if (Window* c = s.window(h); c && (c->style & WS_TABSTOP) && c->enabled) {
            first_tab = h;
            break;
        }
    // Puts back stack, owner, focus and active window however run_dialog is left, by return or by
    // exception.
    struct Restore {
        System& s;
        HWND dialog, owner, focus, active;
        ~Restore() {
            auto& stack = s.modal_stack();
            std::erase(stack, dialog);
            // The owner's former state is kept in the dialog, so it must be read before
            // DestroyWindow. If the dialog is already gone, the owner is enabled.
            bool enable_owner = true;
            if (Window* d = s.window(dialog); d && d->dialog)
                enable_owner = d->dialog->owner_was_enabled;
            if (Window* o = s.window(owner); o && enable_owner) o->enabled = true;
            if (s.window(dialog)) DestroyWindow(dialog);
            // The earlier windows may have been destroyed while the dialog ran, so their handles
            // are checked first.
            s.set_focus(s.window(focus) ? focus : 0);
            s.set_active_window(s.window(active) ? active : 0);
        }
    } restore{s, dialog, owner, previous_focus, previous_active};
    if (SendMessage(dialog, WM_INITDIALOG, first_tab, init) && first_tab) SetFocus(first_tab);
    // A modal dialog is shown whether or not its template says WS_VISIBLE.
    if (Window* d = s.window(dialog)) {
        d->visible = true;
        // The procedure may already have called EndDialog while handling WM_INITDIALOG; then no
        // key is read.
        if (d->dialog && !d->dialog->ended) run_modal_loop(s, dialog);
    }
    Window* done = s.window(dialog);
    // The result is read before the destructor of restore destroys the window. A dialog that
    // vanished without EndDialog gives -1.
    return done && done->dialog ? done->dialog->result : -1;
}

} // namespace

int DialogBoxParam(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM init) {
    auto& s = sys();
    Module* m = s.module(instance);
    const std::string key = name ? resource_key(name) : std::string();
    const std::string module_name = m ? m->name : std::string();
    const DialogTemplate* t = nullptr;
    if (m && m->resources) {
        auto it = m->resources->dialogs.find(key);
        if (it != m->resources->dialogs.end()) t = &it->second;
    }
    HWND dialog = t ? create_dialog(s, *t, instance, owner, proc) : 0;
    if (!dialog) {
        // A missing module, a missing template and a failed creation all end here with the same
        // result.
        s.record(DialogEvent{module_name, key, -1});
        return -1;
    }
    int result = 0;
    try {
        result = run_dialog(s, dialog, init);
    } catch (...) {
        // The exception goes on to the caller, but the event, with its last flag false, still
        // tells which dialog was open.
        s.record(DialogEvent{module_name, key, 0, false});
        throw;
    }
    // Recorded after the dialog has closed, so a dialog opened from within this one appears before
    // it.
    s.record(DialogEvent{module_name, key, result});
    return result;
}

int DialogBox(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc) {
    return DialogBoxParam(instance, name, owner, proc, 0);
}

// Only marks the dialog. The window lives on until the modal loop sees the mark and its caller
// destroys it, so the procedure may go on using its controls. A second call replaces the result.
void EndDialog(HWND dialog, int result) {
    Window* w = sys().window(dialog);
    if (!w || !w->dialog) return;
    w->dialog->ended = true;
    w->dialog->result = result;
}

HWND GetDlgItem(HWND dialog, int id) {
    // Looks at direct children only and gives the first with the id, or 0.
    for (HWND h : sys().children(dialog))
        if (sys().window(h)->id == id) return h;
    return 0;
}

void SetDlgItemText(HWND dialog, int id, LPCSTR text) {
    SetWindowText(GetDlgItem(dialog, id), text);
}

int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) {
    return GetWindowText(GetDlgItem(dialog, id), buffer, size);
}

void CheckRadioButton(HWND dialog, int first, int last, int check) {
    for (HWND h : sys().children(dialog)) {
        Window* w = sys().window(h);
        // Goes by ids, not by groups: with 100 to 102 and check 101, 100 and 102 are cleared. No
        // command is sent.
        if (w->id >= first && w->id <= last) w->check = w->id == check ? 1 : 0;
    }
}

void CheckDlgButton(HWND dialog, int id, UINT check) {
    if (Window* w = sys().window(GetDlgItem(dialog, id))) w->check = check;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    Window* w = sys().window(GetDlgItem(dialog, id));
    return w && is_button(*w) ? w->check : 0;
}

// ---- Message boxes -----------------------------------------------------------------------------
namespace {

struct BoxButton {
    int id;
    const char* text;
};

// The order given here is the order on the screen, of Tab, and of the MB_DEFBUTTON numbers.
std::vector<BoxButton> box_buttons(UINT style) {
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    // Takes MB_OK and also type values that have no case here.
    default: return {{IDOK, "OK"}};
    }
}

BOOL message_box_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    (void)lparam;
    if (message == WM_CLOSE) {
        // Closing counts as Cancel, or as OK in a box that has only OK; otherwise nothing.
        if (GetDlgItem(hwnd, IDCANCEL))
            EndDialog(hwnd, IDCANCEL);
        else if (GetDlgItem(hwnd, IDOK) && !GetDlgItem(hwnd, IDYES))
            EndDialog(hwnd, IDOK);
        // Counts as handled even when the box stays open, so the standard work does not send a
        // cancel command as well.
        return 1;
    }
    // A 0 leaves the message to the dialog class, which among other things answers DM_GETDEFID.
    if (message != WM_COMMAND) return 0;
    const int id = wparam;
    // Any command whose id has a control ends the box with that id. Escape sends IDCANCEL, which
    // closes a box with only OK as IDOK and does nothing in a Yes/No box.
    if (GetDlgItem(hwnd, id))
        EndDialog(hwnd, id);
    else if (id == IDCANCEL && GetDlgItem(hwnd, IDOK) && !GetDlgItem(hwnd, IDYES) &&
             !GetDlgItem(hwnd, IDRETRY))
        EndDialog(hwnd, IDOK);
    return 1;
}

} // namespace

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
    auto& s = sys();
    ensure_dialog_class(s);
    const std::string body = text ? text : "";
    const std::string title = caption ? caption : "Error";
    const auto buttons = box_buttons(style);
    // Six pixels a character and 80 for the margins: "Go on?" comes to 116 and is raised to 180.
    // The screen must be at least 220 wide, or the limits of the clamp would cross.
    const int width =
        std::clamp(static_cast<int>(body.size()) * 6 + 80, 180, s.settings().screen_width - 40);
    const int height = 120;
    const int x = (s.settings().screen_width - width) / 2;
    const int y = (s.settings().screen_height - height) / 2;
    const HWND box = CreateWindow(dialog_class, title.c_str(),
                                  WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_SYSMENU, x, y, width,
                                  height, owner, 0, 0, nullptr);
    if (!box) return 0;
    Window* w = s.window(box);
    w->dialog = std::make_unique<DialogState>();
    w->dialog->proc = message_box_proc;
    w->dialog->owner = owner;
    // MB_DEFBUTTON2 is 0x100 and gives index 1. A number beyond the last button is cut back, so
    // MB_DEFBUTTON3 in a Yes/No box means No.
    const std::size_t default_index =
        std::min<std::size_t>(((style & MB_DEFMASK) >> 8), buttons.size() - 1);
    CreateWindow("STATIC", body.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, 56, 16, width - 72, 40,
                 box, static_cast<HMENU>(0xFFFF), 0, nullptr);
    // Each button takes 72 pixels, 64 of them its own width. Two buttons in a box 180 wide start
    // at 18 and 90.
    int bx = (width - static_cast<int>(buttons.size()) * 72) / 2;
    for (std::size_t i = 0; i < buttons.size(); ++i, bx += 72) {
        const DWORD kind = i == default_index ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        CreateWindow("BUTTON", buttons[i].text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | kind, bx, 64,
                     64, 24, box, static_cast<HMENU>(buttons[i].id), 0, nullptr);
    }
    const int result = [&] {
        try {
            Window* b = s.window(box);
            const HWND owner_handle = b->dialog->owner;
            if (Window* o = s.window(owner_handle)) {
                b->dialog->owner_was_enabled = o->enabled;
                o->enabled = false;
            }
            const HWND previous_focus = s.focus();
            s.modal_stack().push_back(box);
            // The default button has the focus, so Enter presses it.
            SetFocus(GetDlgItem(box, buttons[default_index].id));
            run_modal_loop(s, box);
            std::erase(s.modal_stack(), box);
            Window* done = s.window(box);
            // Read before DestroyWindow, which takes the dialog's state with it. A box that
            // vanished on its own gives 0.
            const int r = done && done->dialog ? done->dialog->result : 0;
            const bool enable = !done || !done->dialog || done->dialog->owner_was_enabled;
            if (Window* o = s.window(owner_handle); o && enable) o->enabled = true;
            if (done) DestroyWindow(box);
            s.set_focus(s.window(previous_focus) ? previous_focus : 0);
            return r;
        } catch (...) {
            s.record(MessageBoxEvent{title, body, style, 0, false});
            throw;
        }
    }();
    s.record(MessageBoxEvent{title, body, style, result});
    return result;
}

} // namespace win16
