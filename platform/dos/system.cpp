/*
 * Starts a DOS session over a folder of virtual drives and keeps its state: open files, drivers,
 * processes, environment and keyboard. A boot clears the state of the last one, then reads
 * CONFIG.SYS for drivers and AUTOEXEC.BAT for variables, both through one line reader. Program
 * paths go through one resolver, which tells device names from disk files before a drive folder is
 * touched. A driver file is only a stub, whose name is looked up in a registry, so drivers must be
 * registered before the boot that loads them.
 */
#include "platform/dos/system.h"

#include "platform/dos/text.h"

#include "platform/bus/machine.h"
#include "platform/bus/pc.h"
#include "platform/dos/state.h"
#include "platform/dos/stub.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace dos {

namespace {

// Conventional memory below this segment is DOS's own (kernel, buffers, the shell).
constexpr std::uint16_t first_program_segment = 0x0800;

// The map is a local static, built on the first call, so a registration made during static
// initialisation of another source file still finds it ready.
std::map<std::string, ProgramEntry>& programs() {
    static std::map<std::string, ProgramEntry> registry;
    return registry;
}

std::map<std::string, DriverFactory>& drivers() {
    static std::map<std::string, DriverFactory> registry;
    return registry;
}

// %NAME% replaced by the variable's value (nothing when unset); %% is one %.
std::string expand(std::string_view text, const System& system) {
    // With PATH set to C:\DOS, "%PATH%;C:\WIN" becomes "C:\DOS;C:\WIN". Values are inserted as
    // they are and not expanded again.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        const auto close = text.find('%', i + 1);
        // A % without a partner is no variable: it and the rest of the text are copied unchanged,
        // so "50% off" stays as it is.
        if (close == std::string_view::npos) {
            out += text.substr(i);
            break;
        }
        if (close == i + 1) {
            out += '%';
        } else if (const char* value = system.getenv(text.substr(i + 1, close - i - 1))) {
            out += value;
        }
        // Continue after the closing %, or it would be taken for the start of another name.
        i = close;
    }
    return out;
}

// The leading letters of a command line and what follows them.
std::pair<std::string, std::string_view> command_word(std::string_view line) {
    // "device=C:\V.SYS" gives "DEVICE" and "=C:\V.SYS". The second part is a view into `line` and
    // must not outlive it; a line that starts with no letter gives an empty word.
    std::size_t n = 0;
    while (n < line.size() && std::isalpha(static_cast<unsigned char>(line[n])))
        ++n;
    return {paths::upper(line.substr(0, n)), line.substr(n)};
}

} // namespace

// ---- registries --------------------------------------------------------------------------

void register_program(std::string name, ProgramEntry entry) {
    // Names are kept in lower case and looked up the same way, so case does not matter.
    // Registering a name again replaces its entry.
    programs()[lower(name)] = entry;
}

ProgramEntry find_program(std::string_view name) {
    const auto it = programs().find(lower(name));
    return it == programs().end() ? nullptr : it->second;
}

void register_driver(std::string name, DriverFactory factory) {
    drivers()[lower(name)] = std::move(factory);
}

const DriverFactory* find_driver(std::string_view name) {
    const auto it = drivers().find(lower(name));
    // The pointer leads into the map itself. Later registrations of other names leave it valid, as
    // map nodes do not move.
    return it == drivers().end() ? nullptr : &it->second;
}

std::string_view end_name(RunOutcome::End end) {
    switch (end) {
    case RunOutcome::End::Exit: return "exit";
    case RunOutcome::End::Restart: return "restart";
    case RunOutcome::End::Exec: return "exec";
    case RunOutcome::End::NoKeys: return "no-keys";
    case RunOutcome::End::PowerCut: return "power-cut";
    case RunOutcome::End::Error: return "error";
    }
    // Reached only by a value outside the enumeration. Without a default case above, the compiler
    // can warn when a new end is not named.
    return "error";
}

// ---- binding -----------------------------------------------------------------------------

