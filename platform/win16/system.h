// The running Windows of one virtual PC: modules, tasks and their message queues, window
// classes and windows, dialogs, global memory and atoms, open files and installable drivers.
// WIN.COM makes one over the current machine and DOS for as long as Windows runs; the calls of
// win16.h (and the DLLs' imports) reach the bound one. The machine file's [windows] table and
// the journal of what Windows did for the report live in a device of the machine, so they
// outlast a Windows session.
#pragma once
#include "platform/bus/machine.h"
#include "platform/dos/text.h"
#include "platform/win16/api/types.h"
#include "platform/win16/module.h"
#include "platform/win16/module_images.h"
#include "platform/win16/resource_script.h"

#include <any>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace win16 {

// The machine file's [windows] table.
struct Settings {
    int version_major = 3;
    int version_minor = 10;
    bool program_manager = true;
    bool refuse_dde = false; // Program Manager acknowledges every command negatively
    // The switcher driver's answer to the query-configure message; nullopt: no driver.
    std::optional<std::int32_t> switcher_driver = 1;
    bool switcher_close_fails = false; // its close answers 0
    int screen_width = 640;
    int screen_height = 480;
};

// ---- Journal: what the report's Windows part shows ---------------------------------------
struct StringVariable {
    WORD id;
    std::string text;
    bool operator==(const StringVariable&) const = default;
};
struct NumberVariable {
    WORD id;
    std::int32_t value;
    bool operator==(const NumberVariable&) const = default;
};
struct VariableTables {
    std::vector<StringVariable> strings;
    std::vector<NumberVariable> numbers;
    bool operator==(const VariableTables&) const = default;
};
struct ScriptCallEvent {
    std::string module, function;
    VariableTables before, after;
    LONG result = 0;
};
struct DdeEvent {
    std::string command;
    bool positive = false;
};
struct MessageBoxEvent {
    std::string caption, text;
    UINT style = 0;
    int result = 0;
    bool answered = true; // false: the run ended while it was up (the keys ran out)
};
struct DialogEvent {
    std::string module, name;
    int result = 0;
    bool answered = true;
};
struct ModuleEvent {
    std::string name; // as asked for
    std::string path; // the file found, '' when none
    bool loaded = false;
    std::string error;
};
using Event = std::variant<ScriptCallEvent, DdeEvent, MessageBoxEvent, DialogEvent, ModuleEvent>;

// The machine's Windows: its settings, the journal of the run and the modules it maps.
class WindowsDevice : public pc::Device {
  public:
    Settings settings;
    std::vector<Event> journal;
    ModuleImages images;
};

// A built-in installable driver (the switcher card's), found by its file's base name.
using DriverFactory = std::function<DRIVERPROC(const Settings&)>;
void register_builtin_driver(std::string name, DriverFactory factory);

// ---- State ---------------------------------------------------------------------------------
struct Task {
    HTASK handle = 0;
    std::string name;
    std::string directory; // the program's directory, 'C:\WINDOWS'
    std::deque<MSG> queue;
    bool quit_posted = false;
    int quit_code = 0;
};

struct WindowClass {
    std::string name;
    HINSTANCE instance = 0; // 0: a system class (BUTTON, STATIC, the dialog class)
    WNDCLASS wc{};
};

struct DialogState {
    DLGPROC proc = nullptr;
    bool ended = false;
    int result = 0;
    HWND owner = 0;
    bool owner_was_enabled = false;
};

struct Window {
    HWND handle = 0;
    HTASK task = 0;
    std::string class_name;
    WNDPROC proc = nullptr;
    std::string title;
    DWORD style = 0;
    RECT rect{};
    HWND parent = 0; // child windows: the parent; popups: the owner
    HINSTANCE instance = 0;
    int id = 0; // child control id
    bool enabled = true;
    bool visible = false;
    bool destroying = false;
    UINT check = 0; // buttons
    std::unique_ptr<DialogState> dialog;
    std::any data; // what the window's program keeps with it, as in its extra bytes
};

struct Module {
    HMODULE handle = 0;
    std::string name; // upper case, "SETUPAUX"
    std::string path; // DOS path of the file, "A:\SETUPAUX.DLL"; built-ins "KERNEL.EXE"
    std::string description;
    int usage = 0;
    bool builtin = false;
    WORD heap_size = 0;
    WORD expected_version = 0;
    int data_locks = 0;      // the data segment's lock count
    bool local_heap = false; // LocalInit succeeded on its data segment
    std::vector<ExportEntry> exports;
    std::vector<std::string> owned_names; // storage for built-in export names
    std::shared_ptr<void> library;        // dlopen handle (closed last)
    const ModuleDefinition* definition = nullptr;
    std::filesystem::path image;       // the build's library it was mapped from
    std::vector<HMODULE> dependencies; // the modules it imports (one use of each), freed with it
    std::vector<std::pair<std::string, WORD>> imports; // (module, ordinal), as bound
    std::optional<ResourceScript> resources;
};

struct GlobalBlock {
    UINT flags = 0;
    std::vector<unsigned char> data;
    int locks = 0;
    HTASK owner = 0;
};

