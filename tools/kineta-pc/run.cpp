/*
 * Carries out one run of the PC, from the command line's options to the exit status. run_pc checks
 * the input first, then builds the machine and hands it to boot_and_run, which boots, runs
 * programs one after another and adds a RunRecord for each to the RunSummary. Back in run_pc the
 * same summary feeds the report, the HTML page, the pictures and the text on the error stream.
 * Disk changes come from a chain of snapshots, each taken on top of the one before. Bad input
 * throws InputError before the first boot; a failure during the boots is caught, so that what ran
 * until then is still reported.
 */
#include "tools/kineta-pc/run.h"

#include "platform/bus/machine.h"
#include "platform/bus/trace.h"
#include "platform/conio/screen_dump.h"
#include "platform/conio/screen_image.h"
#include "platform/conio/terminal.h"
#include "platform/devices/vga.h"
#include "platform/dos/system.h"
#include "tools/kineta-pc/boot_screen.h"
#include "tools/kineta-pc/disk_changes.h"
#include "tools/kineta-pc/fault_option.h"
#include "tools/kineta-pc/folder_files.h"
#include "tools/kineta-pc/front_end.h"
#include "tools/kineta-pc/html_page.h"
#include "tools/kineta-pc/machine_file.h"
#include "tools/kineta-pc/nearest.h"
#include "tools/kineta-pc/output_file.h"
#include "tools/kineta-pc/pc_folder.h"
#include "tools/kineta-pc/programs.h"
#include "tools/kineta-pc/report.h"
#include "tools/kineta-pc/summary.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <utility>

namespace fs = std::filesystem;

namespace launcher {

namespace {

using End = dos::RunOutcome::End;

// Reads a whole file as bytes; `what` is the option's name, which starts the error message.
std::string read_text(const fs::path& path, const char* what) {
    std::error_code error;
    std::ifstream in;
    // Opening a folder as a stream can succeed on some systems and then read as empty. The stream
    // stays closed for anything but a regular file, and the next test refuses it.
    if (fs::is_regular_file(path, error)) in.open(path, std::ios::binary);
    if (!in.is_open())
        throw InputError(std::string(what) + " " + path.string() + ": cannot be read");
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw InputError(std::string(what) + " " + path.string() + ": cannot be read");
    return text;
}

// The key script of the command line, or nullopt when there is none.
std::optional<std::vector<dos::Key>> read_keys(const RunOptions& options) {
    std::string text;
    std::string where;
    dos::KeySyntax syntax = dos::KeySyntax::CommandLine;
    // The text given with --keys wins when a key file is named as well; the file is then not read.
    // Each source has its own syntax, and `where` makes a script error name the option or the file
    // it came from.
    if (options.keys) {
        text = *options.keys;
        where = "--keys";
    } else if (options.keys_file) {
        text = read_text(*options.keys_file, "--keys-file");
        where = options.keys_file->string();
        syntax = dos::KeySyntax::File;
    } else {
        return std::nullopt;
    }
    dos::KeyScript script = dos::parse_key_script(text, syntax);
    if (!script.ok()) throw InputError(where + ": " + script.error->message());
    return std::move(script.keys);
}

// The devices a trace is to hold; a name no device traces under is refused, so a slip of the
// fingers never gives an empty trace.
std::set<std::string> device_list(const std::string& text) {
    std::vector<std::string> known = {"all"};
    known.insert(known.end(), pc::trace_device_names.begin(), pc::trace_device_names.end());
    std::set<std::string> devices;
    std::istringstream in(text);
    for (std::string name; std::getline(in, name, ',');) {
        // Empty names between commas are passed over, so "a,,b" gives a and b, and an empty text
        // gives an empty set. Spaces are not trimmed: " a" is looked up with its space and
        // refused.
        if (name.empty()) continue;
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            std::string list;
            for (const std::string& k : known)
                list += (list.empty() ? "" : ", ") + k;
            const auto near = nearest(name, known);
            throw InputError("--trace-devices: unknown device '" + name + "'" +
                             (near ? "; did you mean '" + *near + "'?" : "") +
                             " (devices: " + list + ")");
        }
        devices.insert(name);
    }
    return devices;
}

// Closing before the test matters: the last bytes may reach the disk only then, and a full disk
// would otherwise go unnoticed. The error is no InputError, since by now the PC has run.
void write_file(const fs::path& path, const std::string& text, const char* what) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out)
        throw std::runtime_error(std::string("cannot write the ") + what + " to " + path.string());
}

