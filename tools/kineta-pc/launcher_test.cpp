/*
 * Drives the launcher in this process: `launch` calls `launcher_main` with string streams, and the
 * tests look at the status, the two outputs and the files left on disk. Report making, templates
 * and the default folder are tested by calling their functions directly. Tests that need files
 * each make their own `Temp`, so they share no folder and can run in any order. Many messages are
 * compared word for word, so rewording one in the launcher means changing it here too. The last
 * test changes environment variables, which belong to the whole process.
 */
#include "tools/kineta-pc/cli.h"
#include "tools/kineta-pc/machine_file.h"
#include "tools/kineta-pc/pc_folder.h"
#include "tools/kineta-pc/report.h"
#include "tools/kineta-pc/run.h"

#include "platform/bus/machine.h"
#include "platform/bus/trace.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace launcher {
namespace {

// A folder that lives as long as the object. Keep it as a local variable and do not copy it: each
// copy would remove the same folder at its end.
struct Temp {
    fs::path path;
    Temp() {
        std::random_device random;
        // The random number keeps test processes that run at the same time out of each other's
        // folders.
        path = fs::temp_directory_path() / ("kineta-launcher-" + std::to_string(random()));
        fs::create_directories(path);
    }
    ~Temp() {
        // With an error code `remove_all` reports a failure there instead of throwing, which would
        // end the process when it happens in a destructor.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

struct Launched {
    int status;
    std::string out, err;
};

// Takes the arguments by value because the program name has to go in front, as `argv[0]`; callers
// pass only what follows it.
Launched launch(std::vector<std::string> args) {
    args.insert(args.begin(), "kineta-pc");
    // The pointers refer to the strings in `args`, so `args` must not change from here until the
    // call returns. No null pointer follows the last one; the count alone gives the length.
    std::vector<const char*> argv;
    for (const auto& arg : args)
        argv.push_back(arg.c_str());
    std::ostringstream out, err;
    const int status = launcher_main(static_cast<int>(argv.size()), argv.data(), out, err);
    return {status, out.str(), err.str()};
}

// Binary mode keeps line ends as they are on disk. A file that cannot be opened reads as an empty
// string, so comparing with a text that is not empty also proves that the file exists.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Launcher, BadKeyTokensAndCommandLinesGiveStatusTwoWithOneLine) {
    Temp temp;
    // The folder must exist, or the run cases would be refused for its absence and not for the
    // argument they test.
    ASSERT_EQ(launch({"new", (temp.path / "pc").string()}).status, 0);
    const std::string pc = (temp.path / "pc").string();
    // Cases 0 to 2 are bad key tokens, where 256 is one more than a byte can hold; the others are
    // an unknown option, an option without its value, a missing argument and one too many.
    const std::vector<std::vector<std::string>> cases = {
        /* 0 */ {"run", pc, "--keys", "Enter Entr"},
        /* 1 */ {"run", pc, "--keys", "#256"},
        /* 2 */ {"run", pc, "--keys", "Click:x"},
        /* 3 */ {"run", pc, "--once", "--bogus=1"},
        /* 4 */ {"run", pc, "--start"},
        /* 5 */ {"new"},
        /* 6 */ {"templates", "extra"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Launched outcome = launch(cases[i]);
        EXPECT_EQ(outcome.status, exit_bad_input) << outcome.err;
        // The first line end must be the last character, so there is exactly one line. An empty
        // text would pass here, since both sides become `npos`; the check of the prefix below
        // catches that.
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
        // `rfind` from position 0 tries only the start of the text, so this checks how the line
        // begins.
        EXPECT_EQ(outcome.err.rfind("kineta-pc: ", 0), 0u) << outcome.err;
    }
    const Launched bad_key = launch({"run", pc, "--keys", "Enter Entr"});
    // Columns count from 1: "Enter" takes 1 to 5 and the blank 6, so the bad token starts at 7.
    EXPECT_NE(bad_key.err.find("column 7"), std::string::npos) << bad_key.err;
    EXPECT_NE(bad_key.err.find("Entr"), std::string::npos) << bad_key.err;
}

TEST(Launcher, HelpForEachCommandEndsWithStatusZero) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"new", "--help"}, {"templates", "--help"}, {"run", "--help"}}) {
        SCOPED_TRACE(args.front() + " " + args.back());
        const Launched outcome = launch(args);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_NE(outcome.out.find("Usage: kineta-pc"), std::string::npos) << outcome.out;
    }
    // Makes sure that the help of `run` is its own and not the general text, which would also pass
    // the check on "Usage" above.
    EXPECT_NE(launch({"run", "--help"}).out.find("--keys-file"), std::string::npos);
}

