/*
 * Implements stream and descriptor file calls over KERNEL's own. A stream is a slot of a fixed
 * table holding a KERNEL handle: fopen claims it, fclose frees it, and reads, writes and seeks
 * refuse a slot not in use. Nothing is buffered here, so transfers go straight to _lread and
 * _lwrite.
 */
#include "platform/win16/api/crt.h"

#include "platform/win16/api/windows.h"

#include <cstring>

namespace crt {

// The run-time's stream table: twenty streams, as the small-model library has.
struct FILE {
    bool used = false;
    HFILE handle = HFILE_ERROR;
    bool writing = false;
    bool at_end = false;
};

namespace {
FILE streams[20];
} // namespace

FILE* fopen(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    FILE* f = nullptr;
    // A slot is found before the file is touched, so a full table never creates or truncates one.
    for (auto& s : streams)
        if (!s.used) {
            f = &s;
            break;
        }
    if (!f) return nullptr;
    const bool write = mode[0] == 'w';
    // Only the first letter counts; a mode such as "a" fails.
    const HFILE h = write ? _lcreat(path, 0) : mode[0] == 'r' ? _lopen(path, READ) : HFILE_ERROR;
    if (h == HFILE_ERROR) return nullptr;
    *f = FILE{true, h, write, false};
    return f;
}

int fclose(FILE* file) {
    if (!file || !file->used) return eof;
    const HFILE r = _lclose(file->handle);
    *file = FILE{};
    return r == HFILE_ERROR ? eof : 0;
}

int fseek(FILE* file, long offset, int origin) {
    if (!file || !file->used) return -1;
    // A seek ends the end-of-file state, as in standard C.
    file->at_end = false;
    return _llseek(file->handle, static_cast<LONG>(offset), origin) == HFILE_ERROR ? -1 : 0;
}

long ftell(FILE* file) {
    if (!file || !file->used) return -1;
    return _llseek(file->handle, 0, seek_cur);
}

std::size_t fread(void* buffer, std::size_t size, std::size_t count, FILE* file) {
    if (!file || !file->used || size == 0) return 0;
    const std::size_t wanted = size * count;
    const UINT got =
        _lread(file->handle, buffer, static_cast<UINT>(wanted > 0xFFFE ? 0xFFFE : wanted));
    if (got == static_cast<UINT>(HFILE_ERROR)) return 0;
    if (got < wanted) file->at_end = true;
    // Whole items only: 10 bytes of 4-byte items count as 2.
    return got / size;
}

std::size_t fwrite(const void* buffer, std::size_t size, std::size_t count, FILE* file) {
    if (!file || !file->used || !file->writing || size == 0) return 0;
    const UINT put = _lwrite(file->handle, buffer, static_cast<UINT>(size * count));
    return put == static_cast<UINT>(HFILE_ERROR) ? 0 : put / size;
}

// Set by a short read, not by position: after reading exactly to the end this is still 0.
int feof(FILE* file) {
    return file && file->at_end ? 1 : 0;
}

int open(const char* path, int flags) {
    // The mask drops o_binary: 0x8002 becomes 2, READ_WRITE.
    const HFILE h = _lopen(path, flags & 3);
    return h == HFILE_ERROR ? -1 : h;
}

int close(int handle) {
    return _lclose(handle) == HFILE_ERROR ? -1 : 0;
}

long filelength(int handle) {
    // The position is kept and restored, so measuring does not disturb the caller's reads.
    const LONG here = _llseek(handle, 0, seek_cur);
    if (here == HFILE_ERROR) return -1;
    const LONG end = _llseek(handle, 0, seek_end);
    _llseek(handle, here, seek_set);
    return end;
}

int read(int handle, void* buffer, unsigned count) {
    const UINT got = _lread(handle, buffer, static_cast<UINT>(count));
    return got == static_cast<UINT>(HFILE_ERROR) ? -1 : static_cast<int>(got);
}

} // namespace crt
