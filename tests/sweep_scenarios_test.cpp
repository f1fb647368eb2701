// kineta-pc sweep and sweep-merge as a user runs them: a small plan over a template and a PC
// folder of the user's, its table, its JSON lines, shards joined again, a failing
// expectation, a bad plan, the page in a browser, and the plan that ships with the kit.
#include "tests/scenario.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace scenario {
namespace {

namespace fs = std::filesystem;

// The five [[case]] tables make six cases, because the axis of "serial" gives one case per value:
// serial-none and serial-two. A case's own `keys` or `folder` takes the place of the default.
// "reports-only" expects nothing, so it does not count as failing although its single Enter leaves
// setup waiting for more keys. The Windows paths stand in TOML's single quotes, where a backslash
// is an ordinary character.
const char* const small_plan = R"(
[defaults]
template = "complete"
keys = "Enter Enter n Enter n Enter"

[[case]]
name = "whole"
expect = { outcome = "completed", record_type = 3, group = "Vendax Kineta" }

[[case]]
name = "cancel"
keys = "F3 y"
expect = { outcome = "cancelled", unchanged = ['C:\CONFIG.SYS'] }

[[case]]
name = "own-folder"
folder = "base-pc"
expect = { outcome = "completed", changed = ['C:\CONFIG.SYS'] }

[[case]]
name = "reports-only"
keys = "Enter"

[[case]]
name = "serial"
expect = { outcome = "completed" }
[[case.axis]]
name = "ports"
[[case.axis.value]]
name = "none"
machine_remove = ["serial"]
expect.ports = []
[[case.axis.value]]
name = "two"
machine.serial = [ { base = 0x2A0, irq = 5 }, { base = 0x1A0, irq = 3 } ]
expect.ports = [ { com = 3, base = 0x2A0, irq = 5 }, { com = 4, base = 0x1A0, irq = 3 } ]
)";

// A folder with the plan and the PC folder one of its cases starts from.
struct PlanFolder {
    TempDir dir;
    fs::path plan;
    fs::path base;
    explicit PlanFolder(const std::string& text) {
        plan = dir / "plan.toml";
        write_file(plan, text);
        // The name has to stay the same as `folder = "base-pc"` in the plans, which refer to this
        // folder relative to where the plan lies. It is made for each plan, also for those that do
        // not use it.
        base = new_pc(dir, "base-pc");
    }
};

// Each line must be a complete JSON value: parse throws on an empty or broken line, which fails
// the calling test.
std::vector<nlohmann::json> json_lines(const fs::path& file) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(read_file(file));
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// The facts of the results, without the places of this sweep's own files.
std::vector<nlohmann::json> facts(std::vector<nlohmann::json> lines) {
    // `lines` is the function's own copy, so the caller keeps the paths. They have to go before
    // comparing because two sweeps write to different places, for example with and without --keep.
    // A summary that is not an object is left as it is, since erasing by key throws on any other
    // type.
    for (auto& line : lines) {
        line.erase("report");
        line.erase("html");
        if (line["summary"].is_object()) {
            line["summary"].erase("pc_folder");
            line["summary"].erase("outputs");
        }
    }
    return lines;
}

// The order of the lines is kept, so comparing the result with a list also checks the order in
// which the sweep wrote its cases.
std::vector<std::string> names(const std::vector<nlohmann::json>& lines) {
    std::vector<std::string> list;
    for (const auto& line : lines)
        list.push_back(line["case"]);
    return list;
}

// In name order, not the plan's order, which starts with "whole". Results, shards and the page are
// all held to this list, so a case added to small_plan needs its place here and changes the counts
// of 6 cases and of 2 per shard.
const std::vector<std::string> small_plan_cases = {"cancel",      "own-folder", "reports-only",
                                                   "serial-none", "serial-two", "whole"};

