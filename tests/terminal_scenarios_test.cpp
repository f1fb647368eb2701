// kineta-pc in a terminal of its own (a pseudo-terminal of the test's size): the screen
// shown, Ctrl+C and F12, and terminals that cannot show the PC's screen.
#include "tests/scenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <regex>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace scenario {
namespace {

// kineta-pc run with its standard input, output and error on a terminal of the given size.
class TerminalRun {
  public:
    TerminalRun(const std::vector<std::string>& args, const fs::path& cwd, const std::string& term,
                int rows = 24, int columns = 80) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        std::vector<std::string> text = {KINETA_PC};
        text.insert(text.end(), args.begin(), args.end());
        child_ = forkpty(&master_, nullptr, nullptr, &size);
        if (child_ == 0) {
            std::vector<char*> argv;
            for (auto& arg : text)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            if (chdir(cwd.c_str()) != 0) _exit(127);
            if (term.empty())
                unsetenv("TERM");
            else
                setenv("TERM", term.c_str(), 1);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~TerminalRun() {
        if (child_ > 0 && status_ < -1) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }

    // Reads what the terminal shows until `what` has come (true) or `seconds` passed.
    bool wait_for(const std::string& what, int seconds = 20) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (output_.find(what, seen_) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline || !read_some(100)) return false;
        }
        seen_ = output_.find(what, seen_) + what.size();
        return true;
    }
    // The same for a text that may have come before the last one waited for (a later line
    // of the same redraw, or an earlier redraw).
    bool has_come(const std::string& what, int seconds = 20) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (output_.find(what) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline || !read_some(100)) return false;
        }
        seen_ = std::max(seen_, output_.find(what) + what.size());
        return true;
    }
    void signal(int number) { kill(child_, number); }
    // Waits until the program has a handler for signal `number` (Linux's /proc tells).
    bool catches(int number, int seconds = 20) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream status("/proc/" + std::to_string(child_) + "/status");
            for (std::string line; std::getline(status, line);)
                if (line.starts_with("SigCgt:") &&
                    (std::stoull(line.substr(7), nullptr, 16) >> (number - 1) & 1))
                    return true;
            read_some(20);
        }
        return false;
    }
    void type(const std::string& bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // The exit status; -1 when it did not exit by itself within `seconds`.
    int wait_exit(int seconds = 20) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            read_some(20);
            int wait_status = 0;
            if (waitpid(child_, &wait_status, WNOHANG) == child_) {
                while (read_some(20)) {
                }
                status_ = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
                return status_;
            }
            if (std::chrono::steady_clock::now() > deadline) return -1;
        }
    }
    const std::string& output() const { return output_; }

  private:
    bool read_some(int milliseconds) {
        pollfd fd{master_, POLLIN, 0};
        if (poll(&fd, 1, milliseconds) <= 0) return true; // nothing yet: still running
        char buffer[4096];
        const ssize_t got = read(master_, buffer, sizeof buffer);
        if (got <= 0) return false;
        output_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }
    pid_t child_ = -1;
    int master_ = -1;
    int status_ = -2;
    std::string output_;
    std::size_t seen_ = 0;
};

TEST(TerminalScenario, CtrlCInterruptsTheRunWithStatus130) {
    TempDir dir;
    const auto pc = new_pc(dir, "pc");
    TerminalRun run({"run", pc.string(), "--report", (dir / "r.json").string()}, dir.path(),
                    "xterm-256color");
    ASSERT_TRUE(run.wait_for("What type of Vendax KINETA")) << run.output();
    run.type("\x03");
    EXPECT_EQ(run.wait_exit(), 130) << run.output();
    EXPECT_TRUE(has(run.output(), "(interrupted)")) << run.output();
    const auto report = read_json(dir / "r.json");
    EXPECT_EQ(report["runs"].back()["end"], "no-keys") << "the keyboard ended there";
    EXPECT_EQ(report["summary"]["outcome"], "interrupted");
}

TEST(TerminalScenario, SigintInterruptsAScriptedRunWithStatus130) {
    TempDir dir;
    const auto pc = new_pc(dir, "pc");
    // Paced slowly, so the signal comes while the PC boots.
    TerminalRun run({"run", pc.string(), "--keys", "Up Enter Enter n Enter n Enter", "--speed",
                     "0.01", "--report", (dir / "r.json").string()},
                    dir.path(), "xterm-256color");
    ASSERT_TRUE(run.catches(SIGINT)) << "the launcher takes the signal while the PC runs";
    run.signal(SIGINT);
    EXPECT_EQ(run.wait_exit(), 130) << run.output();
    EXPECT_TRUE(has(run.output(), "kineta-pc: interrupted")) << run.output();
    const auto report = read_json(dir / "r.json");
    EXPECT_EQ(report["summary"]["outcome"], "interrupted");
    EXPECT_EQ(report["runs"].size(), 1u) << "stopped in the first boot";
}

