// Files, drives and directories of dos.h, over the current System.
#include "platform/bus/machine.h"
#include "platform/bus/pc.h"
#include "platform/dos/dos.h"
#include "platform/dos/errors.h"
#include "platform/dos/format.h"
#include "platform/dos/state.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace dos {

namespace {

// Both results lie below every byte value, so c < 0 catches either one; they differ so that fgets
// can tell the end of a file from a failed read.
constexpr int eof = -1;
constexpr int read_error = -2;
constexpr std::size_t read_ahead = 64 * 1024; // host reads; DOS sees bytes one by one
// Writes reach the host in blocks of this size, or sooner when anything may look at the disk.
constexpr std::size_t write_behind = 64 * 1024;

System::State& st() {
    return current().state();
}

// Callers charge this before they check their arguments, so a refused call takes machine time as
// well.
void spend_call() {
    current().machine().spend(pc::timing::dos_call);
}

// The host may take part of a block: after 4096 of 65536 bytes the loop goes on with the remaining
// 61440. An interrupted write is repeated, and a result of 0 counts as failure, or the loop might
// not end. After false, some of the data may already be written.
bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Hands a file's pending writes to the host; false (the error recorded) when that failed.
bool flush(File& f) {
    if (f.pending.empty()) return true;
    const bool written = write_all(f.fd, f.pending.data(), f.pending.size());
    // Dropped after a failure too, so the same block is not tried again; the File's error flag is
    // what remains of it.
    f.pending.clear();
    if (!written) {
        f.error = true;
        st().fail(errno == ENOSPC ? errors::disk_full : errors::write_fault);
    }
    return written;
}

// Before anything reads the disk or changes its names, every pending write is on it: the
// program sees the same disk as when each write went to the host at once.
void flush_all() {
    // A failed flush does not stop the others. It shows in that File's error flag and in the last
    // error, not in the call that caused the flush.
    for (const auto& f : st().files)
        flush(*f);
}

// Refills the read-ahead: a byte (at position 0), eof or read_error.
int fill(File& f) {
    // The bytes about to be read may still be pending in this File or in another one open on the
    // same file.
    flush_all();
    f.buffer.resize(read_ahead);
    ssize_t n;
    do {
        n = ::read(f.fd, f.buffer.data(), read_ahead);
    } while (n < 0 && errno == EINTR);
    // Position 0 with an empty buffer, after an error or at the end, again means "used up", so the
    // next read asks the host once more.
    f.position = 0;
    if (n < 0) {
        f.buffer.clear();
        f.error = true;
        return read_error;
    }
    f.buffer.resize(static_cast<std::size_t>(n));
    return n > 0 ? f.buffer[0] : eof;
}

// The length of the start of [from, from + size) that holds no `stop`.
std::size_t span_before(const unsigned char* from, std::size_t size, int stop) {
    const void* at = std::memchr(from, stop, size);
    return at ? static_cast<std::size_t>(static_cast<const unsigned char*>(at) - from) : size;
}

// The next byte of the file without text translation: a byte, eof or read_error.
int raw_peek(File& f) {
    // Reading from the console or the null device gives the end of the file at once.
    if (f.kind != File::Kind::Disk) return eof;
    // Position runs from 0 to the buffer's size; when they are equal the read-ahead is used up, or
    // was never filled.
    if (f.position == f.buffer.size()) return fill(f);
    return f.buffer[f.position];
}

int raw_get(File& f) {
    const int c = raw_peek(f);
    // Only a byte moves the position; the end and an error leave it where it is.
    if (c >= 0) ++f.position;
    return c;
}

// The next character as the program sees it: CR LF reads as "\n" and Ctrl-Z ends text input.
int get(File& f) {
    // Ctrl-Z is remembered, since bytes may follow it in the file and later calls must not give
    // them.
    if (f.text && f.ctrl_z) return eof;
    int c = raw_get(f);
    if (f.text && c == 0x1A) {
        f.ctrl_z = true;
        c = eof;
    } else if (f.text && c == '\r' && raw_peek(f) == '\n') {
        // When the CR was the last byte of the read-ahead, the peek refilled it. The CR is already
        // in c by then, so a CR LF split between two blocks still becomes one "\n". A CR before
        // anything else is passed on unchanged.
        raw_get(f);
        c = '\n';
    }
    // A failed read does not count as the end: fill() has set the error flag instead.
    if (c == eof) f.eof = true;
    return c;
}

// Writes at the position the program has reached, not at the end of the read-ahead.
bool put(File& f, std::string_view bytes) {
    if (!f.writable) {
        f.error = true;
        return false;
    }
    if (f.kind == File::Kind::Console) {
        // The console text keeps the program's own line ends, as printf's does.
        current().write_console(bytes);
        return true;
    }
    // Both devices return before the pending block is touched, so flush() has nothing to write for
    // them.
    if (f.kind == File::Kind::Null) return true;
    // The host's offset is at the end of the read-ahead, ahead of the program's. With 10 bytes
    // buffered and 4 of them read, it must go back 6.
    if (f.position < f.buffer.size()) {
        ::lseek(f.fd, -static_cast<off_t>(f.buffer.size() - f.position), SEEK_CUR);
    }
    // The buffer no longer matches the host's offset once something is written. As fill() flushes
    // first and this clears the read-ahead, a File does not hold unread bytes and pending writes
    // together.
    f.buffer.clear();
    f.position = 0;
    if (!f.text) {
        f.pending.append(bytes);
    } else {
        // Text mode writes each "\n" as CR LF, straight into the pending block.
        char* const start = f.pending.room(2 * bytes.size());
        char* to = start;
        const char* from = bytes.data();
        const char* const end = from + bytes.size();
        while (from < end) {
            const auto* line_end = static_cast<const char*>(
                std::memchr(from, '\n', static_cast<std::size_t>(end - from)));
            const char* const stop = line_end ? line_end : end;
            std::memcpy(to, from, static_cast<std::size_t>(stop - from));
            to += stop - from;
            if (!line_end) break;
            *to++ = '\r';
            *to++ = '\n';
            from = line_end + 1;
        }
        f.pending.commit(static_cast<std::size_t>(to - start));
    }
    // Below the block size the bytes are only held and the call succeeds, so a full disk may show
    // up at a later write, flush or close.
    return f.pending.size() < write_behind || flush(f);
}

struct Mode {
    int flags = 0;
    bool readable = false, writable = false, text = true;
};

// The first letter must be r, w or a; after it "+", "t" and "b" may each come once, in any order.
// "rb+" and "r+b" are the same, while "r++" and "rtb" are refused. Without "b" the file is text.
std::optional<Mode> parse_mode(const char* text) {
    if (!text) return std::nullopt;
    Mode m;
    bool plus = false, t = false, b = false;
    const char kind = text[0];
    if (kind != 'r' && kind != 'w' && kind != 'a') return std::nullopt;
    for (const char* p = text + 1; *p; ++p) {
        // An unknown character is tied to plus merely to give the reference a target; the next
        // line refuses it.
        bool& seen = *p == '+' ? plus : *p == 't' ? t : *p == 'b' ? b : plus;
        if ((*p != '+' && *p != 't' && *p != 'b') || seen) return std::nullopt;
        seen = true;
    }
    if (t && b) return std::nullopt;
    m.text = !b;
    m.readable = kind == 'r' || plus;
    m.writable = kind != 'r' || plus;
    // "w+t" gives O_RDWR with O_CREAT and O_TRUNC, and a plain "a" gives O_WRONLY with O_CREAT and
    // O_APPEND.
    m.flags = m.readable && m.writable ? O_RDWR : m.writable ? O_WRONLY : O_RDONLY;
    if (kind == 'w') m.flags |= O_CREAT | O_TRUNC;
    if (kind == 'a') m.flags |= O_CREAT | O_APPEND;
    return m;
}

// Reads errno, so it must be called before another host call can change it.
int host_error() {
    switch (errno) {
    case ENOENT: return errors::file_not_found;
    case ENOSPC: return errors::disk_full;
    case EROFS: return errors::write_protected;
    default: return errors::access_denied;
    }
}

// Looks the pointer up among the open files, so one that was closed earlier gives nullptr.
File* valid(File* file) {
    return file ? st().find(file) : nullptr;
}

} // namespace