TEST(Launcher, VersionNamesTheKitAndTheCommit) {
    const Launched outcome = launch({"--version"});
    EXPECT_EQ(outcome.status, 0);
    // `regex_match` has to match the whole output, so a second line or a missing line end fails.
    // The commit is at least seven lower-case hex digits, with "-modified" allowed after them, or
    // the word "unknown".
    EXPECT_TRUE(std::regex_match(
        outcome.out,
        std::regex(
            R"(kineta-pc [0-9]+\.[0-9]+\.[0-9]+ \(commit ([0-9a-f]{7,}(-modified)?|unknown)\)\n)")))
        << outcome.out;
}

TEST(Launcher, HelpListsEveryOptionTheDeviceNamesAndTheKeysPage) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> shows;
    };
    std::vector<std::string> run_shows = {
        "Usage: kineta-pc run", "--once",       "--start",    "--keys",
        "--keys-file",          "--screen",     "--report",   "--trace",
        "--trace-devices",      "docs/keys.md", "Exit status"};
    // The names come from the list of the trace itself, so a device added there fails this test
    // until the help shows it.
    for (std::string_view device : pc::trace_device_names)
        run_shows.emplace_back(device);
    // Each command's help is asked for in both forms, except for `templates`, which has only the
    // "help" form here.
    const std::vector<Case> cases = {
        /* 0 */ {{"--help"}, {"Usage: kineta-pc", "new", "templates", "run", "help", "--version"}},
        /* 1 */ {{"help"}, {"Usage: kineta-pc", "new", "templates", "run", "help", "--version"}},
        /* 2 */ {{"run", "--help"}, run_shows},
        /* 3 */ {{"help", "run"}, run_shows},
        /* 4 */ {{"new", "--help"}, {"Usage: kineta-pc new", "DIR", "--template"}},
        /* 5 */ {{"help", "new"}, {"Usage: kineta-pc new", "DIR", "--template"}},
        /* 6 */ {{"help", "templates"}, {"Usage: kineta-pc templates"}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Launched outcome = launch(cases[i].args);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        // Help that was asked for is normal output, so nothing of it may go to the error stream.
        EXPECT_EQ(outcome.err, "");
        for (const std::string& part : cases[i].shows)
            EXPECT_NE(outcome.out.find(part), std::string::npos) << part << "\n" << outcome.out;
    }
    // The parts above could all be present in two different texts; this requires both forms to
    // print the same one.
    EXPECT_EQ(launch({"help", "run"}).out, launch({"run", "--help"}).out);
}

