// The C run-time's file functions as a DLL has them: buffered streams and low-level handles
// over KERNEL's file calls, so a DLL's files are those of the virtual disks.
#pragma once
#include <cstddef>

namespace crt {

struct FILE;

// The run-time's constants, under names of their own (the host's headers define the usual
// ones as macros).
inline constexpr int seek_set = 0, seek_cur = 1, seek_end = 2;
inline constexpr int o_rdonly = 0x0000, o_wronly = 0x0001, o_rdwr = 0x0002, o_binary = 0x8000;
inline constexpr int eof = -1;

// Modes "r" and "rb" (reading); "w"/"wb" create the file. nullptr on failure.
FILE* fopen(const char* path, const char* mode);
int fclose(FILE* file);
int fseek(FILE* file, long offset, int origin);
long ftell(FILE* file);
std::size_t fread(void* buffer, std::size_t size, std::size_t count, FILE* file);
std::size_t fwrite(const void* buffer, std::size_t size, std::size_t count, FILE* file);
int feof(FILE* file);

int open(const char* path, int flags); // handle, or -1
int close(int handle);                 // 0, or -1
long filelength(int handle);           // bytes, or -1
int read(int handle, void* buffer, unsigned count);

} // namespace crt
