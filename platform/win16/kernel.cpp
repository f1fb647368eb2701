// KERNEL: version, local and global memory, segments, tasks, text helpers, directories, files
// and procedure instances. Profiles are in profile.cpp, modules in loader.cpp.
#include "platform/dos/dos.h"
#include "platform/win16/safe_file.h"
#include "platform/win16/system.h"
#include "platform/win16/win16.h"

#include <algorithm>
#include <cstring>

namespace win16 {

namespace {

System& sys() {
    return current_system();
}

// Returns the length without the closing zero after a copy, else the size needed with it, leaving
// the buffer untouched. "C:\WINDOWS" gives 10 for a buffer of 11, but 11 for one of 10, so a
// result of at least size means nothing was copied.
UINT copy_out(const std::string& text, LPSTR buffer, UINT size) {
    if (!buffer || size == 0) return static_cast<UINT>(text.size() + 1);
    if (text.size() + 1 > size) return static_cast<UINT>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<UINT>(text.size());
}

} // namespace

// Windows has its major version in the low byte and DOS in the high byte of its word: 3.10 gives
// 0x05000A03.
DWORD GetVersion() {
    const auto& s = sys().settings();
    const DWORD windows =
        static_cast<DWORD>((s.version_major & 0xFF) | (s.version_minor & 0xFF) << 8);
    constexpr DWORD dos_version = 0x0500; // DOS 5.00: major in the high byte
    return dos_version << 16 | windows;
}

// ---- Local heap --------------------------------------------------------------------------
BOOL LocalInit(UINT segment, UINT start, UINT end) {
    auto& s = sys();
    Module* m = s.module(segment);
    // The range is only checked against the room allowed and the module marked; LocalAlloc keeps
    // its blocks in the system's own map, not in this range.
    if (!m || end < start || static_cast<std::uint32_t>(end - start) > s.local_heap_room) return 0;
    m->local_heap = true;
    return 1;
}

// Handles are the lowest free even numbers from 0x10, so a freed one is soon given out again. They
// are map keys, not addresses.
HLOCAL LocalAlloc(UINT flags, UINT bytes) {
    auto& s = sys();
    HLOCAL h = 0x10;
    while (s.locals.contains(h))
        h = static_cast<HLOCAL>(h + 2);
    s.locals[h] = std::vector<unsigned char>(bytes, 0);
    (void)flags;
    return h;
}

// Success is 0; an unknown handle comes back unchanged.
HLOCAL LocalFree(HLOCAL block) {
    return sys().locals.erase(block) ? 0 : block;
}

// ---- Global heap -------------------------------------------------------------------------
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
    auto& s = sys();
    // Summed in 64 bits, so adding a request near the DWORD limit cannot wrap around and pass the
    // test.
    std::uint64_t used = 0;
    for (const auto& [h, b] : s.globals)
        used += b.data.size();
    if (bytes == 0 || used + bytes > s.global_room) return 0;
    HGLOBAL h = 0x0206;
    while (s.globals.contains(h))
        h = static_cast<HGLOBAL>(h + 8);
    GlobalBlock block;
    block.flags = flags;
    // The block is handed out zero-filled whatever GMEM_ZEROINIT says: what it held before
    // is nobody's business.
    block.data.assign(bytes, 0);
    block.owner = s.current_task_handle();
    s.globals[h] = std::move(block);
    return h;
}

// A locked block is refused by returning its handle, so pointers from GlobalLock stay good until
// the locks are given back.
HGLOBAL GlobalFree(HGLOBAL handle) {
    auto& s = sys();
    auto it = s.globals.find(handle);
    if (it == s.globals.end() || it->second.locks > 0) return handle;
    s.globals.erase(it);
    return 0;
}

LPVOID GlobalLock(HGLOBAL handle) {
    auto& s = sys();
    auto it = s.globals.find(handle);
    if (it == s.globals.end()) return nullptr;
    ++it->second.locks;
    return it->second.data.data();
}

BOOL GlobalUnlock(HGLOBAL handle) {
    auto& s = sys();
    auto it = s.globals.find(handle);
    if (it == s.globals.end() || it->second.locks == 0) return 0;
    --it->second.locks;
    // Tells whether locks remain: after two locks, the first unlock gives 1 and the second 0. An
    // unknown or unlocked handle also gives 0.
    return it->second.locks != 0;
}

DWORD GlobalSize(HGLOBAL handle) {
    auto& s = sys();
    auto it = s.globals.find(handle);
    return it == s.globals.end() ? 0 : static_cast<DWORD>(it->second.data.size());
}

UINT GlobalFlags(HGLOBAL handle) {
    auto& s = sys();
    auto it = s.globals.find(handle);
    if (it == s.globals.end()) return 0;
    // The lock count has only the low byte, so it stops at 255; masking alone would show 300 locks
    // as 44.
    return static_cast<UINT>((it->second.flags & (GMEM_DDESHARE | GMEM_DISCARDABLE)) |
                             (std::min(it->second.locks, 0xFF) & GMEM_LOCKCOUNT));
}

// A module's data segment is its instance handle; locking it counts, as Windows does.
HGLOBAL LockSegment(UINT segment) {
    Module* m = sys().module(segment);
    if (!m) return 0;
    ++m->data_locks;
    return segment;
}

void UnlockSegment(UINT segment) {
    Module* m = sys().module(segment);
    if (m && m->data_locks > 0) --m->data_locks;
}

// ---- Tasks ---------------------------------------------------------------------------------
void Yield() {
    sys().run_other_tasks();
}

HTASK GetCurrentTask() {
    return sys().current_task_handle();
}

