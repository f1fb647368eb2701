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
#include "tools/kineta-pc/bench_child.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bench::median;

// Runs `program` with `args`; its wall time in milliseconds. Throws when it did not end the
// installation normally.
double timed_run(const std::string& program, const std::vector<std::string>& args) {
    const bench::ChildRun run = bench::run_child(program, args);
    if (run.status != 0)
        throw std::runtime_error(program + " did not end the installation normally");
    return run.seconds * 1000;
}

// The arguments of an installation on a fresh PC folder of `work`, with `extra` options
// ("@name": a file in the workspace).
std::vector<std::string> install(const bench::Workspace& work, std::vector<std::string> extra) {
    const fs::path pc = work.fresh_pc();
    std::error_code ignored;
    fs::remove_all(work.root() / "frames", ignored);
    std::vector<std::string> args = {"run",      pc.string(),
                                     "--keys",   bench::install_keys,
                                     "--report", (work.root() / "report.json").string()};
    for (std::string& option : extra) {
        if (option.starts_with("@")) option = (work.root() / option.substr(1)).string();
        args.push_back(std::move(option));
    }
    return args;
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
    bench::Workspace work("kineta-watch-bench");
    std::vector<double> plain, with;
    try {
        for (auto _ : state) {
            state.PauseTiming();
            const auto plain_args = install(work, {});
            state.ResumeTiming();
            plain.push_back(timed_run(KINETA_PC, plain_args));
            state.PauseTiming();
            const auto kept_args = install(work, kept.options);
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
    bench::Workspace work("kineta-watch-bench");
    std::vector<double> before, now;
    try {
        for (auto _ : state) {
            state.PauseTiming();
            auto args = install(work, {});
            state.ResumeTiming();
            before.push_back(timed_run(earlier, args));
            state.PauseTiming();
            args = install(work, {"--speed", "max"});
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