// The report into its file. Without `screens_of` it is the whole tree as dump(2) gives it;
// with it, the tree leaves the screens out and they are written one at a time from there.
void write_report_file(const fs::path& path, const nlohmann::ordered_json& report,
                       const RunSummary* screens_of) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (screens_of)
        write_report(out, report, *screens_of);
    else
        out << std::setw(2) << report << "\n";
    out.close();
    if (!out) throw std::runtime_error("cannot write the report to " + path.string());
}

// True when the user can type in a terminal; boot_and_run uses it to choose its message when the
// keys run out.
bool terminal_keyboard(const RunOptions& options) {
    return options.allow_terminal && conio::Terminal::available();
}

// A folder for --frames: made when missing, refused when it is a file or cannot be made.
void check_folder(const std::optional<fs::path>& path, const char* option) {
    if (!path) return;
    std::error_code error;
    if (fs::is_directory(*path, error)) return;
    // create_directories also makes missing parents. It returns false when it made nothing, which
    // counts as a failure here because an existing folder has already returned above.
    if (fs::exists(*path, error) || !fs::create_directories(*path, error) || error)
        throw InputError(std::string(option) + " " + path->string() + ": not a folder");
}

FrontEndOptions front_end_options(const RunOptions& options,
                                  const std::optional<std::vector<dos::Key>>& keys) {
    FrontEndOptions front;
    front.keys = keys;
    front.allow_terminal = options.allow_terminal;
    // Without --speed the field keeps the default of FrontEndOptions; a text that parse_speed does
    // not take stops the run here.
    if (options.speed) {
        front.speed = parse_speed(*options.speed);
        if (!front.speed)
            throw InputError("--speed " + *options.speed +
                             ": not a speed (max, or a factor from 0.01 to 1000 such as 1 or 4)");
    }
    front.record = options.record;
    front.record_keys = options.record_keys;
    front.wall = options.wall;
    return front;
}

// The pictures of --screenshot and --frames.
void write_pictures(const RunOptions& options, const RunSummary& summary, const pc::Vga& vga) {
    // The screenshot is drawn from the display as it stands now, at the end of the run, while the
    // frames below come from the pages kept in the records.
    if (options.screenshot)
        conio::write_screen_png(*options.screenshot, conio::text_page(vga), conio::console_font());
    if (!options.frames) return;
    // One count goes through all the runs, so the names follow the order of showing: if the first
    // run kept 2 screens, the second run's first picture is 0003.png.
    int number = 0;
    for (const RunRecord& run : summary.runs)
        for (const KeptScreen& kept : run.screens) {
            // Room for the longest case: an int of 10 digits, ".png" and the closing zero take 15
            // characters.
            char name[16];
            std::snprintf(name, sizeof name, "%04d.png", ++number);
            conio::write_screen_png(*options.frames / name, kept.page, conio::console_font());
        }
}