TEST(TerminalScenario, F12FastForwardsAPacedRun) {
    TempDir dir;
    const auto pc = new_pc(dir, "pc");
    // At a hundredth of the PC's speed the boot alone would take minutes.
    TerminalRun run({"run", pc.string(), "--speed", "0.01"}, dir.path(), "xterm-256color", 30, 100);
    ASSERT_TRUE(run.wait_for("F12: fast-forward")) << run.output();
    run.type("\x1b[24~"); // F12 as xterm sends it
    EXPECT_TRUE(run.wait_for("What type of Vendax KINETA", 20)) << "fast-forward reaches setup";
    EXPECT_TRUE(run.has_come("fast-forward (F12: back to speed 0.01)   Ctrl+C", 5)) << run.output();
    run.type("\x1b[24~"); // back to pace while setup waits for a key: the status line says so
    EXPECT_TRUE(run.wait_for("speed 0.01  (F12: fast-forward)   Ctrl+C", 5)) << run.output();
    run.type("\x03");
    EXPECT_EQ(run.wait_exit(), 130);
}

TEST(TerminalScenario, TheInstallationScreenFitsAnEightyByTwentyFourTerminal) {
    TempDir dir;
    const auto pc = new_pc(dir, "pc");
    TerminalRun run({"run", pc.string(), "--speed", "max"}, dir.path(), "xterm-256color", 24, 80);
    ASSERT_TRUE(run.wait_for("What type of Vendax KINETA")) << run.output();
    EXPECT_FALSE(has(run.output(), "needs 80 x 24")) << "no request for a bigger terminal";
    // The frame's bottom corners, on the 24th row, are in view.
    EXPECT_TRUE(run.has_come("\u255A")) << run.output();
    EXPECT_TRUE(run.has_come("\u255D")) << run.output();
    run.type("\x03");
    EXPECT_EQ(run.wait_exit(), 130);
}

TEST(TerminalScenario, ATerminalWithoutColoursShowsTheScreenPlain) {
    TempDir dir;
    const auto pc = new_pc(dir, "pc");
    TerminalRun run({"run", pc.string(), "--speed", "max"}, dir.path(), "vt100", 24, 80);
    ASSERT_TRUE(run.wait_for("What type of Vendax KINETA")) << run.output();
    EXPECT_TRUE(run.wait_for("PAL CCIR")) << "the whole prompt";
    // No colour in any SGR sequence (vt100 has none); coloured backgrounds in reverse video.
    const std::regex sgr("\x1b\\[([0-9;]*)m");
    std::set<int> parameters;
    const std::string& shown = run.output();
    for (auto it = std::sregex_iterator(shown.begin(), shown.end(), sgr);
         it != std::sregex_iterator(); ++it) {
        std::istringstream list((*it)[1].str());
        for (std::string number; std::getline(list, number, ';');)
            if (!number.empty()) parameters.insert(std::stoi(number));
    }
    for (const int p : parameters) {
        SCOPED_TRACE(p);
        EXPECT_FALSE((p >= 30 && p <= 49) || (p >= 90 && p <= 107)) << "a colour";
    }
    EXPECT_TRUE(parameters.contains(7)) << "reverse video";
    run.type("\x03");
    EXPECT_EQ(run.wait_exit(), 130);
}

TEST(TerminalScenario, ATerminalThatCannotShowTheScreenIsRefusedAndNothingIsTouched) {
    const struct {
        const char* term;
        const char* says;
    } cases[] = {
        {"dumb", "the terminal (TERM=dumb) cannot place its cursor"},
        {"no-such-terminal", "the terminal (TERM=no-such-terminal) is not known"},
        {"", "the terminal (TERM is not set) is not known"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        TempDir dir;
        const auto pc = new_pc(dir, "pc");
        const auto before = tree_listing(pc);
        TerminalRun run({"run", pc.string()}, dir.path(), c.term);
        EXPECT_EQ(run.wait_exit(), 2) << run.output();
        EXPECT_TRUE(has(run.output(), c.says)) << run.output();
        EXPECT_TRUE(has(run.output(), "--keys")) << "says what to do instead";
        EXPECT_EQ(tree_listing(pc), before);
    }
}

} // namespace
} // namespace scenario
