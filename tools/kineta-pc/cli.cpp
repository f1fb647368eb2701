#include "tools/kineta-pc/cli.h"

#include "tools/kineta-pc/machine_file.h"
#include "tools/kineta-pc/pc_folder.h"
#include "tools/kineta-pc/run.h"

#include <CLI/CLI.hpp>

#include <algorithm>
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

int make_folder(const fs::path& target, const std::string& template_name, std::ostream& out) {
    make_pc_folder(target, find_template(templates_folder(), template_name));
    out << "made PC folder " << target.string() << " from template " << template_name << "\n";
    return exit_normal;
}

int list(std::ostream& out) {
    const auto all = list_templates(templates_folder());
    std::size_t width = 0;
    for (const auto& info : all)
        width = std::max(width, info.name.size());
    for (const auto& info : all)
        out << info.name << std::string(width - info.name.size() + 2, ' ') << info.description
            << "\n";
    return exit_normal;
}

} // namespace

int launcher_main(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    // Everything after "--" belongs to the program that runs, whatever it looks like ('/?').
    const auto* const end = argv + argc;
    const auto* const dashes = std::find_if(argv + std::min(argc, 1), end, [](const char* word) {
        return std::string_view(word) == "--";
    });
    const int own = static_cast<int>(dashes - argv);

    CLI::App app{"Runs the KINETA board set's installation on a virtual PC.", "kineta-pc"};
    app.require_subcommand(1);
    app.fallthrough(false);

    fs::path new_dir;
    std::string template_name = default_template;
    auto* make = app.add_subcommand("new", "Make a PC folder from a built-in template.");
    make->add_option("DIR", new_dir, "the PC folder to make (missing or empty)")->required();
    make->add_option("--template", template_name, "the template (see: kineta-pc templates)")
        ->capture_default_str();

    auto* templates = app.add_subcommand("templates", "List the built-in PC templates.");

    RunOptions options;
    std::string folder;
    auto* run = app.add_subcommand("run", "Boot a PC folder and run the installation on it.");
    run->footer("Arguments after -- go to the program, as in: kineta-pc run mypc -- /debug\n"
                "Exit status: 0 normal end, 1 failure, 2 bad input (nothing touched), 3 the key "
                "script ran out, 130 interrupted (Ctrl+C).");
    run->add_option("DIR", folder,
                    "the PC folder (default: the default PC in the user's data folder)");
    run->add_flag("--once", options.once, "stop when the first program ends");
    run->add_option("--start", options.start, "the DOS path of the program to start")
        ->capture_default_str();
    auto* keys = run->add_option("--keys", options.keys, "the keyboard: a key script");
    run->add_option("--keys-file", options.keys_file, "the keyboard: a file holding a key script")
        ->excludes(keys);
    run->add_option("--screen", options.screen, "write the last screen here (25 lines, UTF-8)");
    run->add_option("--report", options.report, "write the report here (JSON)");
    auto* trace =
        run->add_option("--trace", options.trace, "write a trace of device accesses here");
    run->add_option("--trace-devices", options.trace_devices,
                    "devices to trace, comma-separated (default: all)")
        ->needs(trace);
    // Watching and keeping the run (docs/running.md).
    run->add_option("--speed", options.speed,
                    "max, or a factor of the real PC's speed (1, 4, 0.5); default: 1 in a "
                    "terminal, max with a key script or without a terminal; F12 toggles "
                    "fast-forward");
    run->add_option("--screenshot", options.screenshot,
                    "write the last screen here as a 720 x 400 PNG");
    run->add_option("--frames", options.frames,
                    "write every kept screen into this folder as NNNN.png");
    run->add_option("--record", options.record,
                    "write the terminal view here as an asciicast v2 recording");
    run->add_option("--record-keys", options.record_keys,
                    "write the keys typed here as a key script (for --keys-file)");
    run->add_option("--fault", options.fault,
                    "KIND@N: the Nth file operation of the run fails (not-found, "
                    "write-protected, io-error, disk-full) or the power goes there (power-cut)");
    run->add_flag("--quiet", options.quiet,
                  "no summary of the run on standard error (the report still has it)");

    const std::string_view command = own > 1 ? argv[1] : "";
    if (own > 1 && command[0] != '-' && command != "new" && command != "templates" &&
        command != "run") {
        err << "kineta-pc: unknown command '" << argv[1] << "' (commands: new, templates, run)\n";
        return exit_bad_input;
    }
    if (own < 2) {
        err << "kineta-pc: a command is needed: new, templates or run (see kineta-pc --help)\n";
        return exit_bad_input;
    }
    try {
        app.parse(own, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help, out, err);
    } catch (const CLI::ParseError& bad) {
        err << "kineta-pc: " << one_line(bad.what()) << " (see kineta-pc --help)\n";
        return exit_bad_input;
    }
    if (dashes != end && !run->parsed()) {
        err << "kineta-pc: arguments after -- are only for run\n";
        return exit_bad_input;
    }

    try {
        if (make->parsed()) return make_folder(new_dir, template_name, out);
        if (templates->parsed()) return list(out);

        options.args.assign(dashes == end ? end : dashes + 1, end);
        if (folder.empty()) {
            options.folder = default_pc_folder();
            std::error_code error;
            if (!fs::exists(options.folder, error) ||
                (fs::is_directory(options.folder, error) && fs::is_empty(options.folder, error))) {
                fs::create_directories(options.folder.parent_path());
                make_folder(options.folder, default_template, err);
            }
        } else {
            options.folder = folder;
        }
        return run_pc(options, out, err);
    } catch (const MachineFileError& bad) {
        err << "kineta-pc: " << bad.what() << "\n";
        return exit_bad_input;
    } catch (const InputError& bad) {
        err << "kineta-pc: " << bad.what() << "\n";
        return exit_bad_input;
    } catch (const std::exception& failure) {
        err << "kineta-pc: " << failure.what() << "\n";
        return exit_failure;
    }
}

} // namespace launcher
