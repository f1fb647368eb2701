// Programs and drivers on the virtual disks are small text files whose content names the
// built-in program or driver they stand for (docs/stubs.md). A file is a program because of
// what it holds, not because of its name: a renamed SETUP.EXE still runs.
//
//   KINETA-PC STUB            first line, exactly
//   program=setup             a program: the name it is registered under (register_program)
//
//   KINETA-PC STUB
//   driver=vizzdrv            a DOS device driver: the name it is registered under
//   version=0x0120            the version the driver reports (decimal or 0x hexadecimal)
//
// Lines end with LF or CR LF; keys are matched without regard to case; blank lines and lines
// starting with ';' are ignored. Anything else makes the file plain data.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dos {

inline constexpr std::string_view stub_magic = "KINETA-PC STUB";
// Files longer than this are never stubs (so a large data file is not read whole).
inline constexpr std::size_t stub_max_size = 4096;

struct Stub {
    enum class Kind { Program, Driver };
    Kind kind = Kind::Program;
    std::string name;     // lower case, as registered
    unsigned version = 0; // drivers only

    bool operator==(const Stub&) const = default;
};

// The file contents that stand for a program / a driver, with CR LF line ends as DOS files
// have them.
std::string program_stub(std::string_view name);
std::string driver_stub(std::string_view name, unsigned version);

// What a file's contents stand for, or nullopt when they are not a stub.
std::optional<Stub> parse_stub(std::string_view contents);

} // namespace dos