struct AtomEntry {
    std::string name;
    int references = 0;
};

struct OpenFileEntry {
    std::string path;
    std::vector<char> data;
    long position = 0;
    bool writable = false;
    bool dirty = false;
};

struct OpenDriver {
    std::string alias;
    DRIVERPROC proc = nullptr;
    DWORD id = 0;
};

class System {
  public:
    // `windows_directory`: 'C:\WINDOWS', where WIN.COM lies.
    System(pc::Machine& machine, WindowsDevice& device, std::string windows_directory);
    ~System();
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    pc::Machine& machine() { return machine_; }
    WindowsDevice& device() { return device_; }
    const Settings& settings() const { return device_.settings; }
    void record(Event event) { device_.journal.push_back(std::move(event)); }

    const std::string& windows_directory() const { return windows_directory_; }
    std::string system_directory() const { return windows_directory_ + "\\SYSTEM"; }

    // ---- Tasks ---------------------------------------------------------------------------
    HTASK start_task(std::string name, std::string directory);
    void end_task(HTASK task); // destroys its windows
    Task* task(HTASK handle);
    Task& current_task();
    HTASK current_task_handle() const { return current_task_; }
    // Makes `task` current for a scope (a message sent to another task's window).
    class TaskSwitch {
      public:
        TaskSwitch(System& system, HTASK task);
        ~TaskSwitch();
        TaskSwitch(const TaskSwitch&) = delete;
        TaskSwitch& operator=(const TaskSwitch&) = delete;

      private:
        System& system_;
        HTASK previous_;
    };

    // Lets the other tasks run: each takes and dispatches one message of its queue, as its own
    // message loop would. True when any of them ran.
    bool run_other_tasks();
    // Waits for input: takes the next key and hands it to the active window (its task's queue)
    // or to the modal dialog or message box. Throws dos::KeysExhausted when there is none.
    void wait_for_input();

    // ---- Windows -------------------------------------------------------------------------
    Window* window(HWND handle);
    HWND new_window_handle();
    std::vector<HWND> top_level_windows() const;
    std::vector<HWND> children(HWND parent) const;
    HWND active_window() const { return active_; }
    void set_active_window(HWND window) { active_ = window; }
    HWND focus() const { return focus_; }
    void set_focus(HWND window) { focus_ = window; }
    // The modal dialogs and message boxes now up, innermost last.
    std::vector<HWND>& modal_stack() { return modal_; }

    WindowClass* find_class(std::string_view name, HINSTANCE instance);
    // The atom of the next class registered, from 0xC100 up as in every Windows session.
    ATOM new_class_atom() { return next_class_atom_++; }

    // ---- Modules -------------------------------------------------------------------------
    Module* module(HMODULE handle);
    Module* module_by_name(std::string_view name);
    HMODULE new_module_handle();

    // ---- Cursor --------------------------------------------------------------------------
    HCURSOR cursor() const { return cursor_; }
    void set_cursor(HCURSOR cursor) { cursor_ = cursor; }
    std::vector<HCURSOR>& cursor_history() { return cursor_history_; }

    // Test hooks: room left in a data segment for a local heap, room for global blocks.
    std::uint32_t local_heap_room = 0xF000;
    std::uint32_t global_room = 0x100000;

    std::map<HWND, std::unique_ptr<Window>> windows;
    std::vector<WindowClass> classes;
    std::map<HMODULE, std::unique_ptr<Module>> modules;
    std::map<HTASK, std::unique_ptr<Task>> tasks;
    std::map<HGLOBAL, GlobalBlock> globals;
    std::map<ATOM, AtomEntry> atoms;
    std::map<HFILE, OpenFileEntry> files;
    std::map<HDRVR, OpenDriver> drivers;
    std::map<HLOCAL, std::vector<unsigned char>> locals;
    int proc_instances = 0; // live procedure instances
    int proc_instances_made = 0;
    bool exit_requested = false; // ExitWindows was called

  private:
    pc::Machine& machine_;
    WindowsDevice& device_;
    std::string windows_directory_;
    HTASK current_task_ = 0;
    HWND active_ = 0;
    HWND focus_ = 0;
    HCURSOR cursor_ = 0;
    std::vector<HCURSOR> cursor_history_;
    std::vector<HWND> modal_;
    WORD next_window_ = 0x1000;
    WORD next_module_ = 0x0100;
    WORD next_task_ = 0x2000;
    ATOM next_class_atom_ = 0xC100;
};

// ExitWindows ends Windows: WIN.COM, which started it, catches this and returns to DOS.
struct WindowsExit {
    DWORD code;
};

void install_system_classes(System& system);

// The Windows the calls of win16.h reach. Throws std::logic_error when none is bound.
System& current_system();
bool has_current_system();

using SystemBinding = pc::Binding<System>;

// Windows' ANSI case of the ASCII letters, as DOS compares names.
using dos::upper;
inline bool equal_nocase(std::string_view a, std::string_view b) {
    return dos::iequals(a, b);
}

} // namespace win16
