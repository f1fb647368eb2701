// A run of the virtual PC: the PC folder's machine built, DOS booted, the installation
// program run, the PC booted again after a restart, the replacement program run after an
// exec; at the end the last screen, the report and the non-volatile state written.
#pragma once
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace launcher {

class WallClock;

inline constexpr int max_boots = 4;
// Programs one boot may chain by replacing themselves before the run is called a loop.
inline constexpr int max_programs_per_boot = 16;

// Exit statuses of kineta-pc.
inline constexpr int exit_normal = 0;
inline constexpr int exit_failure = 1;
inline constexpr int exit_bad_input = 2;
inline constexpr int exit_keys_exhausted = 3;
inline constexpr int exit_interrupted = 130; // Ctrl+C, as a shell reports a SIGINT

struct RunOptions {
    std::filesystem::path folder;
    bool once = false;
    std::string start = "A:\\SETUP.EXE";
    std::optional<std::string> keys;                // a key script
    std::optional<std::filesystem::path> keys_file; // a file holding one
    std::optional<std::filesystem::path> screen;    // the last screen, text
    std::optional<std::filesystem::path> report;    // the report, JSON
    std::optional<std::filesystem::path> html;      // the report as one HTML page
    std::optional<std::filesystem::path> trace;     // device trace
    std::string trace_devices;                      // comma-separated; empty: all
    std::vector<std::string> args;                  // the program's arguments
    bool quiet = false;                             // no summary on standard error
    // Use the terminal as keyboard and screen when there is no key script and stdin and
    // stdout are terminals.
    bool allow_terminal = true;
    // Watching and keeping the run (front_end.h).
    std::optional<std::string> speed;                 // "max" or a factor; none: the default
    std::optional<std::filesystem::path> screenshot;  // the last screen, PNG
    std::optional<std::filesystem::path> frames;      // a folder: every kept screen, PNG
    std::optional<std::filesystem::path> record;      // the terminal view, asciicast v2
    std::optional<std::filesystem::path> record_keys; // the keys, as a key script
    WallClock* wall = nullptr;                        // tests pace on their own clock
    std::optional<std::string> fault;                 // KIND@N (fault_option.h)
};

// Throws InputError naming the first destination the run could not write: the drive folders
// and nvram/ of the PC folder, the report, the screen, the screenshot and the recordings.
void check_destinations(const RunOptions& options);

// Runs the PC: the programs' standard output goes to `out` when a key script drives the run,
// messages to `err`. Gives kineta-pc's exit status.
int run_pc(const RunOptions& options, std::ostream& out, std::ostream& err);

} // namespace launcher