TEST(SweepScenario, ResultsDoNotDependOnTheJobs) {
    PlanFolder folder(small_plan);
    // Listed before the first sweep, so that the comparison after both shows any write to the base
    // folder, even one that leaves the content equal but changes the modification time.
    const auto before = tree_listing(folder.base);
    const Result one = kineta_pc(
        {"sweep", folder.plan.string(), "--jobs", "1", "--json", "one.json"}, folder.dir.path());
    const Result eight = kineta_pc(
        {"sweep", folder.plan.string(), "--jobs", "8", "--json", "eight.json", "--keep", "kept"},
        folder.dir.path());
    ASSERT_EQ(one.status, 0) << one.out << one.err;
    EXPECT_EQ(eight.status, 0) << eight.out << eight.err;
    // The two tables must agree to the byte, so nothing that varies between runs, such as timings
    // or the number of jobs, can be printed in them.
    EXPECT_EQ(one.out, eight.out);
    const auto lines = json_lines(folder.dir / "one.json");
    EXPECT_EQ(names(lines), small_plan_cases);
    EXPECT_EQ(facts(lines), facts(json_lines(folder.dir / "eight.json")));
    EXPECT_EQ(tree_listing(folder.base), before) << "the base folder is copied, never run";

    // The table: a row per case, its outcome and whether its expectations held.
    for (const std::string row : {"whole ", "cancel ", "serial-two "}) {
        // The newline in front ties the name to the start of a row, and the space behind it keeps
        // a longer name from matching.
        const auto at = one.out.find("\n" + row);
        ASSERT_NE(at, std::string::npos) << row << "in:\n" << one.out;
        // `at` is the newline before the row, so the row starts at at + 1. With newlines at 10 and
        // 50, the length is 50 - 10 - 1 = 39, which takes characters 11 to 49 and neither newline.
        const std::string line = one.out.substr(at + 1, one.out.find('\n', at + 1) - at - 1);
        EXPECT_TRUE(has(line, row == "cancel " ? " cancelled " : " completed ")) << line;
        EXPECT_TRUE(has(line, " met")) << line;
    }
    EXPECT_TRUE(has(one.out, "COM3 0x2A0 IRQ 5, COM4 0x1A0 IRQ 3")) << one.out;
    EXPECT_TRUE(has(one.out, "6 cases, 0 failing\n")) << one.out;

    // --keep: each case's PC folder and reports, where the JSON says.
    const auto kept = json_lines(folder.dir / "eight.json");
    for (const auto& line : kept) {
        SCOPED_TRACE(line["case"].get<std::string>());
        // --keep was given as a relative path but the JSON holds full, resolved ones, hence
        // canonical. It also throws when the case's folder does not exist.
        const fs::path home = fs::canonical(folder.dir / "kept" / line["case"].get<std::string>());
        EXPECT_TRUE(fs::is_regular_file(home / "pc" / "machine.toml"));
        EXPECT_EQ(line["report"], (home / "report.json").string());
        EXPECT_EQ(line["html"], (home / "report.html").string());
        EXPECT_TRUE(fs::is_regular_file(home / "report.html"));
        EXPECT_EQ(line["summary"]["pc_folder"], (home / "pc").string());
    }
}

TEST(SweepScenario, ShardsMergedGiveTheWholeSweep) {
    PlanFolder folder(small_plan);
    const Result whole =
        kineta_pc({"sweep", folder.plan.string(), "--json", "whole.json"}, folder.dir.path());
    ASSERT_EQ(whole.status, 0) << whole.out << whole.err;
    std::vector<std::string> shards;
    std::vector<std::string> shard_cases;
    for (const char* shard : {"1/3", "2/3", "3/3"}) {
        SCOPED_TRACE(shard);
        // shard[0] is the slice's number, so "2/3" writes shard-2.json; this works for
        // single-digit slices only.
        const std::string file = std::string("shard-") + shard[0] + ".json";
        const Result r = kineta_pc(
            {"sweep", folder.plan.string(), "--shard", shard, "--json", file}, folder.dir.path());
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        const auto lines = json_lines(folder.dir / file);
        // Six cases over three shards give two each: cancel and own-folder, then reports-only and
        // serial-none, then serial-two and whole.
        EXPECT_EQ(lines.size(), 2u) << "six cases in three equal slices";
        for (const auto& name : names(lines))
            shard_cases.push_back(name);
        shards.push_back(file);
    }
    EXPECT_EQ(shard_cases, small_plan_cases) << "slices of the cases in name order";
    std::vector<std::string> args{"sweep-merge"};
    // The shards are passed as 3, 1, 2 on purpose: the merged table can equal the whole sweep's
    // only if sweep-merge puts the cases back in name order.
    args.insert(args.end(), {shards[2], shards[0], shards[1]});
    args.insert(args.end(), {"--json", "merged.json"});
    const Result merged = kineta_pc(args, folder.dir.path());
    EXPECT_EQ(merged.status, whole.status);
    EXPECT_EQ(merged.out, whole.out);
    EXPECT_EQ(facts(json_lines(folder.dir / "merged.json")),
              facts(json_lines(folder.dir / "whole.json")));

    // A case may come from one input only. Giving the same shard twice repeats both its cases, and
    // the merge refuses with status 2, the status of a bad plan, naming the first of them.
    const Result twice = kineta_pc({"sweep-merge", shards[0], shards[0]}, folder.dir.path());
    EXPECT_EQ(twice.status, 2);
    EXPECT_TRUE(has(twice.err, "case 'cancel' is in shard-1.json and in shard-1.json"))
        << twice.err;
}