// Boots the PC and runs the programs until the run ends; gives the exit status.
int boot_and_run(const RunOptions& options, pc::Machine& machine, const pc::Vga& vga,
                 dos::System& system, MachineContext& context, FrontEnd& front_end,
                 RunSummary& summary, DiskSnapshot& latest, std::ostream& err) {
    // The outer loop makes one turn per boot, the inner loop one per program. A program that ends
    // with Exec is followed by the next in the same boot, Restart leads to a new boot, and any
    // other end finishes the run.
    int status = exit_normal;
    bool more_boots = true;
    while (more_boots) {
        // Tested before the boot is made, so max_boots boots do run and only the one after them is
        // refused.
        if (summary.boots == max_boots) {
            summary.failure = "the PC restarted at each of " + std::to_string(max_boots) + " boots";
            summary.restart_loop = true;
            err << "kineta-pc: " << *summary.failure << "; stopped\n";
            status = exit_failure;
            break;
        }
        // The machine is reset before DOS boots on it, so a restart does not go on from the state
        // the last program left in it.
        machine.reset();
        context.booted();
        power_on(machine);
        system.boot();
        show_boot(machine, system);
        // Counted before the messages and records are made, so both number the first boot 1.
        ++summary.boots;
        for (const std::string& message : system.boot_messages())
            summary.boot_messages.push_back("boot " + std::to_string(summary.boots) + ": " +
                                            message);

        // Each snapshot starts from the one before: only what may have changed is read.
        DiskSnapshot before = DiskSnapshot::take(options.folder, &latest);
        // Every boot starts the same program with the same arguments, also after a restart; the
        // limit above ends a PC that does nothing but restart.
        dos::RunOutcome outcome = system.run(options.start, options.args);
        int programs = 1;
        // Stays false unless the last program of this boot ends with a restart, so leaving the
        // inner loop by any other way ends the run.
        more_boots = false;
        for (;;) {
            // Taken as soon as the program has ended: the difference from `before` is what this
            // one program did to the disks.
            DiskSnapshot after = DiskSnapshot::take(options.folder, &before);
            // The screen is read here because the next program may draw over it. The changes are
            // worked out while `before` still holds the state at the program's start; the line
            // after the record replaces it.
            RunRecord record{outcome,
                             summary.boots,
                             conio::screen_text(vga),
                             conio::screen_attrs(vga),
                             before.changes_to(after),
                             front_end.program_ended()};
            before = std::move(after);
            summary.runs.push_back(std::move(record));
            // With `once` the first program is the only one: neither a replacement nor a restart
            // it asked for is followed.
            if (options.once) break;
            if (outcome.end == End::Exec && outcome.exec) {
                // The count starts again at 1 with each boot and includes the first program. The
                // check comes before the next program is started, so two programs that keep
                // replacing each other cannot hold the run forever.
                if (programs == max_programs_per_boot) {
                    summary.failure = std::to_string(max_programs_per_boot) +
                                      " programs replaced each other in one boot";
                    err << "kineta-pc: " << *summary.failure << "; stopped\n";
                    status = exit_failure;
                    break;
                }
                ++programs;
                outcome = system.run(*outcome.exec);
                continue;
            }
            // The inner loop ends here for everything but a followed Exec, and a restart alone
            // asks for another turn of the outer loop.
            more_boots = outcome.end == End::Restart;
            break;
        }
        // Hands the newest snapshot back to the caller, for the next boot and for the final
        // comparison. If a program throws, this is not reached and `latest` stays at the last boot
        // that finished, which is older but still a valid start.
        latest = std::move(before);
        if (status != exit_normal) break;
        // An ordinary exit falls to the default and keeps exit_normal whatever status the program
        // gave: a program that exits with 3 shows that in its record, not in the launcher's
        // status.
        switch (outcome.end) {
        case End::NoKeys:
            // In the terminal the keys end only when the user stops the run.
            if (options.keys || options.keys_file || !terminal_keyboard(options))
                err << "kineta-pc: "
                    << (options.keys || options.keys_file ? "the key script ran out"
                                                          : "there is no keyboard (no key "
                                                            "script, and no terminal)")
                    << ": " << outcome.program << " waited for a key " << outcome.waiting << "\n";
            // Set also when nothing was printed, so a caller can tell a run that lacked keys from
            // one that failed.
            status = exit_keys_exhausted;
            break;
        case End::Error:
            // Errors of the start already name the program's path.
            err << "kineta-pc: "
                << (outcome.error.starts_with(outcome.program + ":")
                        ? outcome.error
                        : outcome.program + ": " + outcome.error)
                << "\n";
            status = exit_failure;
            break;
        case End::PowerCut:
            err << "kineta-pc: the power was cut while " << outcome.program << " ran\n";
            status = exit_failure;
            break;
        default: break;
        }
    }
    return status;
}

