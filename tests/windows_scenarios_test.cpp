// Windows and the Windows-side setup program through kineta-pc: WIN.COM started with
// VDXSETUP.EXE, as setup's hand-off does, on PC folders made from the complete template.
#include "tests/scenario.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace scenario {
namespace {

namespace fs = std::filesystem;

// Drives the Windows part of the installation with scripted keys and checks two kinds of evidence:
// the events in the JSON report and the files left on the PC folder's C drive. run_windows pairs
// the exit result with the report, events picks out one kind of event, and item_commands decodes
// the group file. Tests that need an altered PC edit machine.toml or plant a file before the run.
// The PC folder carries state from one run to the next, so a second run on the same folder is a
// repeated installation. Reports of one test share a single path, so each is read straight after
// its run.
struct WindowsRun {
    Result result;
    nlohmann::json report;
};

// What follows "--" is WIN.COM's own argument. The report is read whatever the status, because a
// run that ends for want of keys (status 3) is expected to leave one too.
WindowsRun run_windows(const TempDir& dir, const fs::path& pc, const std::string& keys) {
    WindowsRun run;
    run.result = kineta_pc({"run", pc.string(), "--start", "C:\\WINDOWS\\WIN.COM", "--keys", keys,
                            "--report", (dir / "report.json").string(), "--", "A:\\VDXSETUP.EXE"},
                           dir.path());
    run.report = read_json(dir / "report.json");
    return run;
}

// Keeps the report's order, which the tests rely on when they index: dde[0] is the first command
// sent, calls[1] the second script call.
std::vector<nlohmann::json> events(const nlohmann::json& report, const std::string& kind) {
    std::vector<nlohmann::json> found;
    for (const auto& e : report["windows"]["events"])
        if (e["kind"] == kind) found.push_back(e);
    return found;
}

// Looks in the strings as they stood after the call. "(none)" tells a missing id from a string
// that is there but empty, and shows up in the failure message.
std::string string_after(const nlohmann::json& call, int id) {
    for (const auto& s : call["after"]["strings"])
        if (s["id"] == id) return s["text"];
    return "(none)";
}

// The group file's item command lines, read the way the format lays them out.
std::vector<std::string> item_commands(const std::string& grp) {
    // Reads 16 bits, low byte first: 22 00 is 34. at() throws when a damaged offset points past
    // the end, instead of reading beyond the string.
    auto word = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(grp.at(at)) |
                                        static_cast<unsigned char>(grp.at(at + 1)) << 8);
    };
    std::vector<std::string> commands;
    // A file that is missing its signature gives an empty list, which then fails the caller's
    // comparison.
    if (grp.substr(0, 4) != "PMCC") return commands;
    // The item count is at 32 and a table of two-byte offsets follows at 34, so item 2 has its
    // offset at 34 + 2 * 2 = 38.
    for (std::size_t i = 0; i < word(32); ++i) {
        const std::size_t item = word(34 + 2 * i);
        // The word at item + 20 is an offset from the start of the file, not from the item. The
        // command line there ends at its zero byte, which is where construction from a C string
        // stops.
        commands.emplace_back(grp.c_str() + word(item + 20));
    }
    return commands;
}

// Must stay void, as ASSERT_NE returns without a value. Replaces the first occurrence alone, so
// `from` should be the whole setting, not just its value. Call it before the run that is to see
// the change.
void set_in_machine_file(const fs::path& pc, const std::string& from, const std::string& to) {
    std::string text = read_file(pc / "machine.toml");
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    write_file(pc / "machine.toml", text);
}