TEST(Launcher, AMisspeltOptionOrCommandGetsTheNearestOneAndItsHelp) {
    Temp temp;
    const std::string pc = (temp.path / "pc").string();
    // With a real folder in place, the run cases can fail only on their options or arguments.
    ASSERT_EQ(launch({"new", pc}).status, 0);
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // A suggestion appears only when a known name is close: "--kyes" gets one, "--xyzzy" and
    // "frobnicate" do not. Cases 6 to 8 spell out the list of commands, so a new command has to be
    // added to all three.
    const std::vector<Case> cases = {
        /* 0 */ {{"run", pc, "--kyes", "Enter"},
                 "kineta-pc: unknown option '--kyes' for run; did you mean '--keys'? (see "
                 "kineta-pc run --help)\n"},
        /* 1 */
        {{"run", pc, "--once", "--keys-fiel=x.keys"},
         "kineta-pc: unknown option '--keys-fiel' for run; did you mean '--keys-file'? "
         "(see kineta-pc run --help)\n"},
        /* 2 */
        {{"run", pc, "--keys", "--kyes", "--scren", "s.txt"},
         "kineta-pc: unknown option '--scren' for run; did you mean '--screen'? (see "
         "kineta-pc run --help)\n"}, // the value of --keys is not an option
                                     /* 3 */
        {{"run", pc, "--xyzzy"},
         "kineta-pc: unknown option '--xyzzy' for run (see kineta-pc run --help)\n"},
        /* 4 */
        {{"new", pc + "2", "--templat", "complete"},
         "kineta-pc: unknown option '--templat' for new; did you mean '--template'? (see "
         "kineta-pc new --help)\n"},
        /* 5 */
        {{"--verison"},
         "kineta-pc: unknown option '--verison'; did you mean '--version'? (see "
         "kineta-pc --help)\n"},
        /* 6 */
        {{"rnu", pc},
         "kineta-pc: unknown command 'rnu'; did you mean 'run'? (commands: new, "
         "templates, run, sweep, sweep-merge, help; see kineta-pc --help)\n"},
        /* 7 */
        {{"frobnicate"},
         "kineta-pc: unknown command 'frobnicate' (commands: new, templates, run, sweep, "
         "sweep-merge, help; "
         "see kineta-pc --help)\n"},
        /* 8 */
        {{"help", "tempaltes"},
         "kineta-pc: help: unknown command 'tempaltes'; did you mean 'templates'? "
         "(commands: new, templates, run, sweep, sweep-merge, help)\n"},
        /* 9 */
        {{"run", pc, "extra"},
         "kineta-pc: The following argument was not expected: extra (see kineta-pc run "
         "--help)\n"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Launched outcome = launch(cases[i].args);
        EXPECT_EQ(outcome.status, exit_bad_input);
        EXPECT_EQ(outcome.err, cases[i].err);
    }
}

TEST(Launcher, AMissingPcFolderSaysHowToMakeOne) {
    Temp temp;
    const std::string missing = (temp.path / "mypc").string();
    const Launched outcome = launch({"run", missing, "--keys", "Enter"});
    EXPECT_EQ(outcome.status, exit_bad_input);
    EXPECT_EQ(outcome.err, "kineta-pc: " + missing +
                               ": no such PC folder; make one with: kineta-pc new " + missing +
                               "\n");
    // A refused run must not create the folder it was looking for, or the next try would find an
    // empty one.
    EXPECT_FALSE(fs::exists(missing));
}

TEST(Launcher, UnknownTraceDevicesAreRefusedWithTheList) {
    Temp temp;
    const std::string pc = (temp.path / "pc").string();
    ASSERT_EQ(launch({"new", pc}).status, 0);
    const fs::path trace = temp.path / "trace.txt";
    struct Case {
        const char* devices;
        const char* says;
    } cases[] = {
        {"vga,swticher", "unknown device 'swticher'; did you mean 'switcher'?"},
        {"VGA", "unknown device 'VGA'; did you mean 'vga'?"},
        {"keyboard", "unknown device 'keyboard' (devices: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.devices);
        const Launched outcome =
            launch({"run", pc, "--once", "--trace", trace.string(), "--trace-devices", c.devices});
        EXPECT_EQ(outcome.status, exit_bad_input);
        EXPECT_NE(outcome.err.find(std::string("kineta-pc: --trace-devices: ") + c.says),
                  std::string::npos)
            << outcome.err;
        // The list of devices has to be in the message in all three cases, also when there is a
        // suggestion.
        for (std::string_view device : pc::trace_device_names)
            EXPECT_NE(outcome.err.find(std::string(device)), std::string::npos) << device;
        EXPECT_FALSE(fs::exists(trace)) << "nothing is written";
    }
}

TEST(Launcher, MachineFileErrorsStopTheRunBeforeTheDiskIsRefreshed) {
    Temp temp;
    const fs::path pc = temp.path / "pc";
    ASSERT_EQ(launch({"new", pc.string()}).status, 0);
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the launcher reads it. The bad key stands on the fourth line after two blanks, hence
    // the 4:3 in the expected message.
    std::ofstream(pc / "machine.toml") << "name = \"x\"\n\n[dos]\n  heep = 3\n";
    // The removed file serves as a marker: a refresh of the disk would put it back, so its absence
    // at the end shows that the run stopped earlier.
    fs::remove(pc / "A" / "SETUP.EXE");
    const Launched outcome = launch({"run", pc.string(), "--once"});
    EXPECT_EQ(outcome.status, exit_bad_input);
    EXPECT_EQ(outcome.err, "kineta-pc: " + (pc / "machine.toml").string() +
                               ":4:3: unknown key 'heep' in [dos]\n");
    EXPECT_FALSE(fs::exists(pc / "A" / "SETUP.EXE"));
}

TEST(Launcher, ReportHasTheFieldsOfEachEnd) {
    using End = dos::RunOutcome::End;
    RunSummary summary;
    summary.machine = "m";
    summary.boots = 2;
    // 2,500,000,000 ns are 2500 ms, the value expected in "virtual_ms".
    summary.virtual_ns = 2'500'000'000ULL;
    const std::vector<std::string> screen(25, std::string(80, ' '));
    // A row of attributes has 160 characters for 80 columns, two for each cell.
    const std::vector<std::string> attrs(25, std::string(160, '7'));
    dos::RunOutcome restart;
    restart.end = End::Restart;
    restart.program = "A:\\SETUP.EXE";
    restart.console = "SMARTDRV: cache flushed\n";
    dos::RunOutcome exec;
    exec.end = End::Exec;
    exec.status = 99; // not reported for an exec
    exec.program = "A:\\SETUP.EXE";
    exec.args = {"/debug"};
    exec.exec = dos::ProgramReplaced{
        "C:\\WINDOWS\\WIN.COM", {"win.com", "A:\\VDXSETUP.EXE"}, "C:\\WINDOWS"};
    exec.console = "caf\x82\n"; // code page 437 e acute
    dos::RunOutcome exit;
    exit.end = End::Exit;
    exit.status = 0;
    exit.program = "C:\\WINDOWS\\WIN.COM";
    dos::RunOutcome error;
    error.end = End::Error;
    error.program = "A:\\NONE.EXE";
    error.error = "no such program";
    // The order here fixes the indexes used below: 0 restart, 1 exec, 2 exit, 3 error.
    for (const auto& outcome : {restart, exec, exit, error})
        summary.runs.push_back({outcome, 1, screen, attrs, {}, {}});

    pc::Machine machine;
    MachineContext context(machine, "pc");
    // A field added through the context has to appear at the top level of the report, after the
    // fixed ones.
    context.add_report_field("eeprom", [] { return nlohmann::json(std::vector<int>(64, 0xFFFF)); });
    const nlohmann::ordered_json report = report_json(summary, &context);

    std::vector<std::string> keys;
    for (const auto& [key, value] : report.items())
        keys.push_back(key);
    // Compares the order as well as the names, which works because `ordered_json` keeps keys as
    // they were inserted; plain `json` would sort them.
    EXPECT_EQ(keys, (std::vector<std::string>{"machine", "boots", "virtual_ms", "boot_messages",
                                              "files", "runs", "eeprom"}));
    EXPECT_EQ(report["virtual_ms"], 2500);
    EXPECT_EQ(report["eeprom"].size(), 64u);
    const auto& runs = report["runs"];
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0]["end"], "restart");
    // Fields that do not apply to an end must be absent, not null or 0, so a reader can tell a
    // status of 0 from no status.
    EXPECT_FALSE(runs[0].contains("status"));
    EXPECT_FALSE(runs[0].contains("exec"));
    EXPECT_EQ(runs[1]["end"], "exec");
    EXPECT_FALSE(runs[1].contains("status"));
    EXPECT_EQ(runs[1]["exec"]["path"], "C:\\WINDOWS\\WIN.COM");
    EXPECT_EQ(runs[1]["exec"]["args"], nlohmann::json({"win.com", "A:\\VDXSETUP.EXE"}));
    EXPECT_EQ(runs[1]["exec"]["cwd"], "C:\\WINDOWS");
    EXPECT_EQ(runs[1]["args"], nlohmann::json({"/debug"}));
    // The single byte 0x82 is not valid UTF-8, so it has to be converted before it enters the
    // report; `dump` at the end of this test would throw on it otherwise.
    EXPECT_EQ(runs[1]["console"], "caf\u00e9\n");
    EXPECT_EQ(runs[2]["end"], "exit");
    EXPECT_EQ(runs[2]["status"], 0);
    EXPECT_EQ(runs[3]["end"], "error");
    EXPECT_EQ(runs[3]["error"], "no such program");
    for (const auto& run : runs) {
        EXPECT_EQ(run["screen"].size(), 25u);
        EXPECT_EQ(run["attrs"].size(), 25u);
    }
    // Writes the report out and parses it again, which fails when any text in it is not valid
    // UTF-8.
    EXPECT_EQ(nlohmann::json::parse(report.dump())["runs"].size(), 4u);
}