TEST(SweepScenario, AnExpectationNotMetNamesTheCaseAndTheFact) {
    PlanFolder folder(R"(
[[case]]
name = "fine"
template = "complete"
keys = "F3 y"
expect = { outcome = "cancelled" }

[[case]]
name = "wrong"
template = "complete"
keys = "Enter Enter n Enter n Enter"
expect = { outcome = "cancelled", ports = [], boots = 2 }
)");
    const Result r =
        kineta_pc({"sweep", folder.plan.string(), "--json", "r.json"}, folder.dir.path());
    // Status 1 means that the sweep ran and a case failed; status 2 is kept for input that cannot
    // be used at all.
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "case 'wrong': outcome: expected cancelled, got completed\n")) << r.out;
    EXPECT_TRUE(has(r.out, "case 'wrong': ports: expected none, got COM3 0x2A0 IRQ 5\n")) << r.out;
    EXPECT_FALSE(has(r.out, "case 'wrong': boots")) << "that one held";
    EXPECT_FALSE(has(r.out, "case 'fine':")) << r.out;
    EXPECT_TRUE(has(r.out, "2 cases, 1 failing\n")) << r.out;
    const auto lines = json_lines(folder.dir / "r.json");
    ASSERT_EQ(lines.size(), 2u);
    // "fine" sorts before "wrong", so index 0 is the case that held. The other has two failures
    // for three expectations, since its two boots were as expected.
    EXPECT_EQ(lines[0]["met"], true);
    EXPECT_EQ(lines[1]["met"], false);
    EXPECT_EQ(lines[1]["failures"].size(), 2u);

    const Result merged = kineta_pc({"sweep-merge", "r.json"}, folder.dir.path());
    // The merge has only the JSON lines to go by, so they must carry enough to give the same
    // failure texts and the same status again.
    EXPECT_EQ(merged.status, 1);
    EXPECT_EQ(merged.out, r.out);
}

// A base folder whose WINDOWS is a link out of the PC folder: the case's change to a file in
// it is refused, and the folder the link points to is left alone.
TEST(SweepScenario, AChangeThroughALinkInTheBaseIsRefused) {
    PlanFolder folder(R"(
[[case]]
name = "linked"
folder = "base-pc"
files = { 'C:\WINDOWS\WIN.INI' = "[windows]\n" }
)");
    const fs::path outside = folder.dir / "outside";
    fs::create_directories(outside);
    // The content differs from the "[windows]\n" that the plan would write, so a write through the
    // link would show at the end of the test.
    write_file(outside / "WIN.INI", "kept\n");
    fs::path windows;
    // The loop only notes the path; the folder is removed after it, because changing a directory
    // while iterating over it leaves open what the iterator sees. The removal must also come
    // before the link is made, which fails if the name is taken.
    for (const auto& entry : fs::directory_iterator(folder.base / "C"))
        if (entry.path().filename() == "WINDOWS") windows = entry.path();
    ASSERT_FALSE(windows.empty());
    fs::remove_all(windows);
    fs::create_directory_symlink(outside, windows);
    const Result r = kineta_pc({"sweep", folder.plan.string()}, folder.dir.path());
    // A refused change fails its case, giving status 1, and not the plan, which is valid by
    // itself.
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "case 'linked': did not run: could not run: ")) << r.out;
    EXPECT_TRUE(has(r.out, "WINDOWS: is a link\n")) << r.out;
    EXPECT_EQ(read_file(outside / "WIN.INI"), "kept\n");
}