TEST(WindowsScenario, SetupProgramInstallsAndMakesTheGroup) {
    TempDir dir;
    const fs::path pc = new_pc(dir, "pc");
    const WindowsRun run = run_windows(dir, pc, "n Enter n Enter");
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    ASSERT_TRUE(run.report.contains("windows")) << run.report.dump();
    std::vector<std::string> functions;
    // Compared as one list, so a missing, extra or reordered script call fails the test.
    for (const auto& call : events(run.report, "script"))
        functions.push_back(call["function"]);
    EXPECT_EQ(functions, (std::vector<std::string>{"GETWINVERSION", "CHERCHEKINETA",
                                                   "MODIFIERGROUPE", "SELECTCOLORBAR"}));
    const auto dde = events(run.report, "dde");
    ASSERT_EQ(dde.size(), 14u);
    EXPECT_EQ(dde[0]["command"], "[CreateGroup(Vendax Kineta)]");
    EXPECT_EQ(dde[3]["command"], "[AddItem(C:\\KINETA\\KINETAHC.EXE, Homespun Composer)]");
    EXPECT_EQ(dde[0]["ack"], "positive");

    const std::string grp = read_file(pc / "C" / "WINDOWS" / "VENDAXKI.GRP");
    EXPECT_EQ(
        item_commands(grp),
        (std::vector<std::string>{"C:\\KINETA\\KINETAHC.EXE", "C:\\KINETA\\DECKCONF.EXE",
                                  "C:\\KINETA\\SNDLEVEL.EXE", "C:\\KINETA\\VIEWFLIP.EXE /NTSC"}));
    EXPECT_NE(
        read_file(pc / "C" / "WINDOWS" / "PROGMAN.INI").find("Group4=C:\\WINDOWS\\VENDAXKI.GRP"),
        std::string::npos);
    // A is the installation disk; the installed programs must equal its files byte for byte.
    for (const char* program : {"KINETAHC.EXE", "DECKCONF.EXE", "SNDLEVEL.EXE", "VIEWFLIP.EXE"}) {
        SCOPED_TRACE(program);
        EXPECT_EQ(read_file(pc / "C" / "KINETA" / program), read_file(pc / "A" / program));
    }
    // The keys accept the colour-bar dialog unchanged, so smpte is its default. The next test
    // selects the other value to tell its run from this one.
    EXPECT_EQ(read_file(pc / "C" / "KINETA" / "KINETAHC.INI"),
              "[Prepare Tape]\r\nColorBars=smpte\r\n");
}

TEST(WindowsScenario, SecondInstallationFindsTheDirectory) {
    TempDir dir;
    const fs::path pc = new_pc(dir, "pc");
    ASSERT_EQ(run_windows(dir, pc, "n Enter n Enter").result.status, 0);
    // Click:102 picks the full screen bars. The first run left ColorBars=smpte, so finding full
    // below shows that this run rewrote the file.
    const WindowsRun second = run_windows(dir, pc, "n Click:102 Enter n Enter");
    ASSERT_EQ(second.result.status, 0) << second.result.err;
    const auto calls = events(second.report, "script");
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[1]["function"], "CHERCHEKINETA");
    // String 8000 holds the directory the search found, here the one the first run created.
    EXPECT_EQ(string_after(calls[1], 8000), "C:\\KINETA");
    EXPECT_EQ(read_file(pc / "C" / "KINETA" / "KINETAHC.INI"),
              "[Prepare Tape]\r\nColorBars=full\r\n");
    EXPECT_EQ(item_commands(read_file(pc / "C" / "WINDOWS" / "VENDAXKI.GRP")).size(), 4u)
        << "the items are replaced, not added again";
}

// The whole installation: setup installs the driver and restarts, runs again, hands over to
// Windows, and VDXSETUP makes the group; a second installation finds the directory again.
// The second "n" answers the reset question when NVRESET is on the disk, and is ignored by
// the closing message otherwise.
TEST(WindowsScenario, WholeInstallationTwice) {
    TempDir dir;
    const fs::path pc = new_pc(dir, "pc");
    // No --start is given, so the run begins with the DOS setup instead of WIN.COM. The lambda
    // returns a value, which rules out ASSERT here; EXPECT records a failure and goes on.
    auto install = [&](const std::string& keys) {
        const Result result = kineta_pc(
            {"run", pc.string(), "--keys", keys, "--report", (dir / "report.json").string()},
            dir.path());
        EXPECT_EQ(result.status, 0) << result.err;
        return read_json(dir / "report.json");
    };
    const auto first = install("Up Enter Enter n Enter n Enter");
    ASSERT_GE(first["runs"].size(), 3u);
    // The second program ends by handing over to another, and the third entry is that other:
    // WIN.COM, which exits by itself.
    EXPECT_EQ(first["runs"][1]["end"], "exec");
    EXPECT_EQ(first["runs"][2]["program"], "C:\\WINDOWS\\WIN.COM");
    EXPECT_EQ(first["runs"][2]["end"], "exit");
    // VIEWFLIP's argument follows the video standard setup wrote into KHCINS.INI.
    const bool pal =
        read_file(pc / "C" / "WINDOWS" / "KHCINS.INI").find("type=pal") != std::string::npos;
    EXPECT_EQ(
        item_commands(read_file(pc / "C" / "WINDOWS" / "VENDAXKI.GRP")),
        (std::vector<std::string>{
            "C:\\KINETA\\KINETAHC.EXE", "C:\\KINETA\\DECKCONF.EXE", "C:\\KINETA\\SNDLEVEL.EXE",
            std::string("C:\\KINETA\\VIEWFLIP.EXE ") + (pal ? "/PAL" : "/NTSC")}));

    // The first installation's keys without the leading "Up Enter Enter", the same four that the
    // tests starting at WIN.COM type.
    const auto second = install("n Enter n Enter");
    const auto calls = events(second, "script");
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[1]["function"], "CHERCHEKINETA");
    EXPECT_EQ(string_after(calls[1], 8000), "C:\\KINETA");
}

