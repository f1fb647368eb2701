/*
 * Turns the command line into one action and its exit status. The words are first split at "--",
 * then the command and option names are checked by hand, which gives one-line errors with a
 * suggestion, and only then does CLI11 parse them into local variables. After that, help is
 * answered directly and the other commands are dispatched from a single try block, whose handlers
 * map exceptions to exit statuses. A run without a folder uses the default PC, which is made first
 * when it is missing or empty.
 */
#include "tools/kineta-pc/cli.h"

#include "platform/bus/trace.h"
#include "tools/kineta-pc/machine_file.h"
#include "tools/kineta-pc/nearest.h"
#include "tools/kineta-pc/pc_folder.h"
#include "tools/kineta-pc/run.h"
#include "tools/kineta-pc/sweep.h"
#include "tools/kineta-pc/version.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string_view>

namespace fs = std::filesystem;

namespace launcher {

namespace {

// The first word of CLI11's message: its second line only says to try --help.
std::string one_line(std::string message) {
    if (auto end = message.find('\n'); end != std::string::npos) message.resize(end);
    return message;
}

// Shared by the new command and by a run that has to make the default PC; `out` is whichever
// stream the caller wants the notice on. Failures leave as exceptions for launcher_main to report.
int make_folder(const fs::path& target, const std::string& template_name, std::ostream& out) {
    make_pc_folder(target, find_template(templates_folder(), template_name));
    out << "made PC folder " << target.string() << " from template " << template_name << "\n";
    return exit_normal;
}

int list(std::ostream& out) {
    const auto all = list_templates(templates_folder());
    // The longest name sets the column: each name is padded to that width plus two spaces, so with
    // a longest name of 8 a name of 5 gets 8 - 5 + 2 = 5 spaces.
    std::size_t width = 0;
    for (const auto& info : all)
        width = std::max(width, info.name.size());
    for (const auto& info : all)
        out << info.name << std::string(width - info.name.size() + 2, ' ') << info.description
            << "\n";
    return exit_normal;
}

// Built from the trace's own table of names, so the help text follows when a device is added
// there.
std::string device_names() {
    std::string names = "all";
    for (std::string_view name : pc::trace_device_names)
        names += ", " + std::string(name);
    return names;
}

// The names a command's options are typed with: "--keys", "-h".
std::vector<std::string> option_names(const CLI::App& command) {
    std::vector<std::string> names;
    for (const CLI::Option* option : command.get_options()) {
        for (const std::string& name : option->get_lnames())
            names.push_back("--" + name);
        for (const std::string& name : option->get_snames())
            names.push_back("-" + name);
    }
    return names;
}

// The filter that accepts everything matters: get_subcommands without one gives only the commands
// already parsed, and this runs before parsing.
std::vector<std::string> command_names(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
        names.push_back(command->get_name());
    return names;
}

// "new, templates, run, help", or with `last` " or ": "new, templates, run or help".
std::string list_of(const std::vector<std::string>& names, const char* last = ", ") {
    std::string text;
    // The test for the first name comes before the one for the last, so a single name gets no
    // separator in front; an empty list gives an empty text.
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? last : ", ") + names[i];
    return text;
}

std::string help_of(const CLI::App* command) {
    return command ? "kineta-pc " + command->get_name() + " --help" : "kineta-pc --help";
}

// Empty when no name is near enough, so callers can append the result unconditionally.
std::string suggestion(std::string_view word, const std::vector<std::string>& names) {
    const auto near = nearest(word, names);
    return near ? "; did you mean '" + *near + "'?" : "";
}

// The first word that looks like an option the command does not have, as one line of error;
// nullopt when every option is known. The values of options that take one are skipped.
std::optional<std::string> unknown_option(const CLI::App& app, const CLI::App* command,
                                          const char* const* first, const char* const* last) {
    // Options are looked up in the command when there is one, else in the program itself, so an
    // option of another command counts as unknown here.
    const CLI::App& owner = command ? *command : app;
    for (const char* const* at = first; at != last; ++at) {
        const std::string_view word = *at;
        if (word.size() < 2 || word[0] != '-') continue;
        // A value may be attached: '--speed=4' is looked up, and reported if unknown, as
        // '--speed'.
        const std::string name(word.substr(0, word.find('=')));
        if (const CLI::Option* option = owner.get_option_no_throw(name)) {
            // The next word is this option's value unless '=' already attached one, and is stepped
            // over because it may itself begin with a dash. In '--start -x' the word '-x' is thus
            // not taken for an option. An option that ends the list has nothing to step over, and
            // its missing value is left for the parser to report.
            if (option->get_expected_max() > 0 && name.size() == word.size() && at + 1 != last)
                ++at;
            continue;
        }
        return "kineta-pc: unknown option '" + name + "'" +
               (command ? " for " + command->get_name() : "") +
               suggestion(name, option_names(owner)) + " (see " + help_of(command) + ")";
    }
    return std::nullopt;
}

} // namespace

