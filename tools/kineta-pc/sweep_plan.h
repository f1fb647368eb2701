// A sweep plan (docs/sweep.md): the cases to run, each a base PC (a template or a PC folder)
// with changes to its machine file and disks, its keys, setup's arguments and what the case
// expects. Cases may carry axes whose values combine into one case per combination. The
// whole plan is read and every case's machine file checked before anything runs; errors
// name the plan file, line and column.
#pragma once
#include "tools/kineta-pc/summary.h"

#include <toml++/toml.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace launcher {

// A file of a case's disks: its new text (line ends written as CR LF), or deleted.
struct FileEdit {
    std::string dos_path; // 'C:\CONFIG.SYS'
    std::optional<std::string> text;
};

// What a case expects, in the terms of the run summary; a missing field is not checked.
struct Expectations {
    std::optional<Outcome> outcome;
    std::optional<std::string> message; // a part of the summary's message
    std::optional<int> boots;
    std::optional<std::string> record;       // "none", "invalid" or "valid"
    std::optional<int> record_type;          // 1-3
    std::optional<std::string> record_pixel; // "ccir" or "square"
    std::optional<std::vector<PortFacts>> ports;
    std::vector<std::string> changed;   // created, changed or deleted by the run
    std::vector<std::string> unchanged; // none of these
    std::optional<std::string> group;   // the group's name; "" for no group made or updated
    std::optional<std::string> group_action;
    bool any() const;
};

struct SweepCase {
    std::string name;
    std::string base;                // a template's name, or a PC folder
    bool base_is_folder = false;     // `base` is a host path (resolved)
    std::string machine_toml;        // the case's whole machine file
    std::vector<FileEdit> files;     // in the order given, later ones over earlier ones
    std::optional<std::string> keys; // a key script
    std::optional<std::filesystem::path> keys_file;
    std::vector<std::string> args;    // setup's arguments
    std::optional<std::string> start; // another program than A:\SETUP.EXE
    Expectations expect;
};

// Reads the plan; throws MachineFileError with the plan's place (or the place of a key
// script file's error), InputError when the plan cannot be read. The cases come in the
// stable order of their names.
std::vector<SweepCase> read_plan(const std::filesystem::path& plan);
std::vector<SweepCase> parse_plan(std::string_view text, const std::string& file_name,
                                  const std::filesystem::path& plan_folder);

// Which expectations fail for `summary`, each as "fact: expected X, got Y".
std::vector<std::string> unmet(const Expectations& expect, const Summary& summary);
// The expectations as JSON (as a plan writes them), for the sweep's results.
nlohmann::ordered_json expectations_json(const Expectations& expect);

} // namespace launcher