System& current() {
    if (!pc::Current<System>::bound) throw std::logic_error("no DOS is bound to this thread");
    return *pc::Current<System>::bound;
}

bool has_current() {
    return pc::Current<System>::bound != nullptr;
}

// ---- state -------------------------------------------------------------------------------

File::~File() {
    if (fd < 0) return;
    // Closed at the end of its program however it ended (a power cut too): what the program
    // wrote reaches the disk, as when every write went there at once.
    for (std::string_view rest(pending.data(), pending.size()); !rest.empty();) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // A write may take only part of the bytes; the loop goes on with what is left.
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    ::close(fd);
}

std::vector<std::string> System::State::device_names() const {
    std::vector<std::string> names{"NUL",  "CON",  "PRN",  "AUX",  "CLOCK$", "COM1",
                                   "COM2", "COM3", "COM4", "LPT1", "LPT2",   "LPT3"};
    // Loaded drivers add their names to the built-in ones, so a program can open a device only
    // once its driver is installed.
    for (const auto& device : devices)
        names.emplace_back(device->name());
    return names;
}

std::optional<paths::DosPath> System::State::absolute(std::string_view path) {
    int error = 0;
    // For a drive not used yet, cwd[letter] makes an empty component list, which stands for its
    // root directory.
    auto dos = paths::absolute(
        path, drive, [this](char letter) { return cwd[letter]; }, error);
    if (!dos) fail(error);
    return dos;
}

// Success does not mean that the file exists: callers look at `device` first, then at
// `where.exists`. A device target keeps a null `drive`, which open_file() turns into ENOENT.
std::optional<System::State::Target> System::State::resolve(std::string_view path) {
    auto dos = absolute(path);
    if (!dos) return std::nullopt;
    Target target{*dos, std::nullopt, {}};
    // Only the last component is compared, so C:\DOS\NUL is the device NUL. This comes before the
    // drive is opened, so a device name works even with a drive letter that has no folder.
    if (!dos->parts.empty())
        if (auto device = paths::device_of(dos->parts.back(), device_names())) {
            target.device = device;
            return target;
        }
    paths::Drive* on = open_drive(dos->drive);
    if (!on) {
        fail(paths::invalid_drive);
        return std::nullopt;
    }
    int error = 0;
    const auto where = paths::locate(*on, *dos, error);
    if (!where) {
        fail(error);
        return std::nullopt;
    }
    target.where = *where;
    target.drive = on;
    return target;
}

paths::Drive* System::State::open_drive(char letter) {
    letter = paths::upper(letter);
    // An opened drive is reused until boot() clears the map. Targets hold pointers to these
    // entries, so none may be kept across a boot.
    if (const auto open = drives.find(letter); open != drives.end()) return &open->second;
    auto opened = paths::open_drive(sys.folder_, letter);
    if (!opened) return nullptr;
    return &drives.emplace(letter, std::move(*opened)).first->second;
}

std::optional<std::string> System::State::read_small(const Target& target, std::size_t max_size) {
    const beneath::Fd fd{open_file(target, O_RDONLY)};
    if (!fd) return std::nullopt;
    // One byte more than allowed, to tell a full file from one that is too long: with max_size
    // 4096, a file of 4096 bytes passes, while a longer one fills all 4097 and is refused.
    std::string bytes(max_size + 1, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > max_size) return std::nullopt;
    bytes.resize(got);
    return bytes;
}

void System::State::forget_folders() {
    for (auto& [letter, on] : drives)
        on.forget();
}

int System::State::open_file(const Target& target, int flags, mode_t mode) {
    // Checked first because a target that names a device has no drive to open the file on.
    if (!target.drive) {
        errno = ENOENT;
        return -1;
    }
    // O_NONBLOCK: a pipe put in the file's place since the look-up must not make DOS wait.
    beneath::Fd fd;
    do {
        fd = target.drive->open(target.where.relative, flags | O_NONBLOCK | O_NOCTTY, mode);
    } while (!fd && errno == EINTR);
    if (!fd) return -1;
    // The open descriptor is examined, not the path, so the answer holds for the very file that
    // was opened even if the path has been replaced meanwhile. Directories and pipes are turned
    // away here.
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        errno = ENOENT;
        return -1;
    }
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    // From here the caller owns the descriptor and has to close it.
    return fd.release();
}

