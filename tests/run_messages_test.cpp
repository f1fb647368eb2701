// What kineta-pc says on standard error when a run cannot go on: once, naming the program and
// where it waited for a key; and the trace holds only devices that --trace-devices can name.
#include "tests/scenario.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace scenario {
namespace {

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t found = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++found;
    return found;
}

// With the summary, its first lines say why the run stopped; with --quiet, one line does.
TEST(RunMessages, EachStopIsSaidOnceWithWhatTheProgramWaitedFor) {
    TempDir dir;
    const std::string box = "the message box \"Do you want to configure the KN-SEGUE-FADE "
                            "switcher card now?\"";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string summary; // the summary's lines that say it
        std::string quiet;   // the one line of --quiet
    };
    const std::vector<Case> cases = {
        /* 0 */ {{"--once", "--start", "C:\\NOPE.EXE", "--keys", "Enter"},
                 1,
                 "kineta-pc: failed: C:\\NOPE.EXE: file not found\n",
                 "kineta-pc: C:\\NOPE.EXE: file not found\n"},
        /* 1 */
        {{"--keys", "Down", "--", "/donotdetect"},
         3,
         "kineta-pc: stopped: the key script ran out\n  A:\\SETUP.EXE waited for a key at boot 1\n",
         "kineta-pc: the key script ran out: A:\\SETUP.EXE waited for a key at the DOS "
         "keyboard\n"},
        /* 2 */
        {{"--keys", "Enter Enter"},
         3,
         "  C:\\WINDOWS\\WIN.COM waited for a key at boot 2, in " + box +
             ", where Enter presses Yes\n",
         "kineta-pc: the key script ran out: C:\\WINDOWS\\WIN.COM waited for a key in " + box +
             ", where Enter presses Yes\n"},
        /* 3: the focus moved, and so did what Enter presses */
        {{"--keys", "Enter Enter Tab"},
         3,
         ", where Enter presses No\n",
         "kineta-pc: the key script ran out: C:\\WINDOWS\\WIN.COM waited for a key in " + box +
             ", where Enter presses No\n"},
        /* 4 */
        {{},
         3,
         "  A:\\SETUP.EXE waited for a key at boot 1\n",
         "kineta-pc: there is no keyboard (no key script, and no terminal): A:\\SETUP.EXE "
         "waited for a key at the DOS keyboard\n"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        for (const bool quiet : {false, true}) {
            SCOPED_TRACE(quiet ? "--quiet" : "with the summary");
            const auto pc = new_pc(dir, "pc" + std::to_string(i) + (quiet ? "q" : ""));
            std::vector<std::string> args = {"run", pc.string()};
            if (quiet) args.push_back("--quiet");
            args.insert(args.end(), cases[i].args.begin(), cases[i].args.end());
            const Result result = kineta_pc(args, dir.path());
            EXPECT_EQ(result.status, cases[i].status) << result.err;
            if (quiet) {
                EXPECT_EQ(result.err, cases[i].quiet);
            } else {
                EXPECT_EQ(count(result.err, cases[i].summary), 1u) << result.err;
                EXPECT_EQ(count(result.err, "kineta-pc: "), 1u) << "said once: " << result.err;
            }
        }
    }
}

TEST(RunMessages, EveryTracedDeviceIsOneTheTraceCanChoose) {
    TempDir dir;
    const auto pc = new_pc(dir, "pc");
    const auto trace = dir / "trace.txt";
    const Result all = kineta_pc(
        {"run", pc.string(), "--keys", "Enter Enter", "--trace", trace.string()}, dir.path());
    EXPECT_EQ(all.status, 3) << all.err;
    std::set<std::string> devices;
    std::istringstream lines(read_file(trace));
    for (std::string stamp, device, rest; lines >> stamp >> device && std::getline(lines, rest);)
        devices.insert(device.substr(0, device.size() - 1)); // "vga:"
    ASSERT_GE(devices.size(), 5u) << "the installation reaches the cards";

    // The help lists them all, and each, chosen alone, gives a trace of its own lines only.
    const std::string help = kineta_pc({"run", "--help"}, dir.path()).out;
    for (const std::string& device : devices) {
        SCOPED_TRACE(device);
        EXPECT_TRUE(has(help, " " + device)) << help;
        const auto one = dir / ("trace-" + device + ".txt");
        const auto fresh = new_pc(dir, "pc-" + device);
        const Result result = kineta_pc({"run", fresh.string(), "--keys", "Enter Enter", "--trace",
                                         one.string(), "--trace-devices", device},
                                        dir.path());
        EXPECT_EQ(result.status, 3) << result.err;
        const std::string text = read_file(one);
        EXPECT_FALSE(text.empty());
        std::istringstream chosen(text);
        for (std::string stamp, name, rest; chosen >> stamp >> name && std::getline(chosen, rest);)
            ASSERT_EQ(name, device + ":");
    }
}

} // namespace
} // namespace scenario