TEST(WindowsScenario, SwitcherConfigurationDialog) {
    TempDir dir;
    const fs::path pc = new_pc(dir, "pc");
    // "y" opens SWITCHCFG where "n" would skip it, so there is one Enter more than in "n Enter n
    // Enter": the first closes SWITCHCFG, the second CBSELECT.
    const WindowsRun run = run_windows(dir, pc, "y Enter Enter n Enter");
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    const auto dialogs = events(run.report, "dialog");
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0]["name"], "SWITCHCFG");
    EXPECT_EQ(dialogs[1]["name"], "CBSELECT");
}

TEST(WindowsScenario, TooOldWindowsStops) {
    TempDir dir;
    const fs::path pc = new_pc(dir, "pc");
    // Windows 3.1 gives its version as 3.10, hence the 10; 3.0 is just below what the setup
    // program accepts.
    set_in_machine_file(pc, "version = [3, 10]", "version = [3, 0]");
    const WindowsRun run = run_windows(dir, pc, "Enter");
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    const auto boxes = events(run.report, "message_box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["text"], "KINETA Homespun Composer needs Windows 3.1 or later.");
    // No program folder means the version check came before any copying. The status is still 0,
    // since a refusal with a message is an orderly end.
    EXPECT_FALSE(fs::exists(pc / "C" / "KINETA"));
}

TEST(WindowsScenario, ProgramManagerRefusingCommands) {
    TempDir dir;
    const fs::path pc = new_pc(dir, "pc");
    set_in_machine_file(pc, "refuse_dde = false", "refuse_dde = true");
    const WindowsRun run = run_windows(dir, pc, "n Enter n Enter");
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    const auto dde = events(run.report, "dde");
    // The same 14 as when they are accepted: a negative answer does not cut the sequence short,
    // nor does it change the exit status.
    ASSERT_EQ(dde.size(), 14u);
    for (const auto& d : dde)
        EXPECT_EQ(d["ack"], "negative");
    EXPECT_FALSE(fs::exists(pc / "C" / "WINDOWS" / "VENDAXKI.GRP"));
}

TEST(WindowsScenario, KeysRunningOutInADialog) {
    TempDir dir;
    const fs::path pc = new_pc(dir, "pc");
    // "n" answers the switcher question. Esc does not end the colour-bar dialog, so the run is
    // still waiting there when no key is left.
    const WindowsRun run = run_windows(dir, pc, "n Esc");
    EXPECT_EQ(run.result.status, 3) << run.result.err;
    EXPECT_EQ(run.report["runs"][0]["end"], "no-keys");
    const auto dialogs = events(run.report, "dialog");
    ASSERT_EQ(dialogs.size(), 1u) << "the dialog that was up when the keys ran out";
    EXPECT_EQ(dialogs[0]["name"], "CBSELECT");
    // A null result marks a dialog that was still open; a reader of the events has to expect it
    // before using the result as a number.
    EXPECT_TRUE(dialogs[0]["result"].is_null());
}

// A PC folder holding a host library under the module's name, where the search finds it before
// the installation disk: the run refuses it without running any of it, says why in the report,
// and the setup program stops as it does without SETUPAUX.
TEST(WindowsScenario, AHostLibraryOnTheDiskIsNoModule) {
    TempDir dir;
    const fs::path pc = new_pc(dir, "pc");
    write_file(pc / "C" / "WINDOWS" / "SETUPAUX.DLL", read_file(KINETA_HOSTILE_MODULE));
    // The path goes to the run through KINETA_MARKER, and the library's code would leave a file
    // there if it ran. The file's absence is the evidence.
    const fs::path marker = dir / "marker";
    // Calls kineta_pc directly because run_windows has no way to pass an environment variable.
    const Result result =
        kineta_pc({"run", pc.string(), "--start", "C:\\WINDOWS\\WIN.COM", "--keys", "Enter",
                   "--report", (dir / "report.json").string(), "--", "A:\\VDXSETUP.EXE"},
                  dir.path(), {{"KINETA_MARKER", marker.string()}});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_FALSE(fs::exists(marker)) << "host code from the PC folder ran";
    const nlohmann::json report = read_json(dir / "report.json");
    const auto modules = events(report, "module");
    // Exactly one module event: after the refusal the search does not go on to a copy elsewhere.
    ASSERT_EQ(modules.size(), 1u) << report["windows"].dump(1);
    EXPECT_EQ(modules[0]["path"], "C:\\WINDOWS\\SETUPAUX.DLL");
    EXPECT_EQ(modules[0]["loaded"], false);
    EXPECT_EQ(modules[0]["error"], "not a Windows module: not a module of this build");
    const auto boxes = events(report, "message_box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["text"], "Cannot load SETUPAUX.DLL.");
}

} // namespace
} // namespace scenario
