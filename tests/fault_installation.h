// Whole installations struck by a fault (kineta-pc run --fault KIND@N), and the installation
// run again afterwards by a user who reads each screen and answers it as the first user did.
#pragma once
#include "tests/scenario.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace scenario {

// The keys of a whole installation on a fresh PC: the board-set type the prompt preselects
// (the video standard the graphics card reports, which a record read again gives too), the
// restart notice, then VDXSETUP's four questions.
inline constexpr const char* clean_installation_keys = "Enter Enter n Enter n Enter";

// What every file of a PC folder holds (a folder as "dir", a link as where it leads), without
// modification times: two listings are equal when the folders hold the same files.
std::map<std::string, std::string> contents(const std::filesystem::path& pc);

// Runs the installation on `pc` as a user would: each time the PC waits for a key the screen
// is read and the answer for it typed; `extra` are further options of kineta-pc run. Stops
// at a screen it has no answer for; with `to_the_end`, that, and any end but a normal one,
// fails the test. Gives the last run.
PcRun run_reading_screens(const TempDir& dir, const std::filesystem::path& pc,
                          const std::vector<std::string>& extra, bool to_the_end);

// The contents of a PC folder after a clean installation (made once).
const std::map<std::string, std::string>& clean_installation();

// The file operations of a clean installation.
std::uint64_t installation_operations();

// `fault` ("power-cut@800") strikes a fresh installation, whose user answers what it asks;
// then the installation runs again. Gives what went wrong, "" when nothing did: the struck run
// ended as a run may, its report names the operation struck, and afterwards every file
// equals a clean installation's.
std::string fault_then_reinstall(const std::string& fault);

} // namespace scenario