// ---- files -------------------------------------------------------------------------------

File* fopen(const char* path, const char* mode) {
    auto& s = st();
    spend_call();
    // Mode "w" empties the file as it is opened. Bytes still pending in another File on it have to
    // land before that, not after.
    flush_all();
    const auto m = parse_mode(mode);
    if (!path || !m) {
        s.fail(errors::invalid_access);
        return nullptr;
    }
    // Arguments refused above are not counted. From here on the operation is, and a planned fault
    // comes before the path is even resolved.
    if (s.faulted("fopen", Operation::Open, nullptr, path)) return nullptr;
    const auto target = s.resolve(path);
    if (!target) return nullptr;
    auto file = std::make_unique<File>();
    file->readable = m->readable;
    file->writable = m->writable;
    file->text = m->text;
    file->owner = s.running().id;
    file->path = target->dos.text();
    if (target->device) {
        // Every device other than CON is treated as the null device: it takes all writes and reads
        // as empty.
        file->kind = *target->device == "CON" ? File::Kind::Console : File::Kind::Null;
    } else {
        const auto& where = target->where;
        if (where.directory) {
            s.fail(errors::access_denied);
            return nullptr;
        }
        // The "r" modes lack O_CREAT and so need a file that is there; "w" and "a" make one.
        if (!where.exists && !(m->flags & O_CREAT)) {
            s.fail(errors::file_not_found);
            return nullptr;
        }
        file->fd = s.open_file(*target, m->flags);
        if (file->fd < 0) {
            s.fail(host_error());
            return nullptr;
        }
    }
    s.files.push_back(std::move(file));
    // The list owns the File through a pointer, so its address stays the same while the list grows
    // or shrinks, until fclose removes this entry.
    return s.files.back().get();
}

