// The DOS of one virtual PC, over a PC folder whose single-letter subfolders are its drives
// (A/, C/, ...). It owns the drives' current directories, the environment, the open files and
// handles, the loaded character devices, the running programs and their far heaps, the
// console text and the keyboard. The calls of dos.h reach the current System (SystemBinding).
//
// A typical run, as the launcher makes it:
//
//   pc::Machine machine;
//   dos::System dos(machine, "mypc", {.heap = 65536});
//   dos.set_keyboard(std::make_shared<dos::ScriptKeyboard>(dos::parse_key_script(k).keys));
//   dos.boot();                                   // CONFIG.SYS drivers, AUTOEXEC.BAT
//   dos::RunOutcome r = dos.run("A:\\SETUP.EXE", {"/debug"});
//   if (r.end == dos::RunOutcome::End::Exec) r = dos.run(*r.exec);
//
// run() binds the machine and this System for the duration of the program; tests that call
// dos.h directly bind them with pc::MachineBinding and dos::SystemBinding.
//
// Memory: DOS and its buffers take conventional memory below segment 0x0800. A program gets
// 64 KB from its PSP (its data segment in the small model, what segread gives; bytes 0x100 to
// 0xFFFF are the program's own for data it passes by far pointer, its stack frames of dos.h
// growing down from the top), then its far heap of the heap setting. A program started by another
// goes above its parent's heap. A program that does not fit below 640 KB cannot be started.
#pragma once
#include "platform/bus/binding.h"
#include "platform/dos/device.h"
#include "platform/dos/faults.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/process.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {
class Machine;
}

namespace dos {

struct Settings {
    std::uint32_t heap = 65536; // machine file [dos] heap: bytes a program can allocate
};

// How a program started by System::run ended.
struct RunOutcome {
    enum class End {
        Exit,     // exit(status) or a return from main; `status` holds it (0-255)
        Restart,  // the PC was restarted (pc::MachineRestart); `warm` tells which kind
        Exec,     // the program replaced itself; `exec` says by what
        NoKeys,   // it waited for a key and the keyboard had none left
        PowerCut, // fault injection cut the power (faults.h)
        Error,    // it could not be started or failed inside; `error` says why
    };
    End end = End::Error;
    int status = 0;
    bool warm = false;
    std::optional<ProgramReplaced> exec;
    std::string program;           // argv[0]: the program's full DOS path
    std::vector<std::string> args; // argv[1..]
    std::string console;           // everything written to standard output, children too
    std::string error;
    std::string waiting; // NoKeys: where the program waited for a key ("at the DOS keyboard")
    std::uint64_t file_operations = 0; // counted file operations of the run (faults.h)
};
// "exit", "restart", "exec", "no-keys", "power-cut", "error".
std::string_view end_name(RunOutcome::End end);

// The built-in programs that stub files name (stub.h). Process-wide, looked up without regard
// to case; registering a name again replaces the entry. Call it explicitly.
void register_program(std::string name, ProgramEntry entry);
ProgramEntry find_program(std::string_view name);

class System {
  public:
    System(pc::Machine& machine, std::filesystem::path pc_folder, Settings settings = {});
    ~System();
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    pc::Machine& machine() { return machine_; }
    const std::filesystem::path& folder() const { return folder_; }
    const Settings& settings() const { return settings_; }
    void set_heap_size(std::uint32_t bytes) { settings_.heap = bytes; }

    // ---- Boot ------------------------------------------------------------------------------
    // Starts DOS afresh: closes every file and handle, unloads the devices, empties the
    // environment, makes the boot drive (C:, else A:) current with every drive at its root,
    // then reads CONFIG.SYS (DEVICE= and DEVICEHIGH= lines load the drivers their files name)
    // and AUTOEXEC.BAT (PATH and SET) from the boot drive's root. The machine itself is reset
    // by whoever restarts it (Machine::reset), not here.
    void boot();
    // What boot() noticed and skipped ("C:\CONFIG.SYS line 3: C:\X.SYS is not a driver").
    const std::vector<std::string>& boot_messages() const { return boot_messages_; }
    // The parameters of the DEVICE= line whose driver is being loaded ("NTSC SQP HARD"); empty
    // outside a driver factory.
    std::string_view device_line() const { return device_line_; }

