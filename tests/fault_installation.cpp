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
    std::string wrong;
    for (const auto& [name, bytes] : clean) {
        const auto it = after.find(name);
        if (it == after.end())
            wrong += " " + name + " is missing;";
        else if (it->second != bytes)
            wrong += " " + name + " differs;";
    }
    for (const auto& [name, bytes] : after)
        if (!clean.count(name)) wrong += " " + name + " is left over;";
    if (wrong.empty()) return "";
    return "after " + report["call"].get<std::string>() + " " + report["path"].get<std::string>() +
           " in " + report["program"].get<std::string>() + ":" + wrong;
}

} // namespace scenario
