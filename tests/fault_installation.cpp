#include "tests/fault_installation.h"

#include <gtest/gtest.h>

#include <functional>

namespace fs = std::filesystem;

namespace scenario {

namespace {

// What the user types on each screen that waits, found by its text.
struct Answer {
    const char* screen;
    const char* keys;
};
const Answer answers[] = {
    {"What type of Vendax KINETA cards", "Enter"},
    {"press any key to reboot", "Enter"},
    {"configure the KN-SEGUE-FADE switcher card", "n"},
    {"color bars pattern", "Enter"},
    {"reset the board set type", "n"},
    {"installation of KINETA Homespun Composer is", "Enter"},
};

// The header fields of a group file that place its window: the show command, the normal
// rectangle and the icon position (words at 8 to 21), and the checksum (4) that covers them.
// Program Manager gives a group it creates a place beside the groups it could read, and keeps
// a group's place when it updates it, as a user's moved windows are kept; a run whose reading
// of another group failed places it elsewhere.
bool placement_or_checksum(std::size_t offset) {
    return (offset >= 4 && offset < 6) || (offset >= 8 && offset < 22);
}

std::uint16_t word_at(const std::string& bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                      static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

// Equal but for the window's placement, and still a sound group file (its words sum to 0).
bool same_group(const std::string& got, const std::string& clean) {
    if (got.size() != clean.size() || got.size() < 22) return false;
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i] != clean[i] && !placement_or_checksum(i)) return false;
    const std::size_t size = word_at(got, 6);
    if (size > got.size()) return false;
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < size; i += 2)
        sum = static_cast<std::uint16_t>(
            sum + (i + 1 < size ? word_at(got, i) : static_cast<unsigned char>(got[i])));
    return sum == 0;
}

// Where two files of the same length differ (the first few offsets), to tell which fields.
std::string differing_bytes(const std::string& got, const std::string& clean) {
    if (got.size() != clean.size())
        return " (" + std::to_string(got.size()) + " bytes, not " + std::to_string(clean.size()) +
               ")";
    std::string at;
    int shown = 0;
    for (std::size_t i = 0; i < got.size() && shown < 12; ++i)
        if (got[i] != clean[i]) {
            at += (shown++ ? "," : " at ") + std::to_string(i);
        }
    return at;
}

void copy_folder(const fs::path& from, const fs::path& to) {
    fs::remove_all(to);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

} // namespace

std::map<std::string, std::string> contents(const fs::path& pc) {
    std::map<std::string, std::string> listing;
    for (const auto& entry : fs::recursive_directory_iterator(pc)) {
        const std::string name = entry.path().lexically_relative(pc).generic_string();
        if (entry.is_symlink())
            listing[name] = "link " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            listing[name] = "dir";
        else
            listing[name] = read_file(entry.path());
    }
    return listing;
}

PcRun run_reading_screens(const TempDir& dir, const fs::path& pc,
                          const std::vector<std::string>& extra, bool to_the_end) {
    // Each try starts again from the folder as it was: the run is the same up to the key
    // that was missing, so the answers found so far carry it to the next question.
    const fs::path before = dir / "before-installation";
    copy_folder(pc, before);
    std::string keys;
    PcRun run;
    // Each question comes once; a few more tries than questions find one that comes back.
    for (std::size_t tries = 0; tries < std::size(answers) + 3; ++tries) {
        copy_folder(before, pc);
        run = run_pc(dir, pc, keys.empty() ? "\"\"" : keys, extra);
        if (run.result.status != 3) break;
        const Answer* answer = nullptr;
        for (const Answer& a : answers)
            if (has(run.screen, a.screen)) answer = &a;
        if (!answer) {
            if (to_the_end) ADD_FAILURE() << "no answer for this screen:\n" << run.screen;
            return run;
        }
        keys += (keys.empty() ? "" : " ") + std::string(answer->keys);
    }
    if (to_the_end) {
        EXPECT_EQ(run.result.status, 0) << "keys: " << keys << "\n" << run.result.err << run.screen;
    }
    return run;
}