// The files the run writes, by kind, with absolute paths.
std::vector<std::pair<std::string, std::string>> written_outputs(const RunOptions& options) {
    std::vector<std::pair<std::string, std::string>> outputs;
    auto add = [&](const char* kind, const std::optional<fs::path>& path) {
        // Paths are made absolute from the current folder and tidied: "out/../r.json" in /work
        // becomes /work/r.json. An option that was not given adds no entry.
        std::error_code error;
        if (path)
            outputs.emplace_back(kind, fs::absolute(*path, error).lexically_normal().string());
    };
    add("report", options.report);
    add("html", options.html);
    add("screen", options.screen);
    add("trace", options.trace);
    add("screenshot", options.screenshot);
    add("frames", options.frames);
    add("recording", options.record);
    add("keys", options.record_keys);
    return outputs;
}

} // namespace

// Looks at the parts of the PC folder a run writes to and at the output files, and throws
// InputError at the first problem. The trace file and the frames folder are left to run_pc, which
// opens the one and makes the other itself.
void check_destinations(const RunOptions& options) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(options.folder, error)) {
        const std::string name = entry.path().filename().string();
        // A drive is a folder named by a single letter. Other entries, such as the machine file,
        // are passed over, as a run has no need to write them.
        const bool drive = name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]));
        if (!drive && name != "nvram") continue;
        if (const auto problem = folder_problem(options.folder, name)) throw InputError(*problem);
    }
    check_writable(options.screen, "--screen");
    check_writable(options.report, "--report");
    check_writable(options.html, "--html");
    check_writable(options.screenshot, "--screenshot");
    check_writable(options.record, "--record");
    check_writable(options.record_keys, "--record-keys");
}

