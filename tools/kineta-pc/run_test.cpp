// The run loop with small programs of its own: boots again after a restart (at most 4 boots),
// runs the replacement after an exec, stops at the first end with --once.
#include "tools/kineta-pc/run.h"

#include "platform/bus/pc.h"
#include "platform/dos/dos.h"
#include "platform/dos/stub.h"
#include "platform/dos/system.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace launcher {
namespace {

// Restarts that restarter still makes before it exits (its state outlives the boots).
int restarts_left = 0;

// Restarts the PC while restarts_left lasts, then exits 7.
int restarter(int, char**) {
    dos::printf("restarter\n");
    // The jump to the reset entry ends the program, so the return is reached only when the count
    // is used up. The test comes before the decrement: with 1 left, the first start restarts and
    // the second exits.
    if (restarts_left-- > 0) pc::jump_far(0xFFFF, 0x0000);
    return 7;
}

// Replaces itself with C:\NEXT.EXE from C:\WORK.
int chainer(int, char**) {
    dos::chdir("C:\\WORK");
    const char* const argv[] = {"next.exe", "one", nullptr};
    dos::execvp("C:\\NEXT.EXE", argv);
    // Reached only if execvp comes back; the report would then show an exit with 99 instead of an
    // exec.
    return 99;
}

// Gives its argument count as the status, so a test can tell from the report what the replacement
// received.
int next_program(int argc, char**) {
    return argc;
}

// Replaces itself with itself, for ever.
int looper(int, char**) {
    const char* const argv[] = {"loop.exe", nullptr};
    dos::execvp("C:\\LOOP.EXE", argv);
    return 99;
}

// Gives the key it read as its status; with an empty key script it ends for want of keys.
int waiter(int, char**) {
    return dos::getch();
}

// Gives each test a PC folder of its own, with a C disk, a machine file that holds only a name,
// and a stub for each program above.
struct RunLoop : ::testing::Test {
    fs::path pc;
    fs::path report;

    void SetUp() override {
        dos::register_program("test-restarter", restarter);
        dos::register_program("test-chainer", chainer);
        dos::register_program("test-next", next_program);
        dos::register_program("test-looper", looper);
        dos::register_program("test-waiter", waiter);
        // The random suffix keeps tests that run side by side out of each other's folders.
        std::random_device random;
        pc = fs::temp_directory_path() / ("kineta-run-" + std::to_string(random()));
        fs::create_directories(pc / "C" / "WORK");
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before a run reads it.
        std::ofstream(pc / "machine.toml") << "name = \"Test PC\"\n";
        stub("RESTART.EXE", "test-restarter");
        stub("CHAIN.EXE", "test-chainer");
        stub("NEXT.EXE", "test-next");
        stub("LOOP.EXE", "test-looper");
        stub("WAIT.EXE", "test-waiter");
        report = pc / "report.json";
    }
    void TearDown() override { fs::remove_all(pc); }

    void stub(const char* name, const char* program) {
        // Binary mode keeps the stub's bytes free of line-end translation.
        std::ofstream(pc / "C" / name, std::ios::binary) << dos::program_stub(program);
    }

