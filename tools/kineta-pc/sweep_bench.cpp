// The shipped plan swept with one job and with every core, in real time: the cases are
// separate processes, so the speed-up is what the machine's cores give. On an idle machine
// the all-cores run should be at least 0.7 times the number of cores faster.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

double sweep_seconds(unsigned jobs) {
    const std::string command = std::string(KINETA_PC) + " sweep " + KINETA_PLAN + " --jobs " +
                                std::to_string(jobs) + " > /dev/null 2>&1";
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

unsigned cores() {
    return std::max(1u, std::thread::hardware_concurrency());
}

void ShippedPlan(benchmark::State& state) {
    const auto jobs = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        const double seconds = sweep_seconds(jobs);
        if (seconds < 0) {
            state.SkipWithError("the sweep failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["jobs"] = jobs;
}
BENCHMARK(ShippedPlan)->Arg(1)->Arg(cores())->UseManualTime()->Unit(benchmark::kMillisecond);

// Both in one measure: the speed-up and what it is against the target.
void SpeedUp(benchmark::State& state) {
    double one = 0, all = 0;
    for (auto _ : state) {
        one = sweep_seconds(1);
        all = sweep_seconds(cores());
        if (one < 0 || all < 0) {
            state.SkipWithError("the sweep failed");
            return;
        }
        state.SetIterationTime(one + all);
    }
    state.counters["cores"] = cores();
    state.counters["speedup"] = one / all;
    state.counters["of_target"] = one / all / (0.7 * cores());
}
BENCHMARK(SpeedUp)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