// Runs in three stages whose order matters: check the input, build and run the machine, write the
// results. InputError comes out to the caller, as do failures to write an output file; failures
// while the programs run, or while the cards' memory is saved, become part of the summary.
int run_pc(const RunOptions& options, std::ostream& out, std::ostream& err) {
    // Everything is read and checked before the PC folder is touched.
    require_pc_folder(options.folder);
    const auto keys = read_keys(options);
    const MachineFile file = read_pc_machine_file(options.folder);
    const std::set<std::string> traced = device_list(options.trace_devices);
    check_destinations(options);
    std::optional<FaultPlan> fault;
    if (options.fault) {
        // Only the text is checked here; the plan is handed to DOS later, once the launcher has
        // finished its own work on the disks.
        fault = parse_fault(*options.fault);
        if (!fault)
            throw InputError("--fault " + *options.fault +
                             ": not a fault (KIND@N: KIND power-cut, not-found, write-protected, "
                             "io-error or disk-full; N the file operation, from 1)");
    }
    FrontEndOptions front_options = front_end_options(options, keys);
    if (options.screenshot || options.frames) conio::console_font(); // a missing font stops here
    check_folder(options.frames, "--frames");
    // The stream is declared ahead of the machine, which writes to it, and so is destroyed after
    // it. It is opened now because the trace is written while the PC runs, and opening empties an
    // older trace.
    std::ofstream trace_out;
    if (options.trace) {
        trace_out.open(*options.trace, std::ios::binary | std::ios::trunc);
        if (!trace_out)
            throw InputError("--trace " + options.trace->string() +
                             ": cannot be written: " + std::strerror(errno));
    }

    // Comes before DOS is started, since the stub files on the disks name these programs and
    // drivers.
    register_builtins();
    pc::Machine machine;
    if (options.trace) machine.trace().enable(trace_out, traced);
    pc::Vga& vga = machine.add<pc::Vga>(machine);
    dos::System system(machine, options.folder);
    MachineContext context(machine, options.folder, &system);
    build_machine(file, context);
    // Read after build_machine has gone through the machine file, and set before the first boot.
    system.set_heap_size(context.dos_settings().heap);

    FrontEnd front_end(front_options, machine, vga, system, out);
    // Done before the first snapshot, so files the launcher itself rewrites on A: do not show up
    // as changes made by the run.
    refresh_product_files(options.folder);

    RunSummary summary;
    summary.machine = file.name;
    const DiskSnapshot at_start = DiskSnapshot::take(options.folder);
    // Two copies with different uses: `at_start` stays as it is for the changes of the whole run,
    // while `latest` moves on with each boot.
    DiskSnapshot latest = at_start;
    int status = exit_normal;
    // Counted from the first boot on: the launcher's own refresh of A: is no DOS call.
    if (fault) plan_fault(system.faults(), *fault);
    // Why the run stopped is the summary's first line; without the summary, a line of its own.
    std::ostringstream said_by_summary;
    std::ostream& stops = options.quiet ? err : said_by_summary;
    try {
        status =
            boot_and_run(options, machine, vga, system, context, front_end, summary, latest, stops);
    } catch (const std::exception& failure) {
        // What ran until then is still reported.
        stops << "kineta-pc: " << failure.what() << "\n";
        summary.failure = failure.what();
        status = exit_failure;
    }
    summary.virtual_ns = machine.clock().now();
    // Compares only the two ends of the run. A file that one program creates and a later one
    // deletes is in the lists of both programs but not in this one.
    summary.files = at_start.changes_to(DiskSnapshot::take(options.folder, &latest));
    if (front_end.interrupted()) {
        summary.interrupted = true;
        // Ctrl+C takes the place of whatever status the loop gave, even a failure.
        status = exit_interrupted;
    }
    // Called once the failure and the interruption are in the summary, so the front end sees both.
    front_end.finish(summary);

    // The cards' memory first: it is what the next run needs, the files are for reading. A
    // failed save still leaves the report, which says so.
    try {
        context.save();
    } catch (const std::exception& failure) {
        summary.nvram_error = failure.what();
        err << "kineta-pc: the cards' memory was not saved: " << failure.what() << "\n";
        // Stands above the other results, also above an interrupted run, because the next run
        // would start from old card memory.
        status = exit_failure;
    }
    if (options.screen)
        write_file(*options.screen, screen_file_text(conio::screen_text(vga)), "screen");
    // Worked out while the records still hold their screens, before the block below moves them out
    // for a while.
    const Summary facts =
        summarize(summary, machine_facts(machine), options.folder, written_outputs(options));
    if (options.report || options.html) {
        // The HTML page needs the whole tree; the report file alone takes the kept screens
        // one at a time, so a long run's screens are not all made into a tree at once.
        const bool screens_apart = !options.html;
        std::vector<std::vector<KeptScreen>> screens;
        if (screens_apart)
            for (RunRecord& run : summary.runs)
                screens.push_back(std::exchange(run.screens, {}));
        // With the screens moved out, every run gets an empty "screens" array, the form
        // write_report fills in.
        nlohmann::ordered_json report = report_json(summary, &context);
        // The screens go back to their runs at once, because write_report and then write_pictures
        // read them from the summary. When they were not moved out the list is empty and the loop
        // does nothing.
        for (std::size_t i = 0; i < screens.size(); ++i)
            summary.runs[i].screens = std::move(screens[i]);
        if (fault) report["fault"] = fault_json(*fault, system.faults());
        // Added last, so it stands at the end of the report, after the fields of the devices.
        report["summary"] = summary_json(facts);
        // When the HTML page is wanted too, the tree already holds the screens, and a null pointer
        // makes the file a plain dump of it.
        if (options.report)
            write_report_file(*options.report, report, screens_apart ? &summary : nullptr);
        if (options.html) write_file(*options.html, html_page(report), "HTML report");
    }
    write_pictures(options, summary, vga);
    if (fault && !options.quiet)
        err << "kineta-pc: " << fault_text(*fault, system.faults()) << "\n";
    // The summary is printed after the files are written, so it does not announce outputs when
    // writing one of them threw.
    if (!options.quiet) err << summary_text(facts);
    return status;
}

} // namespace launcher