    // ---- Programs --------------------------------------------------------------------------
    // The process boundary. Loads the program file at `dos_path` (relative paths from the
    // current drive and directory; without an extension .COM, .EXE, .BAT are tried), calls its
    // entry with argv[0] = the path made full ('A:\SETUP.EXE', the caller's letter case kept)
    // and `args` after it, and reports how it ended. Every end of the program, its children's
    // ends that end the PC (restart, power cut, keys exhausted) and any exception it lets out
    // come back here; its files are closed and its heap freed.
    RunOutcome run(std::string dos_path, std::vector<std::string> args);
    // Starts what an exec asked for (its args[0] is dropped: DOS passes the path instead).
    RunOutcome run(const ProgramReplaced& exec);
    // Programs running now: 0 outside run(), 1 inside the first, 2 in a spawnv child, ...
    int depth() const;

    // ---- Console and keyboard --------------------------------------------------------------
    void set_keyboard(std::shared_ptr<KeyboardSource> keyboard) { keyboard_ = std::move(keyboard); }
    KeyboardSource* keyboard() const { return keyboard_.get(); }
    // Function 08h (see dos::getch). Click keys are skipped: they are for Windows dialogs.
    int getch();
    // Standard output. The text is kept (console()) and handed to the sink, if any (the
    // screen, which shows it as DOS would).
    void write_console(std::string_view text);
    const std::string& console() const { return console_; }
    void set_console_sink(std::function<void(std::string_view)> sink) { sink_ = std::move(sink); }

    // ---- Environment -----------------------------------------------------------------------
    const char* getenv(std::string_view name) const;
    // Sets a variable (name upper-cased); an empty value removes it.
    void setenv(std::string_view name, std::string value);
    const std::map<std::string, std::string>& environment() const { return env_; }

    // ---- Drives and paths ------------------------------------------------------------------
    // The host folder of a drive letter (any case), when the PC has that drive.
    std::optional<std::filesystem::path> drive_folder(char letter) const;
    // Where a DOS path leads on the host (the file, or where it would be created), when it
    // resolves inside its drive and is not a device. For the launcher and tests.
    std::optional<std::filesystem::path> host_path(std::string_view dos_path) const;
    // 'C:\WINDOWS'.
    std::string current_directory() const;

    // ---- Character devices -----------------------------------------------------------------
    // Loads a registered driver as a DEVICE= line would; false when none has that name.
    bool load_driver(std::string_view name, unsigned version, std::string_view parameters = {});
    void install_device(std::unique_ptr<CharacterDevice> device);
    CharacterDevice* find_device(std::string_view name) const;

    // ---- Faults and errors -----------------------------------------------------------------
    Faults& faults() { return faults_; }
    // DOS error code of the last failed call (2 file not found, 3 path not found, 5 access
    // denied, ...), 0 when none failed yet.
    int last_error() const { return last_error_; }

    // Bytes the running program could still allocate in one block.
    std::uint32_t heap_largest_free() const;

    // The internals of the file, process and device layers of this folder (state.h).
    struct State;
    State& state() { return *state_; }

  private:
    friend struct State;
    void install_services(); // INT 21h on the machine (int21.cpp)
    void read_config_sys(const std::string& root);
    void read_autoexec_bat(const std::string& root);
    // Each line of a boot drive file (CONFIG.SYS) with its number from 0, when it is there.
    void boot_lines(const std::string& dos_path,
                    const std::function<void(std::size_t, std::string_view)>& each);
    pc::Machine& machine_;
    std::filesystem::path folder_;
    Settings settings_;
    std::unique_ptr<State> state_;
    std::map<std::string, std::string> env_;
    std::shared_ptr<KeyboardSource> keyboard_;
    std::function<void(std::string_view)> sink_;
    std::string console_;
    std::vector<std::string> boot_messages_;
    std::string device_line_;
    Faults faults_;
    int last_error_ = 0;
};

// The DOS the calls of dos.h reach. Throws std::logic_error when none is bound.
System& current();
bool has_current();

using SystemBinding = pc::Binding<System>;

} // namespace dos