bool System::State::faulted_as_planned(const char* call, Operation kind, File* file,
                                       std::string_view path, std::string_view to) {
    // What the fault struck is worked out only when one fires: counting stays cheap.
    const auto struck = [&](std::optional<FaultError> error) {
        // An empty path stays empty, and one that cannot be made absolute is recorded as the
        // program gave it.
        const auto full = [&](std::string_view given) {
            const auto dos = given.empty() ? std::nullopt : absolute(given);
            return dos ? dos->text() : std::string(given);
        };
        StruckOperation record;
        // The record is made after count() has run for this operation, not before.
        record.operation = sys.faults_.operations();
        record.kind = kind;
        record.error = error;
        record.call = call;
        record.path = file ? file->path : full(path);
        record.to = full(to);
        record.program = running().program;
        sys.faults_.add_struck(std::move(record));
    };
    std::optional<FaultError> error;
    try {
        error = sys.faults_.count(kind);
    } catch (const PowerCut&) {
        // A power cut is recorded without an error code, then thrown on: the program gets no
        // result from this call.
        struck(std::nullopt);
        throw;
    }
    if (!error) return false;
    // Recorded before fail(), because making the paths absolute can itself set last_error; the
    // fault's own code has to be the last one set.
    struck(error);
    fail(dos_error_code(*error));
    // The stream keeps its error flag as well, beside the code in last_error.
    if (file) file->error = true;
    return true;
}

File* System::State::find(File* file) const {
    // Only addresses are compared, so a pointer that is not in the table gives nullptr without
    // being read through.
    for (const auto& f : files)
        if (f.get() == file) return file;
    return nullptr;
}

void System::State::close_owned_by(int process_id) {
    // Erasing a File runs its destructor, which writes the pending bytes and closes the
    // descriptor. Handles are plain records without one, so the loop below closes theirs by hand.
    std::erase_if(files, [&](const auto& f) { return f->owner == process_id; });
    for (auto it = handles.begin(); it != handles.end();) {
        if (it->second.owner == process_id) {
            // A handle to a loaded device has no descriptor; its fd stays -1.
            if (it->second.fd >= 0) ::close(it->second.fd);
            // erase() gives the next entry; the old iterator is no longer valid.
            it = handles.erase(it);
        } else {
            ++it;
        }
    }
}

void System::State::close_all() {
    // As in close_owned_by(), streams close themselves and write out what is pending, while
    // handles are closed one by one.
    files.clear();
    for (auto& [number, handle] : handles)
        if (handle.fd >= 0) ::close(handle.fd);
    handles.clear();
}

void System::State::reset_processes() {
    processes.clear();
    // The first 0x1000 paragraphs, 64 KB, are the segment that holds the PSP and the stack growing
    // down from offset 0x10000. The heap starts above it, at segment 0x1800.
    const std::uint16_t heap_start = first_program_segment + 0x1000;
    const std::uint32_t room = (pc::Machine::conventional_memory >> 4) - heap_start;
    // The heap size is rounded up to whole 16-byte paragraphs, so 100 bytes take 7, and is cut to
    // what conventional memory leaves above heap_start.
    const std::uint32_t paragraphs = std::min<std::uint32_t>((sys.settings_.heap + 15) / 16, room);
    // This entry has id 0 and no program name. It serves calls made outside any program and has to
    // stay at the bottom, since running() takes the last entry and depth() does not count the
    // first.
    processes.push_back({0, first_program_segment,
                         static_cast<std::uint16_t>(heap_start + paragraphs),
                         FarHeap(heap_start, paragraphs)});
}

// ---- System ------------------------------------------------------------------------------

