// USER's window classes, windows and messages: creation and destruction, sending (a direct
// call of the window procedure, as the receiving task), posting to a task's queue, the message
// loop that lets the other tasks run while its own queue is empty, and the default procedure.
#include "platform/win16/system.h"
#include "platform/win16/win16.h"

#include <algorithm>
#include <cstring>

namespace win16 {

namespace {

System& sys() {
    return current_system();
}

// WS_CAPTION contains the WS_DLGFRAME bit, so a captioned window has the 4-pixel frame.
int frame_width(DWORD style) {
    if (style & (WS_DLGFRAME | WS_THICKFRAME | DS_MODALFRAME)) return 4;
    return (style & WS_BORDER) ? 1 : 0;
}

// WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together. Testing for just one of them would
// give a title bar to windows that only have a border.
int caption_of(DWORD style) {
    return (style & WS_CAPTION) == WS_CAPTION ? 20 : 0;
}

// Where a window's client area starts on the screen.
void client_origin(const Window& w, int& x, int& y) {
    x = w.rect.left + frame_width(w.style);
    y = w.rect.top + frame_width(w.style) + caption_of(w.style);
}

LRESULT button_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* w = sys().window(hwnd);
    if (w && message == BM_GETCHECK) return w->check;
    if (w && message == BM_SETCHECK) {
        w->check = wparam;
        return 0;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

LRESULT static_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProc(hwnd, message, wparam, lparam);
}

// A zero hwnd accepts messages of any window, and 0, 0 switches the range test off. Otherwise both
// ends of the range are included.
bool matches(const MSG& m, HWND hwnd, UINT first, UINT last) {
    if (hwnd && m.hwnd != hwnd) return false;
    if (first == 0 && last == 0) return true;
    return m.message >= first && m.message <= last;
}

// Takes the first message of the current task's queue that passes the filter.
bool take_message(MSG* msg, HWND hwnd, UINT first, UINT last, bool remove) {
    Task& t = sys().current_task();
    for (auto it = t.queue.begin(); it != t.queue.end(); ++it) {
        if (!matches(*it, hwnd, first, last)) continue;
        if (msg) *msg = *it;
        if (remove) t.queue.erase(it);
        return true;
    }
    return false;
}

// Quitting is a flag on the task, not a queued message. The callers look here only after the queue
// has nothing that matches, and the message filter does not apply to it.
bool take_quit(MSG* msg, bool remove) {
    Task& t = sys().current_task();
    if (!t.quit_posted) return false;
    if (msg) *msg = MSG{0, WM_QUIT, static_cast<WPARAM>(t.quit_code), 0, 0, {}};
    if (remove) t.quit_posted = false;
    return true;
}

} // namespace

void install_system_classes(System& system) {
    auto add = [&](const char* name, WNDPROC proc) {
        WindowClass c;
        c.name = name;
        c.wc.lpfnWndProc = proc;
        system.classes.push_back(c);
    };
    add("BUTTON", button_proc);
    add("STATIC", static_proc);
    add("EDIT", static_proc);
}

ATOM RegisterClass(const WNDCLASS* wc) {
    auto& s = sys();
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
    // Names are compared without case and per instance, so two modules may each register a class
    // of the same name.
    for (const auto& c : s.classes)
        if (equal_nocase(c.name, wc->lpszClassName) && c.instance == wc->hInstance) return 0;
    WindowClass c;
    c.name = wc->lpszClassName;
    c.instance = wc->hInstance;
    c.wc = *wc;
    // The caller's name and menu pointers are not kept in the stored structure; lookups go by
    // c.name.
    c.wc.lpszClassName = nullptr;
    c.wc.lpszMenuName = nullptr;
    s.classes.push_back(std::move(c));
    return s.new_class_atom();
}

BOOL UnregisterClass(LPCSTR class_name, HINSTANCE instance) {
    auto& s = sys();
    if (!class_name) return 0;
    auto it = std::find_if(s.classes.begin(), s.classes.end(), [&](const WindowClass& c) {
        return c.instance == instance && equal_nocase(c.name, class_name);
    });
    if (it == s.classes.end()) return 0;
    // Refused while a window of this class and instance still exists.
    for (const auto& [h, w] : s.windows)
        if (equal_nocase(w->class_name, it->name) && w->instance == instance) return 0;
    s.classes.erase(it);
    return 1;
}

HWND CreateWindow(LPCSTR class_name, LPCSTR title, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    auto& s = sys();
    if (!class_name) return 0;
    WindowClass* c = s.find_class(class_name, instance);
    if (!c) return 0;
    // Only a child needs a live parent here, as its position is worked out from the parent's
    // client area. For other windows the parent is stored unchecked.
    if ((style & WS_CHILD) && !s.window(parent)) return 0;
    auto w = std::make_unique<Window>();
    const HWND h = s.new_window_handle();
    w->handle = h;
    w->task = s.current_task_handle();
    w->class_name = c->name;
    w->proc = c->wc.lpfnWndProc;
    w->title = title ? title : "";
    w->style = style;
    w->parent = parent;
    w->instance = instance;
    // For a child window the menu argument carries its control id.
    w->id = (style & WS_CHILD) ? menu : 0;
    const auto& settings = s.settings();
    // The default in x replaces y as well, and the one in width replaces height: on a 640 x 480
    // screen the default size is 480 x 360.
    if (x == CW_USEDEFAULT) {
        x = 24;
        y = 24;
    }
    if (width == CW_USEDEFAULT) {
        width = settings.screen_width * 3 / 4;
        height = settings.screen_height * 3 / 4;
    }
    int origin_x = 0, origin_y = 0;
    // Rectangles are kept in screen coordinates. With a captioned parent at (100, 50) the client
    // area starts at (104, 74), so a child at (10, 10) is stored at (114, 84).
    if (style & WS_CHILD) client_origin(*s.window(parent), origin_x, origin_y);
    w->rect = {origin_x + x, origin_y + y, origin_x + x + width, origin_y + y + height};
    // Must be in the table before WM_CREATE, because SendMessage finds the procedure through the
    // handle.
    s.windows[h] = std::move(w);
    (void)param;
    if (SendMessage(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(param)) == -1) {
        DestroyWindow(h);
        return 0;
    }
    // Looked up again, since the WM_CREATE handler may have destroyed the window. The same holds
    // for the handle returned below.
    if (Window* created = s.window(h); created && (style & WS_VISIBLE)) {
        created->visible = true;
        if (!(style & WS_CHILD)) s.set_active_window(h);
    }
    return s.window(h) ? h : 0;
}

// The window hears WM_DESTROY before its children go and WM_NCDESTROY after them. Its entry is
// erased last, so the handle is still valid in both handlers. The destroying flag makes a nested
// call from such a handler return 0 instead of recursing.
BOOL DestroyWindow(HWND hwnd) {
    auto& s = sys();
    Window* w = s.window(hwnd);
    if (!w || w->destroying) return 0;
    w->destroying = true;
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    for (HWND child : s.children(hwnd))
        DestroyWindow(child);
    SendMessage(hwnd, WM_NCDESTROY, 0, 0);
    s.windows.erase(hwnd);
    // Active window and focus must not go on naming a handle that no longer exists.
    if (s.active_window() == hwnd) s.set_active_window(0);
    if (s.focus() == hwnd) s.set_focus(0);
    return 1;
}

BOOL IsWindow(HWND hwnd) {
    return sys().window(hwnd) != nullptr;
}

BOOL IsWindowVisible(HWND hwnd) {
    Window* w = sys().window(hwnd);
    return w && w->visible;
}

BOOL IsWindowEnabled(HWND hwnd) {
    Window* w = sys().window(hwnd);
    return w && w->enabled;
}

// Returns whether the window was disabled before, not whether the call worked; an unknown handle
// also gives 0.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = sys().window(hwnd);
    if (!w) return 0;
    const bool was_disabled = !w->enabled;
    w->enabled = enable != 0;
    return was_disabled;
}