const std::map<std::string, std::string>& clean_installation() {
    static const std::map<std::string, std::string> clean = [] {
        TempDir dir;
        const fs::path pc = new_pc(dir, "pc");
        const PcRun run = run_pc(dir, pc, clean_installation_keys);
        EXPECT_EQ(run.result.status, 0) << run.result.err;
        return contents(pc);
    }();
    return clean;
}

std::uint64_t installation_operations() {
    static const std::uint64_t operations = [] {
        TempDir dir;
        const fs::path pc = new_pc(dir, "pc");
        const PcRun run = run_pc(dir, pc, clean_installation_keys,
                                 {"--fault", "power-cut@1000000000", "--quiet"});
        EXPECT_EQ(run.result.status, 0) << run.result.err;
        EXPECT_FALSE(run.report["fault"]["struck"].get<bool>());
        return run.report["fault"]["operations"].get<std::uint64_t>();
    }();
    return operations;
}

std::string fault_then_reinstall(const std::string& fault) {
    TempDir dir;
    const fs::path pc = new_pc(dir, "pc");
    // The user answers what the struck run asks, and stops at a screen the installation
    // never shows.
    const PcRun struck = run_reading_screens(dir, pc, {"--fault", fault, "--quiet"}, false);
    // A power cut ends the run (1); a failed call is the programs' to handle: they may end
    // normally, fail, or stop at a question of their own.
    const int status = struck.result.status;
    if (fault.starts_with("power-cut") ? status != 1 : status != 0 && status != 1 && status != 3)
        return "the struck run ended with status " + std::to_string(status) + ": " +
               struck.result.err;
    const auto& report = struck.report["fault"];
    if (!report.is_object() || !report["struck"].is_boolean() || !report["struck"].get<bool>() ||
        !report["call"].is_string() || !report["program"].is_string() ||
        !report["path"].is_string() || report["path"].get<std::string>().empty())
        return "the report does not name the operation struck: " + report.dump();

    run_reading_screens(dir, pc, {}, true);
    auto after = contents(pc);
    auto clean = clean_installation();
    // The line editors' scratch copy holds SYSTEM.INI as it was before its last change
    // (system-files.md): after any installation run a second time, struck or not, that is
    // the changed file.
    for (auto* listing : {&after, &clean})
        listing->erase("C/WINDOWS/VDX_NULL.VDX");
    // A cut or failure after CONFIG.SYS was rewritten whole but before the editor's journal
    // went leaves that journal in C:\. Its recovery runs before CONFIG.SYS is looked up, and a
    // second installation, finding the driver loaded, never looks it up: nothing is lost, and
    // the next installation that reads CONFIG.SYS clears it (testing.md).
    // Only the swap's own files: a journal naming CONFIG.SYS, and CONFIG.SYS as it was
    // before the change (which the backup holds too).
    if (after.contains("C/CONFIG.SYS") && after.at("C/CONFIG.SYS") == clean.at("C/CONFIG.SYS")) {
        if (after.contains("C/VDX_SWAP.VDX") &&
            after.at("C/VDX_SWAP.VDX").starts_with("KINETA SETUP SWAP\r\nCONFIG.SYS\r\n"))
            after.erase("C/VDX_SWAP.VDX");
        if (after.contains("C/VDX_NULL.VDX") &&
            after.at("C/VDX_NULL.VDX") == clean.at("C/CONFIG.XDV"))
            after.erase("C/VDX_NULL.VDX");
    }
    std::string wrong;
    for (const auto& [name, bytes] : clean) {
        const auto it = after.find(name);
        if (it == after.end())
            wrong += " " + name + " is missing;";
        else if (it->second != bytes && !(name.ends_with(".GRP") && same_group(it->second, bytes)))
            wrong += " " + name + " differs" + differing_bytes(it->second, bytes) + ";";
    }
    for (const auto& [name, bytes] : after)
        if (!clean.count(name)) wrong += " " + name + " is left over;";
    if (wrong.empty()) return "";
    return "after " + report["call"].get<std::string>() + " " + report["path"].get<std::string>() +
           " in " + report["program"].get<std::string>() + ":" + wrong;
}

} // namespace scenario
