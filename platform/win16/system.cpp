/*
 * Keeps the tables of a running Windows and moves control between its tasks. Windows, modules and
 * tasks are owned by maps keyed by handle, and lookups answer null for an unknown handle, so code
 * that calls out to window procedures or libraries holds handles and looks them up again
 * afterwards. Keys enter through wait_for_input, which posts them as messages or gives them to the
 * innermost modal window; run_other_tasks dispatches queued messages with their own task made
 * current for the while.
 */
#include "platform/win16/system.h"

#include "platform/dos/process.h"
#include "platform/dos/system.h"
#include "platform/win16/builtin.h"
#include "platform/win16/dialog.h"
#include "platform/win16/win16.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace win16 {

System::System(pc::Machine& machine, WindowsDevice& device, std::string windows_directory)
    : machine_(machine), device_(device), windows_directory_(std::move(windows_directory)) {
    while (!windows_directory_.empty() && windows_directory_.back() == '\\')
        windows_directory_.pop_back();
    install_builtin_modules(*this);
    install_system_classes(*this);
}

System::~System() {
    // Libraries still loaded when Windows ends get their WEP, the last loaded first.
    SystemBinding binding(*this);
    // The handles are copied first, since FreeLibrary can remove entries from the map being
    // walked.
    std::vector<HMODULE> loaded;
    for (const auto& [handle, module] : modules)
        if (!module->builtin) loaded.push_back(handle);
    // Module handles are given out in rising steps of 0x10, so descending order is last loaded
    // first.
    std::sort(loaded.begin(), loaded.end(), std::greater<>());
    for (HMODULE h : loaded) {
        while (auto* m = module(h)) {
            const int before = m->usage;
            try {
                win16::FreeLibrary(h);
            } catch (...) {
                // An exception must not leave a destructor; this library is given up and the next
                // one tried.
                break;
            }
            // A use count that did not drop would keep this loop going forever.
            if (module(h) && module(h)->usage == before) break;
        }
    }
}

HTASK System::start_task(std::string name, std::string directory) {
    const HTASK h = next_task_;
    next_task_ = static_cast<HTASK>(next_task_ + 0x10);
    auto task = std::make_unique<Task>();
    task->handle = h;
    task->name = std::move(name);
    task->directory = std::move(directory);
    tasks[h] = std::move(task);
    // The first task started becomes current; later ones wait for a TaskSwitch or for the current
    // task to end.
    if (current_task_ == 0) current_task_ = h;
    return h;
}

void System::end_task(HTASK handle) {
    std::vector<HWND> own;
    for (const auto& [h, w] : windows)
        if (w->task == handle && w->parent == 0) own.push_back(h);
    {
        // The windows are destroyed as their own task, and the scope closes before the task is
        // erased. Destroying one window may take others with it, hence the fresh lookup of each
        // handle.
        TaskSwitch as(*this, handle);
        for (HWND h : own)
            if (window(h)) win16::DestroyWindow(h);
    }
    tasks.erase(handle);
    if (current_task_ == handle) current_task_ = tasks.empty() ? 0 : tasks.begin()->first;
}

Task* System::task(HTASK handle) {
    auto it = tasks.find(handle);
    return it == tasks.end() ? nullptr : it->second.get();
}

Task& System::current_task() {
    if (auto* t = task(current_task_)) return *t;
    throw std::logic_error("no Windows task is running");
}

System::TaskSwitch::TaskSwitch(System& system, HTASK task)
    : system_(system), previous_(system.current_task_) {
    // An unknown handle leaves the current task as it is; the destructor then restores the same
    // value.
    if (system.task(task)) system.current_task_ = task;
}

System::TaskSwitch::~TaskSwitch() {
    system_.current_task_ = previous_;
}