int fclose(File* file) {
    auto& s = st();
    spend_call();
    if (!valid(file)) return EOF;
    // Flushed before the fault check, because a power cut there throws and the earlier writes must
    // already be on disk.
    const bool written = flush(*file);
    // The fault check stands first in the "or", so the close is counted even when the flush
    // failed.
    const bool failed = s.faulted("fclose", Operation::Close, file) || !written;
    std::erase_if(s.files, [&](const auto& f) { return f.get() == file; });
    return failed ? EOF : 0;
}

char* fgets(char* buffer, int size, File* file) {
    System& sys = current();
    auto& s = sys.state();
    sys.machine().spend(pc::timing::dos_call);
    if (!file || !s.find(file) || !buffer || size <= 0) return nullptr;
    if (s.faulted("fgets", Operation::Read, file)) return nullptr;
    if (!file->readable) {
        file->error = true;
        return nullptr;
    }
    if (size == 1) { // room for the NUL only, as the C library answers
        buffer[0] = '\0';
        return buffer;
    }
    File& f = *file;
    // One place is kept for the final NUL.
    const int last = size - 1;
    int n = 0;
    int c = 0;
    while (n < last) {
        // Plain bytes straight from the read-ahead, and a CR LF found there; get() takes the
        // rest: a lone CR, Ctrl-Z, and the refill at the end of the read-ahead.
        if (f.kind == File::Kind::Disk && !f.ctrl_z && f.position < f.buffer.size()) {
            const unsigned char* from = f.buffer.data() + f.position;
            const std::size_t left = f.buffer.size() - f.position;
            // The run shrinks to the nearest byte that needs care. For "ab\r\ncd" with plenty of
            // room it goes from 6 to 3 at the LF and to 2 at the CR, so "ab" is copied in one go.
            // In binary mode get() then hands over the CR as an ordinary byte.
            std::size_t run = std::min(static_cast<std::size_t>(last - n), left);
            run = span_before(from, run, '\n');
            run = span_before(from, run, '\r');
            if (f.text) run = span_before(from, run, 0x1A);
            std::memcpy(buffer + n, from, run);
            n += static_cast<int>(run);
            f.position += run;
            // The buffer is full; whatever follows, even the line end, is left for the next call.
            if (n == last) break;
            // Both bytes must lie inside the read-ahead. If the CR is the last one there, get()
            // refills and joins the pair.
            if (f.text && run + 1 < left && from[run] == '\r' && from[run + 1] == '\n') {
                f.position += 2;
                buffer[n++] = '\n';
                c = '\n';
                break;
            }
        }
        c = get(f);
        if (c < 0) break;
        buffer[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    // A read error discards what this call collected, but the end of the file does not: a last
    // line "ab" without a line end is returned, and the next call gives nullptr.
    if (c == read_error || n == 0) return nullptr;
    buffer[n] = '\0';
    return buffer;
}

int fputs(const char* text, File* file) {
    auto& s = st();
    spend_call();
    if (!valid(file) || !text) return EOF;
    if (s.faulted("fputs", Operation::Write, file)) return EOF;
    return put(*file, text) ? 0 : EOF;
}

int fgetc(File* file) {
    auto& s = st();
    spend_call();
    if (!valid(file)) return EOF;
    if (s.faulted("fgetc", Operation::Read, file)) return EOF;
    if (!file->readable) {
        file->error = true;
        return EOF;
    }
    const int c = get(*file);
    // The end and a read error look alike here; feof and ferror tell them apart.
    return c < 0 ? EOF : c;
}

int fputc(int c, File* file) {
    auto& s = st();
    spend_call();
    if (!valid(file)) return EOF;
    if (s.faulted("fputc", Operation::Write, file)) return EOF;
    const char byte = static_cast<char>(c);
    // Returned as an unsigned value, so writing 0xFF gives 255 and cannot be taken for EOF.
    return put(*file, std::string_view(&byte, 1)) ? static_cast<unsigned char>(byte) : EOF;
}

std::size_t fread(void* buffer, std::size_t size, std::size_t count, File* file) {
    auto& s = st();
    spend_call();
    if (!valid(file) || !buffer) return 0;
    if (s.faulted("fread", Operation::Read, file)) return 0;
    if (!file->readable) {
        file->error = true;
        return 0;
    }
    // Comes after the fault check, so an empty read still counts as an operation, and before the
    // division by size at the end.
    if (size == 0 || count == 0) return 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    const std::size_t total = size * count;
    std::size_t n = 0;
    while (n < total) {
        // As fgets: plain bytes straight from the read-ahead, get() for CR and Ctrl-Z in
        // text mode and for the refill.
        File& f = *file;
        if (f.kind == File::Kind::Disk && !f.ctrl_z && f.position < f.buffer.size()) {
            const unsigned char* from = f.buffer.data() + f.position;
            std::size_t run = std::min(total - n, f.buffer.size() - f.position);
            // The second search covers just the run left by the first, so the run ends at
            // whichever of the two bytes comes first. Binary files skip this and copy the whole
            // stretch.
            if (f.text)
                for (const int stop : {int{'\r'}, 0x1A})
                    if (const void* at = std::memchr(from, stop, run))
                        run =
                            static_cast<std::size_t>(static_cast<const unsigned char*>(at) - from);
            std::memcpy(bytes + n, from, run);
            n += run;
            f.position += run;
            if (n == total) break;
        }
        const int c = get(*file);
        if (c < 0) break;
        bytes[n++] = static_cast<unsigned char>(c);
    }
    // Only whole items count: 10 bytes read with size 4 give 2, although the other 2 bytes are in
    // the buffer and have been consumed.
    return n / size;
}

std::size_t fwrite(const void* buffer, std::size_t size, std::size_t count, File* file) {
    auto& s = st();
    spend_call();
    if (!valid(file) || !buffer) return 0;
    if (s.faulted("fwrite", Operation::Write, file)) return 0;
    if (size == 0 || count == 0) return 0;
    // All or nothing: the answer is the full count or 0, without the CRs that text mode adds.
    return put(*file, std::string_view(static_cast<const char*>(buffer), size * count)) ? count : 0;
}

int fprintf(File* file, const char* format, ...) {
    auto& s = st();
    spend_call();
    if (!valid(file) || !format) return -1;
    if (s.faulted("fprintf", Operation::Write, file)) return -1;
    va_list args;
    va_start(args, format);
    const std::optional<std::string> text = vformat(format, args);
    va_end(args);
    // A format that cannot be carried out writes nothing, but the operation has been counted by
    // now.
    if (!text) return -1;
    // The length is that of the formatted text: "1\n" gives 2, though a text file receives 3
    // bytes.
    return put(*file, *text) ? static_cast<int>(text->size()) : -1;
}

int feof(File* file) {
    return valid(file) && file->eof ? 1 : 0;
}
int ferror(File* file) {
    return valid(file) && file->error ? 1 : 0;
}
int fflush(File* file) {
    if (!file) {
        flush_all();
        return 0;
    }
    return valid(file) && flush(*file) ? 0 : EOF;
}

long filelength(File* file) {
    spend_call();
    if (!valid(file)) return -1;
    if (file->kind != File::Kind::Disk) return 0;
    // The host knows the length only of what it has been given. The result is in bytes on disk,
    // with each CR included.
    flush_all();
    struct stat info {};
    if (::fstat(file->fd, &info) != 0) return -1;
    return static_cast<long>(info.st_size);
}

int rename(const char* from, const char* to) {
    auto& s = st();
    spend_call();
    flush_all();
    if (!from || !to) return -1;
    if (s.faulted("rename", Operation::Rename, nullptr, from, to)) return -1;
    const auto source = s.resolve(from);
    if (!source) return -1;
    const auto target = s.resolve(to);
    if (!target) return -1;
    if (source->device || target->device) {
        s.fail(errors::access_denied);
        return -1;
    }
    if (!source->where.exists) {
        s.fail(errors::file_not_found);
        return -1;
    }
    // Compared by DOS drive, whatever the host could do with the two folders behind them.
    if (source->dos.drive != target->dos.drive) {
        s.fail(errors::not_same_device);
        return -1;
    }
    // The host's rename would silently replace an existing file, so the refusal has to be made
    // here.
    if (target->where.exists) {
        s.fail(errors::access_denied);
        return -1;
    }
    const auto from_folder = source->drive->parent(source->where.relative);
    const auto to_folder = target->drive->parent(target->where.relative);
    s.forget_folders();
    if (!from_folder || !to_folder ||
        ::renameat(from_folder->dir.get(), from_folder->name.c_str(), to_folder->dir.get(),
                   to_folder->name.c_str()) != 0) {
        s.fail(host_error());
        return -1;
    }
    return 0;
}

int unlink(const char* path) {
    auto& s = st();
    spend_call();
    flush_all();
    if (!path) return -1;
    if (s.faulted("unlink", Operation::Delete, nullptr, path)) return -1;
    const auto target = s.resolve(path);
    if (!target) return -1;
    // Directories are refused here with the DOS error, before the host is asked.
    if (target->device || target->where.directory) {
        s.fail(errors::access_denied);
        return -1;
    }
    if (!target->where.exists) {
        s.fail(errors::file_not_found);
        return -1;
    }
    const auto folder = target->drive->parent(target->where.relative);
    s.forget_folders();
    if (!folder || ::unlinkat(folder->dir.get(), folder->name.c_str(), 0) != 0) {
        s.fail(host_error());
        return -1;
    }
    return 0;
}

// The mode argument is ignored: the answer says whether the name exists, be it a file, a directory
// or a device.
int access(const char* path, int) {
    auto& s = st();
    spend_call();
    flush_all();
    if (!path) return -1;
    const auto target = s.resolve(path);
    if (!target) return -1;
    if (target->device) return 0;
    if (!target->where.exists) {
        s.fail(errors::file_not_found);
        return -1;
    }
    return 0;
}

// ---- drives and directories --------------------------------------------------------------

int chdir(const char* path) {
    auto& s = st();
    spend_call();
    flush_all();
    if (!path) return -1;
    const auto target = s.resolve(path);
    if (!target) return -1;
    if (target->device || !target->where.exists || !target->where.directory) {
        s.fail(errors::path_not_found);
        return -1;
    }
    // Each drive has its own current directory. A path on D: changes the one of D: and leaves the
    // current drive as it was.
    s.cwd[target->dos.drive] = target->dos.parts;
    return 0;
}

int _chdrive(int drive) {
    auto& s = st();
    spend_call();
    if (drive < 1 || drive > 26) return -1;
    // Drives count from 1, so 3 becomes 'C'; _getdrive does the reverse.
    const char letter = static_cast<char>('A' + drive - 1);
    if (!current().drive_folder(letter)) {
        s.fail(errors::invalid_drive);
        return -1;
    }
    s.drive = letter;
    return 0;
}

int _getdrive() {
    return st().drive - 'A' + 1;
}

char* getcwd(char* buffer, int size) {
    spend_call();
    if (!buffer || size <= 0) return nullptr;
    const std::string text = current().current_directory();
    // The NUL needs a place too: a text of 10 characters takes a size of 11. When it does not fit,
    // the buffer is left untouched.
    if (text.size() + 1 > static_cast<std::size_t>(size)) return nullptr;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return buffer;
}

int mkdir(const char* path) {
    auto& s = st();
    spend_call();
    flush_all();
    if (!path) return -1;
    const auto target = s.resolve(path);
    if (!target) return -1;
    // No parts means the root of a drive, which cannot be made.
    if (target->device || target->where.exists || target->dos.parts.empty()) {
        s.fail(errors::access_denied);
        return -1;
    }
    const auto folder = target->drive->parent(target->where.relative);
    if (!folder || ::mkdirat(folder->dir.get(), folder->name.c_str(), 0755) != 0) {
        s.fail(errors::access_denied);
        return -1;
    }
    return 0;
}

// ---- environment -------------------------------------------------------------------------

const char* getenv(const char* name) {
    return name ? current().getenv(name) : nullptr;
}

// ---- handles -----------------------------------------------------------------------------

int open(const char* path, int access_mode) {
    auto& s = st();
    spend_call();
    flush_all();
    // The low two bits choose read, write or both. Refusing 3 keeps the index into the table of
    // three flags below within range.
    if (!path || (access_mode & 3) == 3) {
        s.fail(errors::invalid_access);
        return -1;
    }
    if (s.faulted("open", Operation::Open, nullptr, path)) return -1;
    const auto target = s.resolve(path);
    if (!target) return -1;
    System::State::Handle handle;
    handle.owner = s.running().id;
    handle.path = target->dos.text();
    if (target->device) {
        handle.character = true;
        handle.device = current().find_device(*target->device);
        // A device found by name serves the handle itself, so no host file is opened for it.
        if (!handle.device) {
            // NUL, CON and the other built-in devices: a handle that takes nothing.
            handle.fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
            if (handle.fd < 0) {
                s.fail(errors::access_denied);
                return -1;
            }
        }
    } else {
        // Unlike fopen with "w", this call does not create files.
        if (!target->where.exists || target->where.directory) {
            s.fail(target->where.directory ? errors::access_denied : errors::file_not_found);
            return -1;
        }
        static constexpr int flags[] = {O_RDONLY, O_WRONLY, O_RDWR};
        handle.fd = s.open_file(*target, flags[access_mode & 3]);
        if (handle.fd < 0) {
            s.fail(host_error());
            return -1;
        }
    }
    // DOS hands out the lowest free handle above the five standard ones.
    int number = 5;
    while (s.handles.count(number))
        ++number;
    s.handles[number] = handle;
    return number;
}

int close(int handle) {
    auto& s = st();
    spend_call();
    const auto it = s.handles.find(handle);
    if (it == s.handles.end()) {
        s.fail(errors::invalid_handle);
        return -1;
    }
    // Takes the path from the table entry, so it must run before the erase.
    const bool failed = s.faulted("close", Operation::Close, nullptr, it->second.path);
    if (it->second.fd >= 0) ::close(it->second.fd);
    // Removed even when the close is reported as failed, which frees the number for the next open.
    s.handles.erase(it);
    return failed ? -1 : 0;
}

// Goes through INT 21h, function 44h subfunction 03h, which sends control data to a character
// device: BX is the handle, CX the byte count and DS:DX the data. Carry set means failure and
// gives -1; otherwise AX holds the number of bytes taken.
int ioctl_write(int handle, pc::FarPtr data, std::uint16_t size) {
    pc::REGS regs{};
    regs.x.ax = 0x4403;
    regs.x.bx = static_cast<std::uint16_t>(handle);
    regs.x.cx = size;
    regs.x.dx = data.offset;
    pc::SREGS segs{};
    segs.ds = data.segment;
    pc::int86x(0x21, &regs, &regs, &segs);
    return regs.x.cflag ? -1 : regs.x.ax;
}

} // namespace dos