int launcher_main(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    // Everything after "--" belongs to the program that runs, whatever it looks like ('/?').
    const auto* const end = argv + argc;
    // The search skips the program's name; the min keeps its start within the array even when argc
    // is 0.
    const auto* const dashes = std::find_if(argv + std::min(argc, 1), end, [](const char* word) {
        return std::string_view(word) == "--";
    });
    // Counts the words before "--", the program's name included: 'kineta-pc run mypc -- /debug'
    // gives 3 out of an argc of 5. Without "--" it equals argc.
    const int own = static_cast<int>(dashes - argv);

    CLI::App app{"Runs the KINETA board set's installation on a virtual PC.", "kineta-pc"};
    app.require_subcommand(1);
    app.fallthrough(false);
    app.set_version_flag("--version", version_text(), "print the version and the build's commit");
    app.footer("'kineta-pc help COMMAND' or 'kineta-pc COMMAND --help' lists a command's "
               "options.\nThe documentation is in README.md and docs/ of the kit.");

    // CLI11 keeps references to the variables bound below and fills them during parse, so they
    // must outlive it and stay in this scope until the dispatch at the end.
    fs::path new_dir;
    std::string template_name = default_template;
    auto* make = app.add_subcommand("new", "Make a PC folder from a built-in template.");
    make->add_option("DIR", new_dir, "the PC folder to make (missing or empty)")
        ->required()
        ->type_name("");
    make->add_option("--template", template_name, "the template (see: kineta-pc templates)")
        ->type_name("NAME")
        ->capture_default_str();

    auto* templates = app.add_subcommand("templates", "List the built-in PC templates.");

    RunOptions options;
    std::string folder;
    auto* run = app.add_subcommand("run", "Boot a PC folder and run the installation on it.");
    run->footer("Arguments after -- go to the program, as in: kineta-pc run mypc -- /debug\n"
                "Key names for --keys and --keys-file: docs/keys.md\n"
                "Devices for --trace-devices: " +
                device_names() +
                "\n"
                "Exit status: 0 normal end, 1 failure, 2 bad input (nothing touched), 3 the key "
                "script ran out, 130 interrupted (Ctrl+C).\n");
    run->add_option("DIR", folder,
                    "the PC folder (default: the default PC in the user's data folder; "
                    "make one with kineta-pc new DIR)")
        ->type_name("");
    run->add_flag("--once", options.once, "stop when the first program ends, however it ends");
    run->add_option("--start", options.start,
                    "the DOS path of the program to start instead of the installation program")
        ->type_name("PROGRAM")
        ->capture_default_str();
    // The option is kept so that --keys-file can exclude it: giving both is a parse error, and the
    // run has one source of scripted keys at most.
    auto* keys = run->add_option("--keys", options.keys,
                                 "the keyboard: a key script, as in --keys 'Down Enter' "
                                 "(see docs/keys.md)")
                     ->type_name("KEYS");
    run->add_option("--keys-file", options.keys_file,
                    "the keyboard: a file holding a key script ('#' comments allowed)")
        ->type_name("FILE")
        ->excludes(keys);
    run->add_option("--screen", options.screen, "write the last screen here (25 lines, UTF-8)")
        ->type_name("FILE");
    run->add_option("--report", options.report, "write the report here (JSON, docs/report.md)")
        ->type_name("FILE");
    run->add_option("--html", options.html,
                    "write the run here as one HTML page: timeline, screens, board-set record, "
                    "diffs of changed text files, Windows part")
        ->type_name("FILE");
    // Kept for the needs() below, which refuses --trace-devices when there is no --trace file to
    // write to.
    auto* trace = run->add_option("--trace", options.trace, "write a trace of device accesses here")
                      ->type_name("FILE");
    run->add_option("--trace-devices", options.trace_devices,
                    "devices to trace, comma-separated (default: all; the names are below)")
        ->type_name("LIST")
        ->needs(trace);
    // Watching and keeping the run (docs/running.md).
    run->add_option("--speed", options.speed,
                    "max, or a factor of the real PC's speed (1, 4, 0.5); default: 1 in a "
                    "terminal, max with a key script or without a terminal; F12 toggles "
                    "fast-forward")
        ->type_name("SPEED");
    run->add_option("--screenshot", options.screenshot,
                    "write the last screen here as a 720 x 400 PNG")
        ->type_name("FILE");
    run->add_option("--frames", options.frames,
                    "write every kept screen into this folder as NNNN.png")
        ->type_name("FOLDER");
    run->add_option("--record", options.record,
                    "write the terminal view here as an asciicast v2 recording")
        ->type_name("FILE");
    run->add_option("--record-keys", options.record_keys,
                    "write the keys typed here as a key script (for --keys-file)")
        ->type_name("FILE");
    run->add_option("--fault", options.fault,
                    "KIND@N: the Nth file operation of the run fails (not-found, "
                    "write-protected, io-error, disk-full) or the power goes there (power-cut)")
        ->type_name("KIND@N");
    run->add_flag("--quiet", options.quiet,
                  "no summary of the run on standard error (the report still has it)");

    // sweep and sweep-merge (docs/sweep.md)
    SweepOptions sweep_options;
    auto* sweep = app.add_subcommand(
        "sweep", "Run every case of a plan, each in a copy of its base PC, several at once.");
    sweep->footer("Exit status: 0 every expectation held, 1 one did not or a case could not run, "
                  "2 bad input, 130 interrupted (Ctrl+C).");
    sweep->add_option("PLAN", sweep_options.plan, "the plan (TOML, docs/sweep.md)")->required();
    sweep->add_option("--jobs", sweep_options.jobs, "cases run at once (default: the cores)")
        ->check(CLI::PositiveNumber);
    sweep->add_option("--shard", sweep_options.shard,
                      "run only the K-th of N slices of the cases in name order, as K/N");
    sweep->add_option("--json", sweep_options.json, "write one JSON object per case here");
    sweep->add_option("--html", sweep_options.html, "write the table as an HTML page here");
    sweep->add_option("--keep", sweep_options.keep,
                      "keep each case's PC folder and reports in this folder (missing or empty)");
    MergeOptions merge_options;
    auto* merge = app.add_subcommand(
        "sweep-merge", "Join the --json results of sweeps run apart into one table and status.");
    merge->add_option("FILE", merge_options.inputs, "the --json files of the sweeps")->required();
    merge->add_option("--json", merge_options.json, "write the joined results here");
    merge->add_option("--html", merge_options.html, "write the table as an HTML page here");

    std::string help_topic;
    auto* help = app.add_subcommand("help", "Show the options of kineta-pc or of one command.");
    help->add_option("COMMAND", help_topic, "the command")->type_name("");

    // Collected after the last add_subcommand, since a command registered later would be missing
    // here and be refused as unknown.
    const std::vector<std::string> commands = command_names(app);
    // Also the case of 'kineta-pc -- /debug', where nothing but the program's name stands before
    // "--". It has to come before argv[1] is read as a command.
    if (own < 2) {
        err << "kineta-pc: a command is needed: " << list_of(commands, " or ")
            << " (see kineta-pc --help)\n";
        return exit_bad_input;
    }
    const std::string command_word = argv[1];
    CLI::App* command = nullptr;
    // A first word with a dash is an option of the program itself, such as --version, and leaves
    // `command` null. An empty word does not start with a dash, so it is reported as an unknown
    // command.
    if (command_word[0] != '-') {
        if (std::find(commands.begin(), commands.end(), command_word) == commands.end()) {
            err << "kineta-pc: unknown command '" << command_word << "'"
                << suggestion(command_word, commands) << " (commands: " << list_of(commands)
                << "; see kineta-pc --help)\n";
            return exit_bad_input;
        }
        command = app.get_subcommand(command_word);
    }
    // Starts after the command word, or at the first word when there is no command, and stops at
    // "--". It runs before the parser so that a mistyped option gets a suggestion.
    if (const auto bad = unknown_option(app, command, argv + (command ? 2 : 1), dashes)) {
        err << *bad << "\n";
        return exit_bad_input;
    }
    try {
        // Given `own` rather than argc, so the parser never sees "--" or the arguments meant for
        // the DOS program.
        app.parse(own, argv);
    } catch (const CLI::CallForHelp& call) {
        return app.exit(call, out, err);
    } catch (const CLI::CallForVersion& call) {
        return app.exit(call, out, err);
    } catch (const CLI::ParseError& bad) {
        // CLI11 derives its help and version requests from ParseError too, so this handler must
        // stay last; placed first, it would report --help as bad input.
        err << "kineta-pc: " << one_line(bad.what()) << " (see " << help_of(command) << ")\n";
        return exit_bad_input;
    }
    // Tests for "--" itself, so even one with nothing after it is refused for the other commands.
    if (dashes != end && !run->parsed()) {
        err << "kineta-pc: arguments after -- are only for run\n";
        return exit_bad_input;
    }
    if (help->parsed()) {
        if (help_topic.empty()) {
            // help() would show the help command itself, which is the one parsed.
            out << app.get_formatter()->make_help(&app, "kineta-pc", CLI::AppFormatMode::Normal);
            return exit_normal;
        }
        // get_subcommand throws for a name it does not know, and no try block surrounds this part,
        // so the topic is checked first.
        if (std::find(commands.begin(), commands.end(), help_topic) == commands.end()) {
            err << "kineta-pc: help: unknown command '" << help_topic << "'"
                << suggestion(help_topic, commands) << " (commands: " << list_of(commands) << ")\n";
            return exit_bad_input;
        }
        out << app.get_subcommand(help_topic)->help("kineta-pc");
        return exit_normal;
    }

    try {
        if (make->parsed()) return make_folder(new_dir, template_name, out);
        if (templates->parsed()) return list(out);
        if (sweep->parsed()) return sweep_main(sweep_options, out, err);
        if (merge->parsed()) return sweep_merge_main(merge_options, out, err);

        // Without "--" the range is end to end, hence empty; adding 1 in that case would step past
        // the array. In the example 'run mypc -- /debug' the program gets just '/debug'.
        options.args.assign(dashes == end ? end : dashes + 1, end);
        if (folder.empty()) {
            options.folder = default_pc_folder();
            std::error_code error;
            // A default folder that holds anything is used as it is. The error_code overloads do
            // not throw: a failed exists() counts as missing, and the attempt to make the folder
            // then reports the trouble.
            if (!fs::exists(options.folder, error) ||
                (fs::is_directory(options.folder, error) && fs::is_empty(options.folder, error))) {
                fs::create_directories(options.folder.parent_path());
                // The notice goes to `err`, unlike that of the new command, so it does not mix
                // with what the run writes to `out`.
                make_folder(options.folder, default_template, err);
            }
        } else {
            options.folder = folder;
            std::error_code error;
            // Only the default PC is made on demand. A folder named by the user must exist, so a
            // mistyped name ends as bad input instead of creating a new PC.
            if (!fs::exists(options.folder, error))
                throw InputError(folder + ": no such PC folder; make one with: kineta-pc new " +
                                 folder);
        }
        return run_pc(options, out, err);
    } catch (const MachineFileError& bad) {
        err << "kineta-pc: " << bad.what() << "\n";
        return exit_bad_input;
    } catch (const InputError& bad) {
        err << "kineta-pc: " << bad.what() << "\n";
        return exit_bad_input;
    } catch (const std::exception& failure) {
        // Any other standard exception, such as a file system error from create_directories above,
        // becomes a plain failure, kept apart from the status for bad input.
        err << "kineta-pc: " << failure.what() << "\n";
        return exit_failure;
    }
}

} // namespace launcher