HWND GetParent(HWND hwnd) {
    Window* w = sys().window(hwnd);
    return w ? w->parent : 0;
}

// A null class or title matches anything. The class is compared without case, the title exactly,
// and the first match wins.
HWND FindWindow(LPCSTR class_name, LPCSTR title) {
    auto& s = sys();
    for (HWND h : s.top_level_windows()) {
        Window* w = s.window(h);
        if (class_name && !equal_nocase(w->class_name, class_name)) continue;
        if (title && w->title != title) continue;
        return h;
    }
    return 0;
}

BOOL ShowWindow(HWND hwnd, int command) {
    Window* w = sys().window(hwnd);
    if (!w) return 0;
    // Read before WM_SHOWWINDOW is sent, as its handler may change or destroy the window.
    const bool was = w->visible;
    w->visible = command != SW_HIDE;
    SendMessage(hwnd, WM_SHOWWINDOW, w->visible, 0);
    return was;
}

// Zero clears the focus; an unknown handle leaves it as it was. A result of 0 can also mean that
// nothing had the focus.
HWND SetFocus(HWND hwnd) {
    auto& s = sys();
    const HWND previous = s.focus();
    if (hwnd && !s.window(hwnd)) return 0;
    s.set_focus(hwnd);
    return previous;
}

HWND GetFocus() {
    return sys().focus();
}
HWND GetActiveWindow() {
    return sys().active_window();
}