// ---- Text ------------------------------------------------------------------------------------
LPSTR lstrcpy(LPSTR to, LPCSTR from) {
    // The terms are strcpy's: both pointers valid, no overlap, and room for the text and its
    // closing zero.
    return std::strcpy(to, from);
}
LPSTR lstrcat(LPSTR to, LPCSTR from) {
    return std::strcat(to, from);
}
int lstrlen(LPCSTR text) {
    return text ? static_cast<int>(std::strlen(text)) : 0;
}

// ---- Directories -----------------------------------------------------------------------------
UINT GetWindowsDirectory(LPSTR buffer, UINT size) {
    return copy_out(sys().windows_directory(), buffer, size);
}

UINT GetSystemDirectory(LPSTR buffer, UINT size) {
    return copy_out(sys().system_directory(), buffer, size);
}

// ---- Files -------------------------------------------------------------------------------
// A file is read whole when it is opened and written back whole when a changed one is
// closed: DOS gives the run-time no seek, and the files Windows programs read here are small.
// Opening never changes the disk; the content lands at the close, through the safe rewrite,
// so a file being written is never found cut, not even a new one.
namespace {

bool read_whole(const char* path, std::vector<char>& data) {
    dos::File* f = dos::fopen(path, "rb");
    if (!f) return false;
    char chunk[4096];
    std::size_t n;
    while ((n = dos::fread(chunk, 1, sizeof chunk, f)) > 0)
        data.insert(data.end(), chunk, chunk + n);
    const bool failed = dos::ferror(f) != 0;
    dos::fclose(f);
    return !failed;
}

HFILE add_file(OpenFileEntry entry) {
    auto& s = sys();
    // DOS keeps handles 0 to 4 for the standard devices.
    HFILE h = 5;
    while (s.files.contains(h))
        ++h;
    s.files[h] = std::move(entry);
    return h;
}

bool write_back(const OpenFileEntry& f) {
    return rewrite_file(f.path, std::string_view(f.data.data(), f.data.size()), false);
}

} // namespace

HFILE _lopen(LPCSTR path, int mode) {
    if (!path) return HFILE_ERROR;
    OpenFileEntry f;
    f.path = path;
    // The low two bits are the access mode. Anything but READ permits _lwrite, while _lread does
    // not look at the mode. The file must exist either way.
    f.writable = (mode & 3) != READ;
    if (!read_whole(path, f.data)) return HFILE_ERROR;
    return add_file(std::move(f));
}

HFILE _lcreat(LPCSTR path, int attribute) {
    (void)attribute;
    if (!path) return HFILE_ERROR;
    OpenFileEntry f;
    f.path = path;
    f.writable = true;
    f.dirty = true; // written at the close, even when nothing more is written
    return add_file(std::move(f));
}

HFILE _lclose(HFILE file) {
    auto& s = sys();
    auto it = s.files.find(file);
    if (it == s.files.end()) return HFILE_ERROR;
    // An unchanged file is not rewritten. The handle is gone even when writing fails, so
    // HFILE_ERROR is the only sign that changes were lost.
    const bool ok = !it->second.dirty || write_back(it->second);
    s.files.erase(it);
    return ok ? 0 : HFILE_ERROR;
}

UINT _lread(HFILE file, LPVOID buffer, UINT bytes) {
    auto& s = sys();
    auto it = s.files.find(file);
    if (it == s.files.end() || !buffer) return static_cast<UINT>(HFILE_ERROR);
    auto& f = it->second;
    // _llseek may leave the position past the end, where the max gives 0 bytes, not a negative
    // count. With 10 bytes of data at position 8, a request for 5 reads 2.
    const long available = std::max<long>(0, static_cast<long>(f.data.size()) - f.position);
    const long n = std::min<long>(available, bytes);
    if (n > 0) std::memcpy(buffer, f.data.data() + f.position, static_cast<std::size_t>(n));
    f.position += n;
    return static_cast<UINT>(n);
}

UINT _lwrite(HFILE file, const void* buffer, UINT bytes) {
    auto& s = sys();
    auto it = s.files.find(file);
    if (it == s.files.end() || !it->second.writable || (!buffer && bytes))
        return static_cast<UINT>(HFILE_ERROR);
    auto& f = it->second;
    const auto end = static_cast<std::size_t>(f.position) + bytes;
    // Only the copy in memory changes before _lclose. A gap left by seeking is filled with zeros:
    // 4 bytes written at 15 in a 10-byte file make it 19 long, with 10 to 14 zero.
    if (f.data.size() < end) f.data.resize(end, 0);
    if (bytes) std::memcpy(f.data.data() + f.position, buffer, bytes);
    f.position += bytes;
    f.dirty = true;
    return bytes;
}

LONG _llseek(HFILE file, LONG offset, int origin) {
    auto& s = sys();
    auto it = s.files.find(file);
    if (it == s.files.end()) return HFILE_ERROR;
    auto& f = it->second;
    // Any origin but 0 or 1 counts from the end here; the next line refuses those other than 2,
    // and positions before the start. Positions past the end are allowed.
    long base = origin == 0 ? 0 : origin == 1 ? f.position : static_cast<long>(f.data.size());
    if (origin < 0 || origin > 2 || base + offset < 0) return HFILE_ERROR;
    f.position = base + offset;
    return static_cast<LONG>(f.position);
}

// ---- Procedure instances ---------------------------------------------------------------------
// A DLL's procedures take their data segment themselves, so the instance thunk Windows makes
// for a program is the procedure's own address here; the count is kept to catch leaks.
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE instance) {
    (void)instance;
    if (!proc) return nullptr;
    // The first count falls again in FreeProcInstance and shows what is still held; the second
    // only grows.
    ++sys().proc_instances;
    ++sys().proc_instances_made;
    return proc;
}

void FreeProcInstance(FARPROC proc) {
    if (proc && sys().proc_instances > 0) --sys().proc_instances;
}

} // namespace win16