System::System(pc::Machine& machine, std::filesystem::path pc_folder, Settings settings)
    : machine_(machine), folder_(std::move(pc_folder)), settings_(settings),
      state_(std::make_unique<State>(*this)) {
    // Drive C is preferred, then A. With neither folder present the letter is still C, so `drive`
    // holds a valid letter.
    state_->drive = drive_folder('C') ? 'C' : drive_folder('A') ? 'A' : 'C';
    state_->reset_processes();
    install_services();
}

System::~System() {
    // Files are closed while the state still exists, so pending output reaches the disk.
    state_->close_all();
    // The machine may outlive us: INT 21h then finds no DOS.
    machine_.set_service(0x21, [](pc::REGS& regs, pc::SREGS&) {
        // The carry flag tells a DOS caller that the call failed, and code 1 in AX means an
        // invalid function.
        regs.x.ax = 1;
        regs.x.cflag = 1;
    });
}

void System::boot() {
    State& s = *state_;
    // Handles keep raw pointers to devices, so they go before the devices do.
    s.close_all();
    s.devices.clear();
    s.cwd.clear();
    s.pending_scan.reset();
    s.reset_processes();
    env_.clear();
    boot_messages_.clear();
    s.drives.clear();
    s.drive = drive_folder('C') ? 'C' : drive_folder('A') ? 'A' : 'C';
    const std::string root = std::string{s.drive} + ":\\";

    // Drivers come first, as on a real boot, and both files are read from the root of the boot
    // drive chosen above.
    read_config_sys(root);
    read_autoexec_bat(root);
}

// DEVICE= and DEVICEHIGH= lines load the drivers whose stubs they name; the rest of
// CONFIG.SYS (FILES=, BUFFERS=, ...) changes nothing here.
void System::read_config_sys(const std::string& root) {
    boot_lines(root + "CONFIG.SYS", [&](std::size_t n, std::string_view line) {
        // The whole word is compared, so FILES= or a line starting with ';' falls out here.
        auto [word, rest] = command_word(trim(line));
        if (word != "DEVICE" && word != "DEVICEHIGH") return;
        // boot_lines() counts from 0, people count from 1.
        const std::string where = root + "CONFIG.SYS line " + std::to_string(n + 1) + ": ";
        rest = trim(rest);
        // The equals sign is optional: "DEVICE C:\V.SYS" loads the same file as "DEVICE=C:\V.SYS".
        if (!rest.empty() && rest.front() == '=') rest = trim(rest.substr(1));
        // DEVICEHIGH's own options come before the file: /L:1,2345 /S SIZE=1A00.
        while (word == "DEVICEHIGH" && !rest.empty() &&
               (rest.front() == '/' || paths::upper(rest.substr(0, 5)) == "SIZE=")) {
            // Each pass drops one option up to the next blank. "/L:1 SIZE=1A00 C:\V.SYS /I" ends
            // as "C:\V.SYS /I", which is then split into the file and its parameters "/I".
            const auto blank = rest.find_first_of(" \t");
            rest = blank == std::string_view::npos ? std::string_view{} : trim(rest.substr(blank));
        }
        const auto blank = rest.find_first_of(" \t");
        const std::string file(rest.substr(0, blank));
        const std::string_view parameters =
            blank == std::string_view::npos ? std::string_view{} : trim(rest.substr(blank));
        if (file.empty()) {
            boot_messages_.push_back(where + "no driver file");
            return;
        }
        // resolve() sets last_error on failure, but a boot look-up must not be seen by a program,
        // so the old value is put back either way.
        const int saved = last_error_;
        const auto target = state_->resolve(file);
        state_->fail(saved);
        if (!target || target->device || !target->where.exists) {
            boot_messages_.push_back(where + file + " not found");
            return;
        }
        std::optional<Stub> stub;
        if (const auto bytes = state_->read_small(*target, stub_max_size))
            stub = parse_stub(*bytes);
        // A stub that names a program is refused too; only driver stubs load from CONFIG.SYS.
        if (!stub || stub->kind != Stub::Kind::Driver) {
            boot_messages_.push_back(where + file + " is not a driver");
            return;
        }
        if (!load_driver(stub->name, stub->version, parameters))
            boot_messages_.push_back(where + "driver '" + stub->name + "' is not built in");
    });
}