// The size counts the terminator: with size 5 the title "Notepad" is stored as "Note" and 4 is
// returned.
int GetWindowText(HWND hwnd, LPSTR buffer, int size) {
    Window* w = sys().window(hwnd);
    if (!w || !buffer || size <= 0) return 0;
    const auto n = std::min<std::size_t>(w->title.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, w->title.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

void SetWindowText(HWND hwnd, LPCSTR text) {
    if (Window* w = sys().window(hwnd)) w->title = text ? text : "";
}

void GetWindowRect(HWND hwnd, RECT* rect) {
    Window* w = sys().window(hwnd);
    if (w && rect) *rect = w->rect;
}

// The origin is (0, 0), the size is what frame and caption leave: a captioned 200 x 100 window
// gives 192 x 72. Windows smaller than their frame give 0, not a negative size.
void GetClientRect(HWND hwnd, RECT* rect) {
    Window* w = sys().window(hwnd);
    if (!w || !rect) return;
    const int frame = frame_width(w->style), caption = caption_of(w->style);
    const int width = w->rect.right - w->rect.left - 2 * frame;
    const int height = w->rect.bottom - w->rect.top - 2 * frame - caption;
    *rect = {0, 0, std::max(width, 0), std::max(height, 0)};
}

void MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    auto& s = sys();
    Window* w = s.window(hwnd);
    if (!w) return;
    (void)repaint;
    int origin_x = 0, origin_y = 0;
    if ((w->style & WS_CHILD) && s.window(w->parent))
        client_origin(*s.window(w->parent), origin_x, origin_y);
    // The shift has to be taken before the old rectangle is overwritten.
    const int dx = origin_x + x - w->rect.left, dy = origin_y + y - w->rect.top;
    w->rect = {origin_x + x, origin_y + y, origin_x + x + width, origin_y + y + height};
    // Children keep their place in the window.
    std::vector<HWND> pending = s.children(hwnd);
    // Descendants hold screen coordinates too, so each level below is moved by the same shift:
    // going from (10, 10) to (30, 15) adds 20 and 5 to all of them.
    while (!pending.empty()) {
        const HWND c = pending.back();
        pending.pop_back();
        Window* child = s.window(c);
        child->rect = {child->rect.left + dx, child->rect.top + dy, child->rect.right + dx,
                       child->rect.bottom + dy};
        for (HWND g : s.children(c))
            pending.push_back(g);
    }
    // Sent once all rectangles are settled, so the handler sees final positions.
    SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

// ---- Messages ------------------------------------------------------------------------------
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto& s = sys();
    // A handler may destroy windows further down the list, so each handle is checked again before
    // its turn. Individual results are dropped.
    if (hwnd == HWND_BROADCAST) {
        for (HWND h : s.top_level_windows())
            if (s.window(h)) SendMessage(h, message, wparam, lparam);
        return 0;
    }
    Window* w = s.window(hwnd);
    if (!w || !w->proc) return 0;
    // The procedure runs as the window's owner, so a PostQuitMessage inside it ends the owner's
    // message loop and not the sender's.
    System::TaskSwitch as(s, w->task);
    return w->proc(hwnd, message, wparam, lparam);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto& s = sys();
    if (hwnd == HWND_BROADCAST) {
        for (HWND h : s.top_level_windows())
            PostMessage(h, message, wparam, lparam);
        return 1;
    }
    Task* t = nullptr;
    // A message without a window goes to the caller's own queue. DispatchMessage ignores it, so
    // the program's loop has to handle it itself.
    if (hwnd == 0) {
        t = &s.current_task();
    } else if (Window* w = s.window(hwnd)) {
        t = s.task(w->task);
    }
    if (!t) return 0;
    t->queue.push_back(MSG{hwnd, message, wparam, lparam, 0, {}});
    return 1;
}

// Takes effect when the task's loop next finds no matching message; a second call before that
// replaces the code.
void PostQuitMessage(int code) {
    Task& t = sys().current_task();
    t.quit_posted = true;
    t.quit_code = code;
}

// Queued messages come before the quit flag: after PostQuitMessage(3) with two matching messages
// waiting, the calls return 1, 1 and then 0 with wParam 3. When other tasks ran, the queue is
// scanned again, because they may have posted here; input is waited for only when none of them
// did.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last) {
    auto& s = sys();
    while (true) {
        if (take_message(msg, hwnd, first, last, true)) return 1;
        if (take_quit(msg, true)) return 0;
        if (s.run_other_tasks()) continue;
        s.wait_for_input();
    }
}