TEST(Launcher, NewRefusesATakenFolderAndMakesNothingOnABadTemplate) {
    Temp temp;
    const fs::path taken = temp.path / "taken";
    fs::create_directories(taken);
    std::ofstream(taken / "keep.txt") << "mine";
    EXPECT_EQ(launch({"new", taken.string()}).status, exit_bad_input);
    // Being refused is not enough: what was in the folder has to be untouched.
    EXPECT_EQ(read(taken / "keep.txt"), "mine");

    // A template whose template.toml names a key it does not have.
    const fs::path templates = temp.path / "templates";
    fs::create_directories(templates / "odd" / "C");
    std::ofstream(templates / "odd" / "machine.toml") << "name = \"Odd\"\n";
    std::ofstream(templates / "odd" / "template.toml") << "folders = [\"C/TEMP\"]\ncolour = 1\n";
    // Finding the template succeeds in spite of the unknown key; the description comes from the
    // name in machine.toml, as template.toml gives none.
    const TemplateInfo odd = find_template(templates, "odd");
    EXPECT_EQ(odd.description, "Odd");
    EXPECT_THROW(make_pc_folder(temp.path / "made", odd), MachineFileError);
    EXPECT_FALSE(fs::exists(temp.path / "made"));
    // Looks beside the target for working folders with "kineta-new" in their name, since a failed
    // call must clean up more than the target itself.
    for (const auto& entry : fs::directory_iterator(temp.path))
        EXPECT_EQ(entry.path().filename().string().find("kineta-new"), std::string::npos)
            << "left behind: " << entry.path();

    std::ofstream(templates / "odd" / "template.toml") << "folders = [\"../outside\"]\n";
    EXPECT_THROW(make_pc_folder(temp.path / "made", odd), MachineFileError);
    // Seen from "made", the folder "../outside" would be this path, so its absence shows that
    // nothing was created outside the new PC folder.
    EXPECT_FALSE(fs::exists(temp.path / "outside"));
}

TEST(Launcher, TheDefaultPcFolderFollowsXdgDataHome) {
    const char* saved_xdg = std::getenv("XDG_DATA_HOME");
    // The value is copied because the pointer from `getenv` may no longer be valid once `setenv`
    // has run; afterwards `saved_xdg` only tells whether the variable was set.
    const std::string saved = saved_xdg ? saved_xdg : "";
    setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(default_pc_folder(), fs::path("/data/home/kineta-pc/default"));
    // A relative path in this variable does not count, so the default below the home folder is
    // expected.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    // Gives HOME a value when it has none, because the expected path below is built from it and a
    // null pointer cannot become a path.
    setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/home/u", 1);
    EXPECT_EQ(default_pc_folder(),
              fs::path(std::getenv("HOME")) / ".local/share/kineta-pc/default");
    // A variable that was not set is removed again instead of being set to "", so code that runs
    // later in this process finds it as before.
    if (saved_xdg)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

} // namespace
} // namespace launcher
