// Programs, the console, time and the far heap of dos.h, and the process boundary.
#include "platform/bus/machine.h"
#include "platform/bus/restart.h"
#include "platform/dos/dos.h"
#include "platform/dos/errors.h"
#include "platform/dos/format.h"
#include "platform/dos/state.h"
#include "platform/dos/stub.h"

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace dos {

namespace {

// The first program's PSP lies here, its 64 KB of data and stack run up to segment 0x1800, and its
// far heap starts there.
constexpr std::uint16_t first_program_segment = 0x0800;
constexpr std::uint16_t data_paragraphs = 0x1000; // 64 KB: PSP, data and stack
constexpr std::uint32_t psp_bytes = 0x100;
using errors::bad_format;
using errors::not_enough_memory;

System::State& st() {
    return current().state();
}

bool separator(char c) {
    return c == '\\' || c == '/';
}

// The names tried for a program path: as given when it has an extension, else with .COM,
// .EXE and .BAT in this order.
std::vector<std::string> candidates(std::string_view path) {
    // Walks back to the start of the last path component, so a dot in a directory name is not
    // taken for an extension: 'C:\A.B\TOOL' gives three candidates, 'C:\BIN\TOOL.EXE' just itself.
    std::size_t name = path.size();
    while (name > 0 && !separator(path[name - 1]) && path[name - 1] != ':')
        --name;
    if (path.substr(name).find('.') != std::string_view::npos) return {std::string(path)};
    return {std::string(path) + ".COM", std::string(path) + ".EXE", std::string(path) + ".BAT"};
}

// Drops the caller's argv[0], since execute puts the program's own path in its place. An empty
// list is returned as it is, because begin() + 1 would lie past its end.
std::vector<std::string> args_after_first(const std::vector<std::string>& argv) {
    return argv.empty() ? argv : std::vector<std::string>(argv.begin() + 1, argv.end());
}

std::vector<std::string> to_vector(const char* const argv[]) {
    std::vector<std::string> out;
    // A null argv gives an empty list. Otherwise the array must end with a null pointer, as no
    // count comes with it.
    for (std::size_t i = 0; argv && argv[i]; ++i)
        out.emplace_back(argv[i]);
    return out;
}

} // namespace

struct time time_of_day(pc::Machine& machine) {
    constexpr std::uint64_t ticks_per_day = 0x1800B0; // the BIOS's count at midnight
    // The remainder keeps the hour below 24: the last tick of a day, 0x1800AF, comes out as
    // 23:59:59.79.
    const std::uint64_t ticks = machine.bios_ticks() % ticks_per_day;
    // The timer counts at 1,193,182 Hz and a tick is 65,536 counts. Multiplying before dividing,
    // in 64 bits, keeps the fraction: 65,536 ticks give 359,959 hundredths, or 00:59:59.59.
    const std::uint64_t hundredths = ticks * 65'536 * 100 / 1'193'182;
    struct time t {};
    t.ti_hour = static_cast<unsigned char>(hundredths / 360'000);
    t.ti_min = static_cast<unsigned char>(hundredths / 6'000 % 60);
    t.ti_sec = static_cast<unsigned char>(hundredths / 100 % 60);
    t.ti_hund = static_cast<unsigned char>(hundredths % 100);
    return t;
}

// ---- loading -----------------------------------------------------------------------------

std::optional<System::State::Program> System::State::load(std::string_view path,
                                                          std::string& error) {
    for (const auto& candidate : candidates(path)) {
        const auto target = resolve(candidate);
        // A missing name, a device or a directory moves on to the next extension. The first real
        // file settles the result, even when it turns out not to hold a program.
        if (!target || target->device || !target->where.exists || target->where.directory) continue;
        std::optional<Stub> stub;
        // When read_small gives no bytes, stub stays empty and the file is reported as not a
        // program, like one whose content does not parse.
        if (const auto bytes = read_small(*target, stub_max_size)) stub = parse_stub(*bytes);
        const std::string where = target->dos.text();
        if (!stub || stub->kind != Stub::Kind::Program) {
            error = where + ": not a program";
            fail(bad_format);
            return std::nullopt;
        }
        const ProgramEntry entry = find_program(stub->name);
        if (!entry) {
            error = where + ": program '" + stub->name + "' is not built in";
            fail(bad_format);
            return std::nullopt;
        }
        // The candidate is kept beside the resolved path because full_path builds argv[0] from the
        // spelling that was given: 'setup' becomes 'setup.EXE'.
        return Program{entry, candidate, target->dos};
    }
    error = std::string(path) + ": file not found";
    fail(paths::file_not_found);
    return std::nullopt;
}

std::optional<std::string> System::State::search(std::string_view name) {
    std::vector<std::string> places;
    // A name that holds a drive or a directory is looked up as given, without PATH.
    if (name.find_first_of("\\/:") != std::string_view::npos) {
        places.emplace_back(name);
    } else {
        places.emplace_back(name);
        const char* path = sys.getenv("PATH");
        std::string_view list = path ? path : "";
        while (!list.empty()) {
            const auto end = list.find(';');
            std::string_view dir = list.substr(0, end);
            // The npos case matters for the last entry: end + 1 would wrap to 0, nothing would be
            // removed and the loop would not end.
            list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
            while (!dir.empty() && dir.front() == ' ')
                dir.remove_prefix(1);
            while (!dir.empty() && dir.back() == ' ')
                dir.remove_suffix(1);
            // Skips the gap in 'C:\DOS;;C:\BIN' and keeps place.back() below off an empty string.
            if (dir.empty()) continue;
            std::string place(dir);
            if (!separator(place.back())) place += '\\';
            places.push_back(place + std::string(name));
        }
    }
    // The last error is put back on success, so failed probes on the way to a match leave no trace
    // in it.
    const int saved = sys.last_error_;
    // The extensions are tried within one place before the next place, so a .BAT in an earlier
    // directory wins over a .COM in a later one.
    for (const auto& place : places)
        for (const auto& candidate : candidates(place)) {
            const auto target = resolve(candidate);
            if (target && !target->device && target->where.exists && !target->where.directory) {
                fail(saved);
                // The content is not looked at here. A file that is no program still ends the
                // search, and the caller learns of it from load.
                return target->dos.text();
            }
        }
    fail(paths::file_not_found);
    return std::nullopt;
}

// Builds argv[0] from the caller's spelling rather than the resolved path, so letter case
// survives. Slashes become backslashes, and a missing drive or directory is filled in from the
// resolved drive and its current directory.
std::string System::State::full_path(const Program& program) {
    std::string given = program.given;
    for (char& c : given)
        if (c == '/') c = '\\';
    const bool has_drive = given.size() >= 2 && given[1] == ':';
    const std::string_view rest = std::string_view(given).substr(has_drive ? 2 : 0);
    const std::string letter = has_drive ? given.substr(0, 2) : std::string{program.dos.drive, ':'};
    if (!rest.empty() && rest.front() == '\\') return letter + std::string(rest);
    // Relative paths with dot components would need folding, so these take the resolved path
    // instead: '..\BIN\ECHO.EXE' in C:\BIN gives 'C:\BIN\ECHO.EXE'.
    const bool dotted = rest == "." || rest == ".." || rest.starts_with(".\\") ||
                        rest.starts_with("..\\") || rest.find("\\.") != std::string_view::npos;
    if (dotted) return program.dos.text();
    std::string directory = paths::DosPath{program.dos.drive, cwd[program.dos.drive]}.text();
    if (directory.back() != '\\') directory += '\\';
    // The directory's own drive is cut off because letter already holds it as the caller wrote it:
    // 'C:ECHO.EXE' in C:\BIN joins 'C:', '\BIN\' and 'ECHO.EXE'.
    return letter + directory.substr(2) + std::string(rest);
}

std::optional<int> System::State::execute(const Program& program, const std::string& argv0,
                                          const std::vector<std::string>& args) {
    // The bottom entry of processes stands for calls made outside a program, so a size of 1 means
    // that no program is running yet.
    const bool first = processes.size() == 1;
    // The first program loads where DOS puts a program started from the shell; calls made
    // outside any program share that memory, so their heap is given up.
    const std::uint16_t psp = first ? first_program_segment : running().end;
    const std::uint32_t top = pc::Machine::conventional_memory >> 4;
    // Checked before state is changed, so a refused start leaves no process to undo. The parent's
    // heap counts as used: a parent whose heap reaches the top leaves no room for a child.
    if (std::uint32_t{psp} + data_paragraphs > top) {
        fail(not_enough_memory);
        return std::nullopt;
    }
    if (first) processes.front().heap.clear();
    const std::uint16_t heap_start = static_cast<std::uint16_t>(psp + data_paragraphs);
    // The setting is rounded up to whole paragraphs and cut off at the top of memory: 10,000 bytes
    // give 625 paragraphs, and the first program can get at most 0xA000 - 0x1800 = 0x8800.
    const std::uint32_t paragraphs =
        std::min<std::uint32_t>((sys.settings_.heap + 15) / 16, top - heap_start);
    const int id = next_process_id++;
    processes.push_back({id, psp, static_cast<std::uint16_t>(heap_start + paragraphs),
                         FarHeap(heap_start, paragraphs)});
    processes.back().program = argv0;

    pc::Machine& machine = sys.machine_;
    const std::uint16_t parent_segment = machine.program_segment();
    machine.set_program_segment(psp);
    // Undoes the start on a return and on an exception alike, so an exec, a restart or a failure
    // leaves the parent as the running process with its segment set.
    struct End {
        State& state;
        std::uint16_t segment;
        bool first;
        ~End() {
            // Files must be closed before the pop, while running() is still the program that is
            // ending.
            state.close_owned_by(state.running().id);
            state.processes.pop_back();
            state.sys.machine_.set_program_segment(segment);
            if (first) state.processes.front().heap.clear();
        }
    } end{*this, parent_segment, first};

    // The PSP as a program finds it: INT 20h at its start, the command tail at 80h.
    const std::uint32_t base = std::uint32_t{psp} << 4;
    machine.bus().write8(base, 0xCD);
    machine.bus().write8(base + 1, 0x20);
    std::string tail;
    for (const auto& arg : args)
        tail += ' ' + arg;
    // With 126 bytes from 81h on, the closing carriage return falls on FFh, the last byte of the
    // PSP. The length byte does not count it: '/debug' gives ' /debug' and the length 7.
    if (tail.size() > 126) tail.resize(126);
    machine.bus().write8(base + 0x80, static_cast<std::uint8_t>(tail.size()));
    for (std::size_t i = 0; i < tail.size(); ++i)
        machine.bus().write8(base + 0x81 + static_cast<std::uint32_t>(i),
                             static_cast<std::uint8_t>(tail[i]));
    machine.bus().write8(base + 0x81 + static_cast<std::uint32_t>(tail.size()), '\r');

    // The argv pointers point into these strings, so storage must not change or go away until the
    // entry has returned.
    std::vector<std::string> storage{argv0};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : storage)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    try {
        // A status is one byte, 0 to 255, which leaves -1 free for spawn failures: 0x107 becomes
        // 7.
        return program.entry(static_cast<int>(storage.size()), argv.data()) & 0xFF;
    } catch (const ProgramExit& exit) {
        return exit.status & 0xFF;
    }
}

// ---- the process boundary ----------------------------------------------------------------

RunOutcome System::run(std::string dos_path, std::vector<std::string> args) {
    // The dos functions take no System argument and reach it through current(), so the bindings
    // must be in place before the program is entered.
    pc::MachineBinding machine_binding(machine_);
    SystemBinding binding(*this);
    // A run nested inside a program keeps the outer output. The start position taken next lets
    // this run report its own part alone.
    if (depth() == 0) console_.clear();
    const std::size_t console_start = console_.size();
    const std::uint64_t operations = faults_.operations();
    RunOutcome out;
    out.program = dos_path;
    out.args = args;
    try {
        std::string error;
        const auto program = state_->load(dos_path, error);
        if (!program) {
            out.error = error;
        } else {
            out.program = state_->full_path(*program);
            if (const auto status = state_->execute(*program, out.program, args)) {
                out.end = RunOutcome::End::Exit;
                out.status = *status;
            } else {
                out.error = out.program + ": not enough memory";
            }
        }
    } catch (const ProgramReplaced& exec) {
        // The old program is already unwound by now. The caller starts the replacement by handing
        // exec to the other run.
        out.end = RunOutcome::End::Exec;
        out.exec = exec;
    } catch (const pc::MachineRestart& restart) {
        out.end = RunOutcome::End::Restart;
        out.warm = restart.warm;
    } catch (const KeysExhausted& exhausted) {
        out.end = RunOutcome::End::NoKeys;
        out.waiting = exhausted.waiting;
    } catch (const PowerCut& cut) {
        out.end = RunOutcome::End::PowerCut;
        out.error = "power cut at file operation " + std::to_string(cut.operation);
    } catch (const ProgramExit& exit) {
        // exit() called outside the program's own frames cannot happen; kept for safety.
        out.end = RunOutcome::End::Exit;
        out.status = exit.status & 0xFF;
    } catch (const std::exception& e) {
        out.end = RunOutcome::End::Error;
        out.error = std::string("the program failed: ") + e.what();
    } catch (...) {
        out.end = RunOutcome::End::Error;
        out.error = "the program failed with an unknown exception";
    }
    out.console = console_.substr(console_start);
    out.file_operations = faults_.operations() - operations;
    return out;
}

RunOutcome System::run(const ProgramReplaced& exec) {
    return run(exec.path, args_after_first(exec.args));
}

// ---- processes ---------------------------------------------------------------------------

void exit(int status) {
    // Unwinds the program's frames, running their destructors, up to the catch in execute. A catch
    // (...) in program code that does not rethrow would stop it on the way.
    throw ProgramExit{status};
}

namespace {

// Runs a child to its end and returns its status, or -1 when it cannot be loaded or has no room. A
// restart or a lack of keys is not caught here, so it ends the parent too.
int spawn_found(System::State& s, std::string_view path, std::vector<std::string> args) {
    std::string error;
    auto program = s.load(path, error);
    if (!program) return -1;
    std::string argv0 = s.full_path(*program);
    for (;;) {
        try {
            const auto status = s.execute(*program, argv0, args);
            return status ? *status : -1;
        } catch (const ProgramReplaced& exec) {
            // The child replaced itself: the parent waits for the replacement.
            program = s.load(exec.path, error);
            if (!program) return -1;
            argv0 = exec.path;
            args = args_after_first(exec.args);
        }
    }
}

} // namespace

int spawnv(const char* path, const char* const argv[]) {
    current().machine().spend(pc::timing::dos_call);
    if (!path) return -1;
    return spawn_found(st(), path, args_after_first(to_vector(argv)));
}

int spawnvp(const char* name, const char* const argv[]) {
    current().machine().spend(pc::timing::dos_call);
    if (!name) return -1;
    const auto found = st().search(name);
    if (!found) return -1;
    return spawn_found(st(), *found, args_after_first(to_vector(argv)));
}

int execvp(const char* name, const char* const argv[]) {
    auto& s = st();
    current().machine().spend(pc::timing::dos_call);
    if (!name) return -1;
    const auto found = s.search(name);
    if (!found) return -1;
    std::string error;
    // Loaded once as a check, since after the throw there is no caller to return -1 to. The result
    // is dropped, and whoever starts the replacement loads it again by path.
    if (!s.load(*found, error)) return -1;
    throw ProgramReplaced{*found, to_vector(argv), current().current_directory()};
}

// ---- console -----------------------------------------------------------------------------

int getch() {
    return current().getch();
}

int printf(const char* format, ...) {
    if (!format) return -1;
    va_list args;
    va_start(args, format);
    const std::optional<std::string> text = vformat(format, args);
    va_end(args);
    if (!text) return -1;
    current().write_console(*text);
    return static_cast<int>(text->size());
}

int puts_stdout(std::string_view text) {
    current().write_console(text);
    return 0;
}

// ---- time --------------------------------------------------------------------------------

void gettime(struct time* now) {
    auto& machine = current().machine();
    machine.read_clock(pc::timing::dos_call);
    if (now) *now = time_of_day(machine);
}

// ---- far heap ----------------------------------------------------------------------------

pc::FarPtr farmalloc(std::uint32_t size) {
    auto& s = st();
    s.sys.machine().spend(pc::timing::dos_call);
    const auto segment = s.running().heap.allocate(size);
    if (!segment) {
        s.fail(not_enough_memory);
        return {};
    }
    return pc::make_far(*segment, 0);
}

void farfree(pc::FarPtr block) {
    // farmalloc hands out blocks at offset 0, so another offset cannot be the start of a block.
    if (block.is_null() || block.offset != 0) return;
    auto& s = st();
    // Searches from the newest process down, so a child can free a block that its parent
    // allocated. A segment that no heap knows is ignored.
    for (auto it = s.processes.rbegin(); it != s.processes.rend(); ++it)
        if (it->heap.release(block.segment)) return;
}

// ---- stack -------------------------------------------------------------------------------

StackFrame::StackFrame(std::uint16_t size) {
    auto& process = st().running();
    saved_pointer_ = process.stack_pointer;
    // Word-aligned, as PUSH and SUB SP keep it; the PSP's 256 bytes are not stack.
    const std::uint32_t bytes = (std::uint32_t{size} + 1) & ~std::uint32_t{1};
    // Adding on the right avoids a subtraction that could go below zero. With the pointer at
    // 0x200, 0x100 bytes still fit exactly, while 0x102 throw before the pointer has moved.
    if (process.stack_pointer < psp_bytes + bytes)
        throw std::length_error("stack overflow: no room for " + std::to_string(size) +
                                " bytes on the program's stack");
    process.stack_pointer -= bytes;
    at_ = pc::make_far(process.psp, static_cast<std::uint16_t>(process.stack_pointer));
}

StackFrame::~StackFrame() {
    // Frames must end in reverse order and in the process that took them. Unwinding ensures this:
    // a program's frames are destroyed before execute removes its process.
    st().running().stack_pointer = saved_pointer_;
}

} // namespace dos
