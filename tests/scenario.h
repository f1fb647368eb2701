// What the scenario tests share: running the built kineta-pc as a user would (no terminal,
// its output captured), a temporary folder per test, and a listing of a folder tree that
// shows whether anything in it was touched.
#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace scenario {

struct Result {
    int status = -1; // the exit status; -1 when it did not exit normally
    std::string out; // standard output
    std::string err; // standard error
};

// Runs kineta-pc with `args` (no shell in between) with standard input from /dev/null, in
// `cwd`, with extra environment variables. Gives up (status -1) after a minute of real time.
Result kineta_pc(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                 const std::map<std::string, std::string>& env = {});

// A fresh temporary folder, removed with the object.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// Every entry under `root`: its relative path, then "dir" or the file's size, content hash
// and modification time. Two listings are equal when nothing was made, removed or written.
std::map<std::string, std::string> tree_listing(const std::filesystem::path& root);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);
nlohmann::json read_json(const std::filesystem::path& path);

// A run of a PC folder with a key script: what kineta-pc gave, its last screen and its report.
struct PcRun {
    Result result;
    std::string screen;
    nlohmann::json report;
};
// `kineta-pc run PC --keys KEYS` with the screen and report written into `dir`, and `extra`
// (further options, then "--" and the program's arguments) after them.
PcRun run_pc(const TempDir& dir, const std::filesystem::path& pc, const std::string& keys,
             const std::vector<std::string>& extra = {});

// True when `text` holds `what` anywhere.
bool has(const std::string& text, std::string_view what);

// The switcher card's EEPROM as the PC folder keeps it (nvram/switcher-eeprom.bin): 64 words,
// little-endian; fewer when the file is short or missing.
std::vector<std::uint16_t> nvram_words(const std::filesystem::path& pc);

// A fixture folder of tests/fixtures.
std::filesystem::path fixture(const std::string& name);
// A PC folder made by `kineta-pc new` from a template; fails the test when it cannot be made.
std::filesystem::path new_pc(const TempDir& dir, const std::string& name,
                             const std::string& template_name = "complete");

} // namespace scenario
