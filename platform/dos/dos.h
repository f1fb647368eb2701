// The DOS services a real-mode program calls, in the shape of its C run-time library: files in
// text and binary mode, drives and directories, the environment, processes, the console, the
// far heap and character devices. Every call goes to the DOS of the current machine
// (system.h). DOS paths are those the program uses ('C:\WINDOWS\SYSTEM.INI', 'CONFIG.SYS');
// none of them can reach outside its drive's folder.
#pragma once
#include "platform/bus/far_ptr.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dos {

// ---- Files ---------------------------------------------------------------------------------
// Modes as the C run-time takes them: "r", "w", "a", with "+" and "t" (text, the default) or
// "b" (binary). Text mode reads CR LF as "\n" (a lone CR stays) and stops at Ctrl-Z; it
// writes "\n" as CR LF. Writes reach the disk at once. A device name in any directory and with
// any extension (NUL, CON, PRN, AUX, COM1-4, LPT1-3, a loaded device) opens the device: CON
// writes to standard output, the others take everything and read as empty. Failures set
// System::last_error() to the DOS error code. Streams are closed when their program ends.
struct File;
File* fopen(const char* path, const char* mode);
int fclose(File* file); // 0, or EOF (-1) when the close failed
char* fgets(char* buffer, int size, File* file);
int fputs(const char* text, File* file); // >= 0, or EOF
int fgetc(File* file);
int fputc(int c, File* file);
std::size_t fread(void* buffer, std::size_t size, std::size_t count, File* file);
std::size_t fwrite(const void* buffer, std::size_t size, std::size_t count, File* file);
int fprintf(File* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
int feof(File* file);
int ferror(File* file);
int fflush(File* file);
long filelength(File* file); // bytes on disk, -1 on failure

int rename(const char* from, const char* to); // 0 or -1 (the target must not exist)
int unlink(const char* path);                 // 0 or -1
int access(const char* path, int mode);       // 0 when the file exists, else -1

// ---- Drives and directories ----------------------------------------------------------------
int chdir(const char* path);          // 0 or -1 when the directory (or its drive) is missing
int _chdrive(int drive);              // 1 = A; 0 or -1 when the drive is missing
int _getdrive();                      // 1 = A
char* getcwd(char* buffer, int size); // 'C:\WINDOWS', drive letter first
int mkdir(const char* path);          // 0 or -1

// ---- Environment ---------------------------------------------------------------------------
// PATH and the SET variables of AUTOEXEC.BAT; nullptr when not set. Names without regard to
// case, as DOS stores them upper case.
const char* getenv(const char* name);

// ---- Processes -----------------------------------------------------------------------------
// Ends the running program with a status (DOS keeps its low byte); unwinds to the process
// boundary, never returns.
[[noreturn]] void exit(int status);
// Starts a program and waits for it: its exit status, or -1 when it cannot be started (not
// found, not a program, not enough memory). `argv` ends with nullptr; the child's argv[0] is
// its full path, as DOS hands it, and argv[1..] are the caller's. Without an extension, .COM,
// .EXE and .BAT are tried. When the child replaces itself, the caller waits for the
// replacement. A restart of the PC, a power cut or the end of the keys in the child ends the
// caller too.
int spawnv(const char* path, const char* const argv[]);
// Replaces the running program, looking for `name` in the current directory and then along
// PATH (.COM, .EXE, .BAT when no extension is given; a name with a drive or directory is
// looked for only there). Throws ProgramReplaced with the full path found (upper case), argv
// as given and the current drive and directory. Returns -1 when nothing was found or the file
// found first is not a program.
int execvp(const char* name, const char* const argv[]);
// As spawnv, looking for `name` as execvp does (current directory, then PATH).
int spawnvp(const char* name, const char* const argv[]);

// ---- Console -------------------------------------------------------------------------------
// Keyboard input without echo (INT 21h function 08h): a character code 1-255, or 0 followed
// on the next call by the scan code of a function or cursor key.
int getch();
// Standard output (the DOS console, before the program takes the screen over).
int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int puts_stdout(std::string_view text); // the text as it stands, no line end added; 0

// ---- Time ----------------------------------------------------------------------------------
// INT 21h function 2Ch: the time of day with the resolution of the BIOS tick (about 55 ms).
struct time {
    unsigned char ti_min, ti_hour, ti_hund, ti_sec;
};
void gettime(struct time* now);

// ---- Far heap ------------------------------------------------------------------------------
// Blocks in the program's conventional memory, for data that passes by far pointer to the
// BIOS or a driver: paragraph-aligned, offset 0, not cleared. A null pointer for 0 bytes and
// when the heap (machine file [dos] heap) has no free range that large. A program's blocks
// are freed when it ends.
pc::FarPtr farmalloc(std::uint32_t size);
void farfree(pc::FarPtr block);

// ---- Stack -------------------------------------------------------------------------------
// Room on the running program's stack, for data it passes by far pointer as a C function
// passes its local variables: taken from the top of the program's data segment (the small
// model's stack, SS = DS) when made, given back when it goes. Frames nest: the last made goes
// first. Not cleared. A program that would run its stack into its PSP fails with
// std::length_error, where a real one would overwrite its own data.
class StackFrame {
  public:
    explicit StackFrame(std::uint16_t size);
    ~StackFrame();
    StackFrame(const StackFrame&) = delete;
    StackFrame& operator=(const StackFrame&) = delete;
    pc::FarPtr at() const { return at_; }

  private:
    pc::FarPtr at_;
    std::uint32_t saved_pointer_;
};

// ---- Handles and character devices ---------------------------------------------------------
// DOS handles (INT 21h 3Dh/3Eh). A name that is a character device ("VIZZDRVX", any letter
// case) opens it; other names open an existing file. Handles count from 5.
inline constexpr int O_RDONLY = 0, O_WRONLY = 1, O_RDWR = 2;
int open(const char* path, int access_mode); // handle, or -1
int close(int handle);                       // 0 or -1
// IOCTL write control data to a character device (INT 21h AX=4403h): the AX DOS returns
// (bytes taken), or -1 with the carry set when the handle is not a device.
int ioctl_write(int handle, pc::FarPtr data, std::uint16_t size);

} // namespace dos