// The PATH and SET lines of AUTOEXEC.BAT; other commands are not run.
void System::read_autoexec_bat(const std::string& root) {
    boot_lines(root + "AUTOEXEC.BAT", [&](std::size_t, std::string_view text) {
        std::string_view line = trim(text);
        // A leading @ only keeps a batch line from being shown, so it is skipped.
        if (!line.empty() && line.front() == '@') line = trim(line.substr(1));
        const auto [word, rest] = command_word(line);
        // command_word() stops at the first character that is no letter, so "PATH2=X" also gives
        // the word PATH. The character after it tells them apart: '2' is no separator and the line
        // is ignored. A bare "PATH" counts as followed by a blank.
        const char after = rest.empty() ? ' ' : rest.front();
        if (word == "PATH" && (after == ' ' || after == '\t' || after == '=' || after == ';')) {
            std::string_view value = trim(rest);
            if (!value.empty() && value.front() == '=') value = trim(value.substr(1));
            if (value.empty()) return; // PATH alone shows the path
            // The PATH command stores its value upper case; "PATH ;" clears it.
            setenv("PATH", value == ";" ? "" : paths::upper(expand(value, *this)));
        } else if (word == "SET" && !rest.empty() && (after == ' ' || after == '\t')) {
            const std::string_view assignment = trim(rest);
            const auto equals = assignment.find('=');
            // A SET line without '=' or without a name assigns nothing.
            if (equals == std::string_view::npos || equals == 0) return;
            // Blanks are trimmed around the name but kept after the '=': "SET A = b" gives A the
            // value " b". "SET A=" removes A, since setenv() drops empty values.
            setenv(trim(assignment.substr(0, equals)),
                   expand(assignment.substr(equals + 1), *this));
        }
    });
}