TEST(SweepScenario, ABadPlanRunsNothing) {
    PlanFolder folder("[[case]]\nname = \"a\"\ntemplate = \"complete\"\n"
                      "machine = { graphics = { kind = 70000 } }\n");
    const Result r =
        kineta_pc({"sweep", folder.plan.string(), "--keep", "kept"}, folder.dir.path());
    EXPECT_EQ(r.status, 2);
    // The position is the value's own: the fourth line of the plan is the `machine` line, and the
    // 7 of 70000 is its 33rd character.
    EXPECT_EQ(r.err, "kineta-pc: " + folder.plan.string() +
                         ":4:33: case 'a': its machine file: [graphics] kind: must be from 0 "
                         "to 65535 (0xFFFF), not 70000\n");
    EXPECT_EQ(r.out, "");
    // The plan is checked before any output is made, so even the --keep folder must be absent.
    EXPECT_FALSE(fs::exists(folder.dir / "kept"));
}

// The sweep's page in headless Chromium, with a script added after the page that lists, for
// each row of the table, the case and where its link leads as the browser resolved it.
TEST(SweepScenario, ThePageOpensInABrowserWithALinkPerCase) {
    PlanFolder folder(small_plan);
    const Result r =
        kineta_pc({"sweep", folder.plan.string(), "--html", "sweep.html"}, folder.dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string page = read_file(folder.dir / "sweep.html");
    // The last "</body>" is the one that closes the page, even if the text holds another. A script
    // placed there runs when the table has already been parsed.
    const std::size_t body_end = page.rfind("</body>");
    ASSERT_NE(body_end, std::string::npos);
    page.insert(body_end, R"(<script>
var rows = [];
document.querySelectorAll('#cases tbody tr').forEach(function (row) {
  var links = row.querySelectorAll('a');
  rows.push(row.cells[0].textContent + ' ' + links.length + ' ' +
            (links.length ? links[0].href : ''));
});
var out = document.createElement('pre'); out.id = 'rows'; out.textContent = rows.join('\n');
document.body.appendChild(out);
</script>
)");
    // The changed page lies in the same folder as sweep.html, so that its relative links resolve
    // to the same places.
    write_file(folder.dir / "listed.html", page);
    // Chromium does not start as root with its sandbox on, hence the switch for user 0. The
    // profile lies in the test's folder, so that it starts fresh and is removed with it. When the
    // time limit ends the browser, `timeout` returns a status other than 0 and the assertion below
    // stops the test.
    const std::string command =
        "timeout 120 chromium --headless --disable-gpu --no-first-run "
        "--disable-background-networking --disable-component-update --disable-sync " +
        std::string(geteuid() == 0 ? "--no-sandbox " : "") + "--user-data-dir='" +
        (folder.dir / "profile").string() + "' --dump-dom 'file://" +
        (folder.dir / "listed.html").string() + "' > '" + (folder.dir / "dom.html").string() +
        "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string dom = read_file(folder.dir / "dom.html");
    EXPECT_TRUE(has(dom, "<h1>Sweep: 6 cases, 0 failing</h1>")) << dom;
    const auto from = dom.find("<pre id=\"rows\">");
    ASSERT_NE(from, std::string::npos) << "the script did not run:\n" << dom;
    // 15 is the length of `<pre id="rows">`, so the text starts right after the tag; the same 15
    // comes off the length to end before "</pre>".
    std::istringstream rows(dom.substr(from + 15, dom.find("</pre>", from) - from - 15));
    std::vector<std::string> listed;
    for (std::string row; std::getline(rows, row);) {
        std::istringstream words(row);
        std::string name, url;
        int links = 0;
        words >> name >> links >> url;
        SCOPED_TRACE(row);
        listed.push_back(name);
        EXPECT_EQ(links, 1);
        const fs::path target = folder.dir / "sweep-cases" / name / "report.html";
        EXPECT_EQ(url, "file://" + target.string());
        EXPECT_TRUE(has(read_file(target), "<!DOCTYPE html>")) << "the case's own page";
    }
    EXPECT_EQ(listed, small_plan_cases);
}

// Ctrl+C in the middle of a sweep of a hundred cases run one at a time: the sweep ends with
// status 130, no case starts after it, the running one ends, and the temporary copies go.
TEST(SweepScenario, AnInterruptStopsTheSweepAndLeavesNothingBehind) {
    std::string plan = "[defaults]\ntemplate = \"complete\"\nkeys = \"Enter Enter n Enter n "
                       "Enter\"\n[[case]]\nname = \"many\"\n";
    // Two axes of ten values give 10 x 10 = 100 cases, many-0-0 to many-9-9. Single digits keep
    // name order and number order the same, which the wait for many-0-1 relies on.
    for (const char* axis : {"a", "b"}) {
        plan += "[[case.axis]]\nname = \"" + std::string(axis) + "\"\n";
        for (int value = 0; value < 10; ++value)
            plan += "[[case.axis.value]]\nname = \"" + std::to_string(value) + "\"\n";
    }
    PlanFolder folder(plan);
    // The sweep gets a temporary folder of its own, so that the test can ask for it to be empty at
    // the end; in a shared one, other programs' files would count.
    const fs::path temporary = folder.dir / "tmp";
    fs::create_directories(temporary);
    const std::string tmpdir = "TMPDIR=" + temporary.string();
    const std::string out = (folder.dir / "out.txt").string();
    const std::string err = (folder.dir / "err.txt").string();
    // These strings are built before the fork, so the child can go straight to execve with
    // pointers to them. The paths are absolute because the child stays in the test's working
    // directory.
    const std::string plan_file = folder.plan.string(), kept = (folder.dir / "kept").string();
    const pid_t sweep = fork();
    ASSERT_GE(sweep, 0);
    if (sweep == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The child leaves with _exit, so that it does not run the test program's exit handlers or
        // flush its copied buffers a second time. Its 127 cannot be taken for the 130 expected
        // below.
        if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0)
            _exit(127);
        // This is the child's entire environment: execve passes on nothing of the test's own, so
        // TMPDIR is the only variable the sweep sees.
        char* const env[] = {const_cast<char*>(tmpdir.c_str()), nullptr};
        const char* const argv[] = {KINETA_PC, "sweep",  plan_file.c_str(), "--jobs",
                                    "1",       "--keep", kept.c_str(),      nullptr};
        execve(KINETA_PC, const_cast<char* const*>(argv), env);
        _exit(127);
    }
    // The interrupt once the second case has started: the first has ended by then.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int status = 0;
    bool ended = false;
    while (!fs::exists(folder.dir / "kept" / "many-0-1") &&
           std::chrono::steady_clock::now() < deadline) {
        // waitpid with WNOHANG gives 0 while the sweep runs and its pid once it has ended. In the
        // second case it is already reaped and `status` is set, so no signal may be sent: the pid
        // could belong to another process by then.
        if ((ended = waitpid(sweep, &status, WNOHANG) == sweep)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!ended) {
        kill(sweep, SIGINT);
        while (waitpid(sweep, &status, WNOHANG) != sweep) {
            // This is the same deadline as above, so waiting for the second case and for the end
            // share one minute. The killed sweep is reaped before FAIL returns from the test, so
            // no process is left over.
            if (std::chrono::steady_clock::now() > deadline) {
                kill(sweep, SIGKILL);
                waitpid(sweep, &status, 0);
                FAIL() << "the sweep did not end after the interrupt";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // The sweep has to exit by itself and not die of the signal; 130 is 128 plus 2, the number of
    // SIGINT.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130) << read_file(err);
    EXPECT_EQ(read_file(out), "") << "no table";
    EXPECT_TRUE(has(read_file(err), "kineta-pc: sweep interrupted after ")) << read_file(err);
    EXPECT_TRUE(has(read_file(err), " of 100 cases\n")) << read_file(err);
    EXPECT_TRUE(fs::exists(folder.dir / "kept" / "many-0-0" / "report.json"));
    // Each started case has a folder under kept, so this counts them: at least many-0-0 and
    // many-0-1, and fewer than 100 if the interrupt took effect.
    const auto started = std::distance(fs::directory_iterator(folder.dir / "kept"), {});
    EXPECT_GE(started, 2);
    EXPECT_LT(started, 100) << "no case starts after the interrupt";
    EXPECT_TRUE(fs::is_empty(temporary)) << "the temporary copies are removed";
}

TEST(SweepScenario, TheShippedPlanHolds) {
    TempDir dir;
    const Result r = kineta_pc({"sweep", std::string(KINETA_MACHINES) + "/sweep.toml"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The space before the 0 keeps "10 failing" from matching. The number of cases is left open,
    // so the shipped plan can grow without a change here.
    EXPECT_TRUE(has(r.out, " 0 failing\n")) << r.out;
}

} // namespace
} // namespace scenario
