// What watching and keeping a run costs: the whole scripted installation of the built kineta-pc
// (a child process on a fresh PC folder from the template "complete") with and without the
// outputs that look at the PC while it runs, the two timed alternately so that both see the same
// machine load.
//
//   BM_KeptInstallation/WHAT: WHAT is one of the outputs (below); "plain_ms" and "kept_ms" are
//     the median wall times without and with it, "added_pct" what it adds in per cent.
//   BM_MaxAgainstEarlierBuild: only when KINETA_PC_EARLIER names another build's kineta-pc (an
//     earlier commit's): the same installation at --speed max by each, "earlier_ms" and
//     "this_ms" their medians, "change_pct" this build's time against the earlier one's.
#include "tools/kineta-pc/pc_folder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* install_keys = "Up Enter Enter n Enter n Enter";

// Runs `program` with `args`, standard streams on /dev/null; its wall time in milliseconds.
double timed_run(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> text = {program};
    text.insert(text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : text)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        throw std::runtime_error(program + " did not end the installation normally");
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

class Workspace {
  public:
    Workspace()
        : root_(fs::temp_directory_path() /
                ("kineta-watch-bench-" + std::to_string(std::random_device{}()))) {
        fs::create_directories(root_);
    }
    ~Workspace() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // The arguments of an installation on a fresh PC folder, with `extra` options.
    std::vector<std::string> install(std::vector<std::string> extra) {
        const fs::path pc = root_ / "pc";
        std::error_code ignored;
        fs::remove_all(pc, ignored);
        fs::remove_all(root_ / "frames", ignored);
        launcher::make_pc_folder(
            pc, launcher::find_template(launcher::templates_folder(), launcher::default_template));
        std::vector<std::string> args = {"run",      pc.string(),
                                         "--keys",   install_keys,
                                         "--report", (root_ / "report.json").string()};
        for (std::string& option : extra) {
            if (option.starts_with("@")) option = (root_ / option.substr(1)).string();
            args.push_back(std::move(option));
        }
        return args;
    }

  private:
    fs::path root_;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Kept {
    const char* what;
    std::vector<std::string> options; // "@name": a file in the workspace
};
const Kept kept_outputs[] = {
    {"record", {"--record", "@run.cast"}},
    {"record-keys", {"--record-keys", "@run.keys"}},
    {"screenshot", {"--screenshot", "@last.png"}},
    {"frames", {"--frames", "@frames"}},
    {"all",
     {"--record", "@run.cast", "--record-keys", "@run.keys", "--screenshot", "@last.png",
      "--frames", "@frames"}},
};

void BM_KeptInstallation(benchmark::State& state) {
    const Kept& kept = kept_outputs[state.range(0)];
    state.SetLabel(kept.what);
    Workspace work;
    std::vector<double> plain, with;
    try {
        for (auto _ : state) {
            state.PauseTiming();
            const auto plain_args = work.install({});
            state.ResumeTiming();
            plain.push_back(timed_run(KINETA_PC, plain_args));
            state.PauseTiming();
            const auto kept_args = work.install(kept.options);
            state.ResumeTiming();
            with.push_back(timed_run(KINETA_PC, kept_args));
            state.SetIterationTime(with.back() / 1000);
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    state.counters["plain_ms"] = median(plain);
    state.counters["kept_ms"] = median(with);
    state.counters["added_pct"] = (median(with) / median(plain) - 1) * 100;
}
BENCHMARK(BM_KeptInstallation)
    ->DenseRange(0, std::size(kept_outputs) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

void BM_MaxAgainstEarlierBuild(benchmark::State& state) {
    const char* earlier = std::getenv("KINETA_PC_EARLIER");
    if (!earlier || !*earlier) {
        state.SkipWithError("KINETA_PC_EARLIER names no earlier kineta-pc");
        return;
    }
    Workspace work;
    std::vector<double> before, now;
    try {
        for (auto _ : state) {
            state.PauseTiming();
            auto args = work.install({});
            state.ResumeTiming();
            before.push_back(timed_run(earlier, args));
            state.PauseTiming();
            args = work.install({"--speed", "max"});
            state.ResumeTiming();
            now.push_back(timed_run(KINETA_PC, args));
            state.SetIterationTime(now.back() / 1000);
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    state.counters["earlier_ms"] = median(before);
    state.counters["this_ms"] = median(now);
    state.counters["change_pct"] = (median(now) / median(before) - 1) * 100;
}
BENCHMARK(BM_MaxAgainstEarlierBuild)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

} // namespace