// Read as DOS reads CONFIG.SYS and AUTOEXEC.BAT: lines ended by LF or CR LF, Ctrl-Z ends
// the file. Read in blocks, so a file of any size costs no more memory than its longest line.
void System::boot_lines(const std::string& dos_path,
                        const std::function<void(std::size_t, std::string_view)>& each) {
    const int saved = last_error_;
    const auto target = state_->resolve(dos_path);
    state_->fail(saved); // a boot's reads are no DOS calls of a program
    // A missing boot file is no error; it simply has no lines.
    if (!target || target->device || !target->where.exists || target->where.directory) return;
    const beneath::Fd fd{state_->open_file(*target, O_RDONLY)};
    if (!fd) return;
    std::string line;
    std::size_t number = 0;
    std::vector<char> block(64 * 1024);
    bool ended = false;
    while (!ended) {
        const ssize_t n = ::read(fd.get(), block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        std::string_view bytes(block.data(), static_cast<std::size_t>(n));
        // Text before the Ctrl-Z still counts, also when its line has no LF; nothing after it is
        // read.
        if (const auto z = bytes.find('\x1A'); z != std::string_view::npos) {
            bytes = bytes.substr(0, z);
            ended = true;
        }
        for (std::size_t end; (end = bytes.find('\n')) != std::string_view::npos;) {
            // `line` may already hold the start of this line from the block before. The CR is
            // taken off only after joining, so a CR LF split between two blocks is still
            // recognised.
            line.append(bytes.substr(0, end));
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // The callback sees a view of `line`, which is cleared right after, so it has to copy
            // what it wants to keep.
            each(number++, line);
            line.clear();
            bytes.remove_prefix(end + 1);
        }
        // What is left has no LF yet: it waits for the next block or for the end of the file.
        line.append(bytes);
    }
    if (!line.empty()) {
        if (line.back() == '\r') line.pop_back();
        each(number, line);
    }
}

const char* System::getenv(std::string_view name) const {
    const auto it = env_.find(paths::upper(name));
    // The pointer leads into the stored value and holds only until that variable is changed or
    // removed.
    return it == env_.end() ? nullptr : it->second.c_str();
}

void System::setenv(std::string_view name, std::string value) {
    const std::string key = paths::upper(name);
    // As with SET in DOS, an empty value removes the variable, and getenv() then gives nullptr.
    if (value.empty())
        env_.erase(key);
    else
        env_[key] = std::move(value);
}

std::optional<fs::path> System::drive_folder(char letter) const {
    return paths::drive_root(folder_, letter);
}

std::optional<fs::path> System::host_path(std::string_view dos_path) const {
    const int saved = last_error_;
    auto target = state_->resolve(dos_path);
    state_->fail(saved); // a look-up for the host is no DOS call of the program

    if (!target || target->device) return std::nullopt;
    // `where.exists` is not looked at, so a result is no proof that the file is there.
    return target->where.host;
}

std::string System::current_directory() const {
    return paths::DosPath{state_->drive, state_->cwd[state_->drive]}.text();
}

bool System::load_driver(std::string_view name, unsigned version, std::string_view parameters) {
    const DriverFactory* factory = find_driver(name);
    if (!factory) return false;
    // The parameters have to be in place before the factory runs, as it is handed only this System
    // and the version. The guard below empties them again on every way out, an exception included.
    device_line_ = std::string(parameters);
    struct Clear {
        std::string& line;
        ~Clear() { line.clear(); }
    } clear{device_line_};
    auto device = (*factory)(*this, version);
    // A factory may decline by giving no device; then nothing is installed.
    if (!device) return false;
    install_device(std::move(device));
    return true;
}

void System::install_device(std::unique_ptr<CharacterDevice> device) {
    // Order matters: find_device() searches from the end, so a later driver hides an earlier one
    // of the same name.
    state_->devices.push_back(std::move(device));
}

CharacterDevice* System::find_device(std::string_view name) const {
    // DOS searches its device chain from the driver loaded last.
    for (auto it = state_->devices.rbegin(); it != state_->devices.rend(); ++it)
        if (paths::iequals((*it)->name(), name)) return it->get();
    return nullptr;
}

std::uint32_t System::heap_largest_free() const {
    // The last process is the running one, and each has a heap of its own.
    return state_->processes.back().heap.largest_free_bytes();
}

int System::depth() const {
    // The entry for calls outside any program is not counted: 0 means no program runs, 2 means one
    // program has started another.
    return static_cast<int>(state_->processes.size()) - 1;
}

// ---- console and keyboard ----------------------------------------------------------------

void System::write_console(std::string_view text) {
    console_ += text;
    // Output costs machine time for each character, whether or not a sink is set.
    machine_.spend(pc::timing::console_output_char * text.size());
    if (sink_) sink_(text);
}

int System::getch() {
    machine_.spend(pc::timing::dos_call);
    // The second half of an extended key. Up arrow arrives as two calls: the first gives 0, the
    // next its scan code 0x48, without taking another key from the keyboard.
    if (state_->pending_scan) {
        const int scan_code = *state_->pending_scan;
        state_->pending_scan.reset();
        return scan_code;
    }
    for (;;) {
        std::optional<Key> key;
        if (keyboard_) key = keyboard_->next();
        // Without a keyboard, or when it has no more keys, waiting would never end, so the
        // exception ends the program instead.
        if (!key) throw KeysExhausted{};
        machine_.spend(key_wait);
        switch (key->kind) {
        // `continue` goes on with the for loop, so a click costs the waiting time but is never
        // returned.
        case Key::Kind::Click: continue; // for Windows dialogs; DOS has no use for it
        case Key::Kind::Extended: state_->pending_scan = key->scan; return 0;
        case Key::Kind::Character: return key->code;
        }
    }
}

} // namespace dos