// Never waits for input: the other tasks get one turn, then the queue is scanned a second time.
// Unlike GetMessage, it returns 1 for WM_QUIT, and without the remove bit the quit flag stays set
// for the next call.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
    auto& s = sys();
    const bool take = (remove & 1) != 0;
    if (take_message(msg, hwnd, first, last, take)) return 1;
    if (s.run_other_tasks() && take_message(msg, hwnd, first, last, take)) return 1;
    return take_quit(msg, take) ? 1 : 0;
}

BOOL TranslateMessage(const MSG* msg) {
    // Keys arrive as characters already (the keyboard stream gives WM_CHAR for them).
    (void)msg;
    return 0;
}

LONG DispatchMessage(const MSG* msg) {
    // The window may have been destroyed after the message was posted; such messages are dropped
    // here and below.
    if (!msg || !msg->hwnd) return 0;
    Window* w = sys().window(msg->hwnd);
    if (!w || !w->proc) return 0;
    System::TaskSwitch as(sys(), w->task);
    return w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    (void)lparam;
    switch (message) {
    case WM_NCCREATE: return 1;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of the command itself, so 0xF063 still counts as SC_CLOSE
        // (0xF060). WM_CLOSE goes through the window's own procedure, which may decline; only the
        // default handling destroys the window.
        if ((wparam & 0xFFF0) == SC_CLOSE) SendMessage(hwnd, WM_CLOSE, 0, 0);
        return 0;
    default: return 0;
    }
}

// Does not return: the exception unwinds through the window procedures on the stack, and win_main
// catches it around the program it spawned.
BOOL ExitWindows(DWORD code, UINT reserved) {
    (void)reserved;
    sys().exit_requested = true;
    throw WindowsExit{code};
}

} // namespace win16
