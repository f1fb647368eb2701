// For the system file tests: a PC folder on the host that outlives the machines run over it,
// so a test can cut the power in the middle of a change and start the PC again on the same
// disks. Each run is a fresh start: a new DOS
// over the folder, setup's statics as a fresh load, and the code under test run as a DOS
// program with a scripted keyboard. The machine's hardware (with a VGA, for the boxes) is
// made once per PC: nothing of these tests keeps state in it.
#pragma once
#include "platform/bus/machine.h"
#include "platform/conio/screen_dump.h"
#include "platform/devices/vga.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/stub.h"
#include "platform/dos/system.h"
#include "setup/control/state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace sysfiles_test {

// Every file of the PC folder, by its path relative to the folder ("C/CONFIG.SYS").
using Snapshot = std::map<std::string, std::string>;

// A fault to give at the n-th counted file operation of the run's body.
struct Fault {
    std::uint64_t at = 0;
    std::optional<dos::FaultError> error; // nullopt: the power goes
};

inline std::string fault_name(const Fault& f) {
    if (!f.error) return "power cut at " + std::to_string(f.at);
    static const char* const names[] = {"not found", "write-protected", "I/O error", "disk full"};
    return std::string(names[static_cast<int>(*f.error)]) + " at " + std::to_string(f.at);
}

// Keys: each character of `text` typed, then the named keys of `then` (a key script).
inline std::vector<dos::Key> typed(std::string_view text, std::string_view then = "Enter") {
    std::vector<dos::Key> keys;
    for (char c : text)
        keys.push_back({dos::Key::Kind::Character, static_cast<std::uint8_t>(c)});
    for (const dos::Key& k : dos::parse_key_script(then).keys)
        keys.push_back(k);
    return keys;
}
inline std::vector<dos::Key> operator+(std::vector<dos::Key> a, const std::vector<dos::Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Run {
    dos::RunOutcome outcome;
    std::uint64_t operations = 0;    // counted file operations of the body
    std::vector<std::string> screen; // the screen at the end
};

class Pc {
  public:
    Pc() {
        std::random_device seed;
        folder_ = std::filesystem::temp_directory_path() /
                  ("kineta-sysfiles-" + std::to_string(seed()) + std::to_string(seed()));
        std::filesystem::create_directories(folder_ / "A");
        std::filesystem::create_directories(folder_ / "C");
        write("A/TEST.EXE", dos::program_stub(program_name));
        dos::register_program(program_name, &entry);
    }
    ~Pc() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    Pc(const Pc&) = delete;
    Pc& operator=(const Pc&) = delete;

    const std::filesystem::path& folder() const { return folder_; }

    // Host files, relative to the PC folder ("C/WINDOWS/SYSTEM.INI").
    void write(const std::string& relative, std::string_view bytes) const {
        const auto path = folder_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    void mkdir(const std::string& relative) const {
        std::filesystem::create_directories(folder_ / relative);
    }
    std::string read(const std::string& relative) const {
        std::ifstream in(folder_ / relative, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool exists(const std::string& relative) const {
        return std::filesystem::exists(folder_ / relative);
    }
    void remove(const std::string& relative) const { std::filesystem::remove(folder_ / relative); }
    // Empties the disks, as a fresh PC folder (A:\TEST.EXE stays).
    void clear() const {
        for (const auto& entry : std::filesystem::directory_iterator(folder_))
            std::filesystem::remove_all(entry.path());
        std::filesystem::create_directories(folder_ / "A");
        std::filesystem::create_directories(folder_ / "C");
        write("A/TEST.EXE", dos::program_stub(program_name));
    }

    Snapshot snapshot() const {
        Snapshot files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_))
            if (entry.is_regular_file())
                files[std::filesystem::relative(entry.path(), folder_).generic_string()] =
                    read(std::filesystem::relative(entry.path(), folder_).string());
        return files;
    }

    // PATH for the next runs; empty: not set.
    void set_path(std::string value) { path_ = std::move(value); }

    // Powers the PC on and runs `body` as a program with `keys`; a fault, when given, is
    // armed at the start of the body, so its count starts there.
    Run run(std::function<void()> body, std::vector<dos::Key> keys = {},
            std::optional<Fault> fault = std::nullopt) {
        dos::System dos(machine_, folder_);
        if (!path_.empty()) dos.setenv("PATH", path_);
        dos.set_keyboard(std::make_shared<dos::ScriptKeyboard>(std::move(keys)));
        Run result;
        body_ = [&] {
            setup_load_statics();
            dos::Faults& faults = dos::current().faults();
            const std::uint64_t start = faults.operations();
            if (fault && fault->error) faults.fail_at(fault->at, *fault->error);
            if (fault && !fault->error) faults.power_cut_at(fault->at);
            struct Count {
                dos::Faults& faults;
                std::uint64_t start;
                std::uint64_t& out;
                ~Count() { out = faults.operations() - start; }
            } count{faults, start, result.operations};
            body();
        };
        result.outcome = dos.run("A:\\TEST.EXE", {});
        body_ = nullptr;
        result.screen = conio::screen_text(vga_);
        return result;
    }

  private:
    static constexpr const char* program_name = "sysfiles-test";
    static int entry(int, char**) {
        body_();
        return 0;
    }
    static inline std::function<void()> body_;
    pc::Machine machine_;
    pc::Vga& vga_ = machine_.add<pc::Vga>(machine_);
    std::filesystem::path folder_;
    std::string path_;
};

// Every fault the walks give: each error kind, and the power cut, at every operation.
inline std::vector<Fault> every_fault(std::uint64_t operations) {
    std::vector<Fault> faults;
    for (std::uint64_t n = 1; n <= operations; ++n) {
        for (dos::FaultError e : {dos::FaultError::NotFound, dos::FaultError::WriteProtected,
                                  dos::FaultError::IoError, dos::FaultError::DiskFull})
            faults.push_back({n, e});
        faults.push_back({n, std::nullopt});
    }
    return faults;
}

inline std::string crlf(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Whole-snapshot comparison that names the first file that differs.
inline ::testing::AssertionResult same_files(const Snapshot& expected, const Snapshot& actual) {
    for (const auto& [name, bytes] : expected) {
        const auto it = actual.find(name);
        if (it == actual.end()) return ::testing::AssertionFailure() << name << " is missing";
        if (it->second != bytes)
            return ::testing::AssertionFailure() << name << " differs:\n--- expected\n"
                                                 << bytes << "\n--- got\n"
                                                 << it->second;
    }
    for (const auto& [name, bytes] : actual)
        if (!expected.contains(name))
            return ::testing::AssertionFailure() << name << " should not be there";
    return ::testing::AssertionSuccess();
}

} // namespace sysfiles_test