    struct Ran {
        int status;
        nlohmann::json report;
        std::string out, err;
    };
    // The default is an empty key script, not nullopt, so a program that waits for a key ends the
    // run at once. Each call overwrites the report of the one before.
    Ran run(const std::string& start, bool once = false,
            std::optional<std::string> keys = std::string()) {
        RunOptions options;
        options.folder = pc;
        options.start = start;
        options.once = once;
        options.keys = keys;
        options.report = report;
        options.allow_terminal = false;
        std::ostringstream out, err;
        const int status = run_pc(options, out, err);
        std::ifstream in(report);
        // The false turns a missing or broken report into a discarded value instead of a parse
        // exception, so the status and messages still come back.
        return {status, nlohmann::json::parse(in, nullptr, false), out.str(), err.str()};
    }
};

TEST_F(RunLoop, ARestartBootsAgainAndRunsTheSameProgram) {
    // Boot 1 uses up the one restart; boot 2 finds 0 left and exits with 7.
    restarts_left = 1;
    const Ran ran = run("C:\\RESTART.EXE");
    EXPECT_EQ(ran.status, exit_normal) << ran.err;
    EXPECT_EQ(ran.report["boots"], 2);
    ASSERT_EQ(ran.report["runs"].size(), 2u);
    EXPECT_EQ(ran.report["runs"][0]["end"], "restart");
    EXPECT_EQ(ran.report["runs"][0]["boot"], 1);
    EXPECT_EQ(ran.report["runs"][1]["end"], "exit");
    EXPECT_EQ(ran.report["runs"][1]["status"], 7);
    EXPECT_EQ(ran.report["runs"][1]["boot"], 2);
    EXPECT_EQ(ran.out, "restarter\nrestarter\n");
}

TEST_F(RunLoop, APcThatRestartsAtEveryBootStopsAfterFourBoots) {
    // Far above the limit, so the loop must end the run, not the program: four boots use 4
    // restarts and 96 are left.
    restarts_left = 100;
    const Ran ran = run("C:\\RESTART.EXE");
    EXPECT_EQ(ran.status, exit_failure);
    EXPECT_EQ(ran.report["boots"], max_boots);
    EXPECT_EQ(ran.report["runs"].size(), static_cast<std::size_t>(max_boots));
    EXPECT_NE(ran.err.find("4 boots"), std::string::npos) << ran.err;
}

TEST_F(RunLoop, OnceStopsAtTheFirstEndWhateverItIs) {
    restarts_left = 1;
    Ran ran = run("C:\\RESTART.EXE", true);
    // A restart that is not followed is still a normal end.
    EXPECT_EQ(ran.status, exit_normal) << ran.err;
    EXPECT_EQ(ran.report["boots"], 1);
    ASSERT_EQ(ran.report["runs"].size(), 1u);
    EXPECT_EQ(ran.report["runs"][0]["end"], "restart");

    ran = run("C:\\CHAIN.EXE", true);
    EXPECT_EQ(ran.status, exit_normal) << ran.err;
    ASSERT_EQ(ran.report["runs"].size(), 1u);
    EXPECT_EQ(ran.report["runs"][0]["end"], "exec");
}

TEST_F(RunLoop, AnExecRunsTheReplacementInTheSameBoot) {
    const Ran ran = run("C:\\CHAIN.EXE");
    EXPECT_EQ(ran.status, exit_normal) << ran.err;
    EXPECT_EQ(ran.report["boots"], 1);
    const auto& runs = ran.report["runs"];
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0]["end"], "exec");
    EXPECT_EQ(runs[0]["exec"]["path"], "C:\\NEXT.EXE");
    // The exec entry keeps argv whole, its first element included, while the args of the started
    // program below leave that element out.
    EXPECT_EQ(runs[0]["exec"]["args"], nlohmann::json({"next.exe", "one"}));
    // The directory chainer changed to just before the exec.
    EXPECT_EQ(runs[0]["exec"]["cwd"], "C:\\WORK");
    EXPECT_EQ(runs[1]["program"], "C:\\NEXT.EXE");
    EXPECT_EQ(runs[1]["args"], nlohmann::json({"one"}));
    EXPECT_EQ(runs[1]["end"], "exit");
    EXPECT_EQ(runs[1]["status"], 2) << "argc of the replacement: its path and one argument";
}

TEST_F(RunLoop, ProgramsReplacingEachOtherForEverAreStopped) {
    const Ran ran = run("C:\\LOOP.EXE");
    EXPECT_EQ(ran.status, exit_failure);
    // Each start of looper leaves a record, so the 16 allowed programs give 16 records before the
    // next exec is refused.
    EXPECT_EQ(ran.report["runs"].size(), static_cast<std::size_t>(max_programs_per_boot));
}

TEST_F(RunLoop, KeysRunningOutGiveThreeAndAMissingProgramOne) {
    Ran ran = run("C:\\WAIT.EXE");
    EXPECT_EQ(ran.status, exit_keys_exhausted);
    EXPECT_EQ(ran.report["runs"][0]["end"], "no-keys");

    ran = run("C:\\WAIT.EXE", false, "y");
    EXPECT_EQ(ran.status, exit_normal);
    // Compared as a number: the status is the character code that getch gave, 121.
    EXPECT_EQ(ran.report["runs"][0]["status"], 'y');

    ran = run("C:\\NONE.EXE");
    EXPECT_EQ(ran.status, exit_failure);
    // A program that cannot be started still gets a record, which is why runs has a first entry
    // here.
    EXPECT_EQ(ran.report["runs"][0]["end"], "error");
    EXPECT_NE(ran.err.find("NONE.EXE"), std::string::npos) << ran.err;
}

} // namespace
} // namespace launcher
