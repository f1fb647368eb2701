// The insides of a System that the file, process and device layers of this folder share.
// Nothing outside platform/dos includes this.
#pragma once
#include "platform/bus/machine.h"
#include "platform/dos/dos.h"
#include "platform/dos/heap.h"
#include "platform/dos/paths.h"
#include "platform/dos/system.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// What a program wrote to a stream and the host has not been given yet. The storage stays
// from block to block and only grows, so a block costs no allocation and no clearing.
class PendingBytes {
  public:
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    const char* data() const { return storage_.data(); }
    void clear() { size_ = 0; }
    // Where up to `n` more bytes go; commit() then says how many were written there.
    char* room(std::size_t n) {
        if (storage_.size() - size_ < n) storage_.resize(std::max(size_ + n, 2 * storage_.size()));
        return storage_.data() + size_;
    }
    void commit(std::size_t n) { size_ += n; }
    void append(std::string_view bytes) {
        std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
        commit(bytes.size());
    }

  private:
    std::vector<char> storage_;
    std::size_t size_ = 0;
};

// An open stream. Writes go straight to the host file (no cache), so what a program wrote
// before a power cut is on disk; reads go through a small read-ahead buffer.
struct File {
    enum class Kind { Disk, Null, Console };
    Kind kind = Kind::Disk;
    int fd = -1;
    bool readable = false, writable = false, text = true;
    bool eof = false, error = false;
    bool ctrl_z = false; // text input met Ctrl-Z: it stays at its end
    std::vector<unsigned char> buffer;
    std::size_t position = 0; // next byte of `buffer` to hand out
    PendingBytes pending;     // written by the program, not yet handed to the host
    int owner = 0;            // process id
    std::string path;         // full DOS path

    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();
};

struct System::State {
    explicit State(System& system) : sys(system) {}

    struct Handle {
        int owner = 0;
        std::string path;                  // full DOS path, or the device's name
        CharacterDevice* device = nullptr; // a loaded device
        int fd = -1;                       // a disk file, or NUL and the other built-in devices
        bool character = false;            // a character device, loaded or built in
    };
    struct Process {
        int id = 0;
        std::uint16_t psp = 0;
        std::uint16_t end = 0; // first segment above its heap
        FarHeap heap;
        std::uint32_t stack_pointer = 0x10000; // offset in the PSP's segment; grows down
        std::string program{};                 // argv[0]; "" for calls outside any program
    };

    System& sys;
    char drive = 'C';
    std::map<char, std::vector<std::string>> cwd; // per drive letter, components upper case
    std::vector<std::unique_ptr<File>> files;
    std::map<int, Handle> handles;
    std::vector<std::unique_ptr<CharacterDevice>> devices; // in load order
    std::vector<Process> processes;                        // [0]: calls made outside any program
    int next_process_id = 1;
    std::optional<std::uint8_t> pending_scan;

    // ---- paths ----
    std::vector<std::string> device_names() const;
    std::optional<paths::DosPath> absolute(std::string_view path);
    // The drive folders opened so far; a boot opens them anew.
    std::map<char, paths::Drive> drives;
    paths::Drive* open_drive(char letter);
    // Forgets the folders found on every drive: after a rename or delete of the DOS layer.
    void forget_folders();

    struct Target {
        paths::DosPath dos;
        std::optional<std::string> device; // the name is a device (NUL, CON, VIZZDRVX, ...)
        paths::Located where;              // valid when !device
        paths::Drive* drive = nullptr;     // valid when !device
    };
    // Resolves a program's path; sets last_error and gives nullopt on failure.
    std::optional<Target> resolve(std::string_view path);
    // Opens a resolved disk file beneath its drive folder; -1 (errno set) on failure, also
    // when it is no regular file (then errno is ENOENT: to DOS it is no file).
    int open_file(const Target& target, int flags, mode_t mode = 0644);
    // A resolved disk file's bytes when it holds at most `max_size` (a stub), else nullopt.
    std::optional<std::string> read_small(const Target& target, std::size_t max_size);

    // ---- errors and faults ----
    void fail(int code) { sys.last_error_ = code; }
    // Counts the operation `call` makes; true when it is to fail (then the error is recorded).
    // `path` (as the program gave it) and `to` name what it works on when it has no File.
    bool faulted(const char* call, Operation kind, File* file, std::string_view path = {},
                 std::string_view to = {}) {
        // Without a plan an operation is only counted: the line editors make one per line.
        if (!sys.faults_.any_planned()) {
            sys.faults_.count(kind);
            return false;
        }
        return faulted_as_planned(call, kind, file, path, to);
    }
    bool faulted_as_planned(const char* call, Operation kind, File* file, std::string_view path,
                            std::string_view to);

    // ---- files and handles ----
    File* find(File* file) const;
    void close_owned_by(int process_id);
    void close_all();

    // ---- processes ----
    Process& running() { return processes.back(); }
    void reset_processes();

    struct Program {
        ProgramEntry entry = nullptr;
        std::string given;  // the path as asked for, with the extension that was found
        paths::DosPath dos; // where it was found
    };
    // Finds a program file (without an extension: .COM, .EXE, .BAT) and the built-in program
    // its stub names. `error` says why not, for the run's report; last_error is set too.
    std::optional<Program> load(std::string_view path, std::string& error);
    // execvp's look-up: `name` in the current directory, then in each PATH directory (only
    // where it says when it holds a drive or directory). The full DOS path of the first file.
    std::optional<std::string> search(std::string_view name);
    // argv[0] as DOS hands it: the path as asked for, made full with drive and directory.
    std::string full_path(const Program& program);
    // Runs the program as a new process above the running one: its exit status, or nullopt
    // when it does not fit in memory. Every other end of the program passes through.
    std::optional<int> execute(const Program& program, const std::string& argv0,
                               const std::vector<std::string>& args);
};

// INT 21h function 2Ch from the BIOS tick count.
struct time time_of_day(pc::Machine& machine);

} // namespace dos