bool System::run_other_tasks() {
    bool ran = false;
    std::vector<HTASK> others;
    for (const auto& [h, t] : tasks)
        if (h != current_task_) others.push_back(h);
    // Walks a copy of the handles, as a dispatched message may start or end tasks. The message
    // leaves its queue before the dispatch, so a nested call cannot deliver it twice.
    for (HTASK h : others) {
        Task* t = task(h);
        if (!t || t->queue.empty()) continue;
        MSG msg = t->queue.front();
        t->queue.pop_front();
        TaskSwitch as(*this, h);
        win16::DispatchMessage(&msg);
        ran = true;
    }
    return ran;
}

void System::wait_for_input() {
    auto& dos = dos::current();
    // The waiting time is charged to the machine even when no key follows.
    machine_.spend(dos::key_wait);
    auto* keyboard = dos.keyboard();
    std::optional<dos::Key> key = keyboard ? keyboard->next() : std::nullopt;
    if (!key)
        throw dos::KeysExhausted{modal_.empty() ? "in a Windows program's window"
                                                : modal_waiting(*this, modal_.back())};
    // While a dialog or message box is up it takes the key directly, and the focus window gets
    // nothing.
    if (!modal_.empty()) {
        modal_key(*this, modal_.back(), *key);
        return;
    }
    HWND target = focus_ ? focus_ : active_;
    Window* w = window(target);
    if (!w) return;
    if (key->kind == dos::Key::Kind::Extended && key->scan == dos::scan::AltF4) {
        HWND top = target;
        // Climbs from a focused control to its top window. It stops at a popup, whose parent field
        // holds its owner.
        for (Window* p = window(top); p && p->parent && (p->style & WS_CHILD); p = window(top))
            top = p->parent;
        win16::PostMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    }
    if (key->kind == dos::Key::Kind::Character) {
        win16::PostMessage(target, WM_CHAR, key->code, 1);
    } else if (key->kind == dos::Key::Kind::Extended) {
        win16::PostMessage(target, WM_KEYDOWN, key->scan, 1);
    }
}

Window* System::window(HWND handle) {
    auto it = windows.find(handle);
    return it == windows.end() ? nullptr : it->second.get();
}

HWND System::new_window_handle() {
    do {
        // The first handle is 0x1004. After 0xFEFC the count wraps to 0x1000, and handles still in
        // use are skipped.
        next_window_ = static_cast<WORD>(next_window_ + 4);
        if (next_window_ < 0x1000 || next_window_ >= 0xFF00) next_window_ = 0x1000;
    } while (windows.contains(next_window_));
    return next_window_;
}

std::vector<HWND> System::top_level_windows() const {
    std::vector<HWND> found;
    for (const auto& [h, w] : windows)
        if (!(w->style & WS_CHILD)) found.push_back(h);
    return found;
}

std::vector<HWND> System::children(HWND parent) const {
    std::vector<HWND> found;
    for (const auto& [h, w] : windows)
        if ((w->style & WS_CHILD) && w->parent == parent) found.push_back(h);
    return found;
}

WindowClass* System::find_class(std::string_view name, HINSTANCE instance) {
    // A class of the caller's own instance wins over a system class (instance 0) of the same name,
    // so a program can register its own BUTTON.
    for (auto& c : classes)
        if (equal_nocase(c.name, name) && c.instance == instance) return &c;
    for (auto& c : classes)
        if (equal_nocase(c.name, name) && c.instance == 0) return &c;
    return nullptr;
}

Module* System::module(HMODULE handle) {
    auto it = modules.find(handle);
    return it == modules.end() ? nullptr : it->second.get();
}

Module* System::module_by_name(std::string_view name) {
    for (auto& [h, m] : modules)
        if (equal_nocase(m->name, name)) return m.get();
    return nullptr;
}

HMODULE System::new_module_handle() {
    next_module_ = static_cast<WORD>(next_module_ + 0x10);
    return next_module_;
}

System& current_system() {
    if (!pc::Current<System>::bound) throw std::logic_error("no Windows is running");
    return *pc::Current<System>::bound;
}

bool has_current_system() {
    return pc::Current<System>::bound != nullptr;
}

} // namespace win16
