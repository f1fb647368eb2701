/*
 * Builds a System on win_main's own stack and binds it as the running Windows until win_main
 * returns. The shell is created when the settings ask for it and one has been registered; then
 * either messages are pumped until the shell's window is gone, or the named program is spawned
 * inside a task of its own.
 */
#include "platform/win16/wincom.h"

#include "platform/dos/dos.h"
#include "platform/dos/process.h"
#include "platform/dos/system.h"
#include "platform/win16/desktop.h"
#include "platform/win16/system.h"
#include "platform/win16/win16.h"

#include <string>
#include <vector>

namespace win16 {

namespace {

ShellStart& shell_start() {
    static ShellStart start = nullptr;
    return start;
}

HWND start_shell(System& s) {
    return shell_start() ? shell_start()(s) : 0;
}

// "C:\WINDOWS\WIN.COM" gives "C:\WINDOWS". "C:\WIN.COM" is cut to "C:" and gets its backslash
// back, since a bare "C:" means the drive's current directory in DOS.
std::string directory_of(std::string_view path) {
    const auto slash = path.find_last_of('\\');
    if (slash == std::string_view::npos) {
        char cwd[260] = {};
        return dos::getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string("C:\\WINDOWS");
    }
    std::string dir(path.substr(0, slash));
    if (dir.size() == 2 && dir[1] == ':') dir += '\\';
    return dir;
}

// The colon also ends the directory part, so "C:setup.exe" gives "SETUP" just as
// "C:\APPS\setup.exe" does.
std::string name_of(std::string_view path) {
    const auto slash = path.find_last_of("\\:");
    std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return upper(base.substr(0, base.find('.')));
}

// Without a program, Windows is Program Manager waiting for the user; closing it ends Windows.
void run_shell(System& s, HWND shell) {
    s.set_active_window(shell);
    while (IsWindow(shell)) {
        bool ran = false;
        for (auto& [handle, task] : s.tasks) {
            if (task->queue.empty()) continue;
            MSG msg = task->queue.front();
            // Popped before dispatch, because the handler may pump or post to this same queue.
            task->queue.pop_front();
            System::TaskSwitch as(s, handle);
            DispatchMessage(&msg);
            ran = true;
            // One message per pass: its handler may change the task map or destroy the shell, so
            // both are looked at afresh.
            break;
        }
        if (ran) continue;
        draw_desktop(s);
        s.wait_for_input();
    }
}

} // namespace

int win_main(int argc, char** argv) {
    pc::Machine& machine = pc::current_machine();
    WindowsDevice* device = machine.find<WindowsDevice>();
    if (!device) device = &machine.add<WindowsDevice>();
    System windows(machine, *device, directory_of(argv[0]));
    SystemBinding binding(windows);
    const HWND shell = windows.settings().program_manager ? start_shell(windows) : 0;

    if (argc < 2) {
        if (shell) run_shell(windows, shell);
        return 0;
    }
    std::vector<const char*> args(argv + 1, argv + argc);
    args.push_back(nullptr);
    const HTASK task = windows.start_task(name_of(argv[1]), directory_of(argv[1]));
    int status = 0;
    try {
        System::TaskSwitch as(windows, task);
        status = dos::spawnv(argv[1], args.data());
    } catch (const WindowsExit&) {
        return 0;
    }
    if (status == -1) {
        dos::printf("Cannot find file %s (or one of its components).\n", argv[1]);
        return 1;
    }
    return 0;
}

void register_shell(ShellStart start) {
    shell_start() = start;
}

} // namespace win16
