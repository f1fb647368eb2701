// Whole scripted installations, as a user starts them: the built kineta-pc run as a child
// process on a fresh PC folder made from the template "complete", timed from its start to its
// end. Each benchmark measures its reference in the same run and prints the ratio.
//
//   BM_WholeInstallation: wall time (min/median/max over the iterations) against the run's
//     own virtual time; "speedup" is virtual_ms over the median wall time, "start_ms" the
//     bare start of the launcher (kineta-pc templates), the part of the time no run can save;
//     "cpu_median_ms" the run's processor time (user and system), which a busy machine
//     disturbs less than the wall time.
//   BM_WholeInstallationLargeFiles/MB: the same installation with CONFIG.SYS and SYSTEM.INI
//     each padded to MB megabytes; "peak_rss_mb" is the child's peak resident size and
//     "ms_per_mb" its wall time per megabyte of the two files, for comparing sizes.
#include "tools/kineta-pc/bench_child.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bench::ChildRun;
using bench::median;

// Runs kineta-pc with `args`.
ChildRun run_launcher(const std::vector<std::string>& args) {
    return bench::run_child(KINETA_PC, args);
}

// The installation on `pc`; throws when it did not end normally.
ChildRun install(const fs::path& pc, const fs::path& report) {
    const ChildRun run = run_launcher(
        {"run", pc.string(), "--keys", bench::install_keys, "--report", report.string()});
    if (run.status != 0) throw std::runtime_error("the installation did not end normally");
    return run;
}

long virtual_ms(const fs::path& report) {
    std::ifstream in(report);
    return nlohmann::json::parse(in).at("virtual_ms").get<long>();
}

void BM_WholeInstallation(benchmark::State& state) {
    bench::Workspace work("kineta-launcher-bench");
    std::vector<double> wall_ms, cpu_ms, start_ms;
    long virtual_time = 0;
    try {
        for (auto _ : state) {
            state.PauseTiming();
            const fs::path pc = work.fresh_pc();
            const ChildRun bare = run_launcher({"templates"});
            if (bare.status != 0) throw std::runtime_error("kineta-pc templates failed");
            start_ms.push_back(bare.seconds * 1000);
            state.ResumeTiming();

            const ChildRun run = install(pc, work.root() / "report.json");
            state.SetIterationTime(run.seconds);
            wall_ms.push_back(run.seconds * 1000);
            cpu_ms.push_back(run.cpu_seconds * 1000);
            state.PauseTiming();
            virtual_time = virtual_ms(work.root() / "report.json");
            state.ResumeTiming();
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    const double typical = median(wall_ms);
    state.counters["wall_min_ms"] = *std::min_element(wall_ms.begin(), wall_ms.end());
    state.counters["wall_median_ms"] = typical;
    state.counters["wall_max_ms"] = *std::max_element(wall_ms.begin(), wall_ms.end());
    state.counters["cpu_median_ms"] = median(cpu_ms);
    state.counters["start_ms"] = median(start_ms);
    state.counters["virtual_ms"] = static_cast<double>(virtual_time);
    state.counters["speedup"] = static_cast<double>(virtual_time) / typical;
}
BENCHMARK(BM_WholeInstallation)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

// Appends `header` and then numbered copies of `line` until the file holds `size` bytes.
void pad(const fs::path& file, std::size_t size, const std::string& header,
         const std::string& line) {
    std::size_t written = fs::file_size(file);
    std::ofstream out(file, std::ios::binary | std::ios::app);
    std::string chunk = header;
    for (std::size_t n = 0; written + chunk.size() < size;) {
        while (chunk.size() < (1u << 20) && written + chunk.size() < size)
            chunk += line + std::to_string(++n) + "\r\n";
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        written += chunk.size();
        chunk.clear();
    }
}

void BM_WholeInstallationLargeFiles(benchmark::State& state) {
    const std::size_t megabytes = static_cast<std::size_t>(state.range(0));
    bench::Workspace work("kineta-launcher-bench");
    std::vector<double> wall_ms;
    long peak_kb = 0;
    try {
        for (auto _ : state) {
            state.PauseTiming();
            const fs::path pc = work.fresh_pc();
            pad(pc / "C" / "CONFIG.SYS", megabytes << 20, "", "REM settings of the office PC ");
            // A section of its own at the end: what setup edits stays as it was.
            pad(pc / "C" / "WINDOWS" / "SYSTEM.INI", megabytes << 20, "\r\n[padding]\r\n",
                "entry=some value ");
            state.ResumeTiming();

            const ChildRun run = install(pc, work.root() / "report.json");
            state.SetIterationTime(run.seconds);
            wall_ms.push_back(run.seconds * 1000);
            peak_kb = std::max(peak_kb, run.peak_rss_kb);
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    const double typical = median(wall_ms);
    state.counters["wall_median_ms"] = typical;
    state.counters["peak_rss_mb"] = static_cast<double>(peak_kb) / 1024;
    state.counters["ms_per_mb"] = typical / static_cast<double>(2 * megabytes);
}
BENCHMARK(BM_WholeInstallationLargeFiles)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Arg(10)
    ->Arg(30)
    ->Arg(100)
    ->Iterations(3);

} // namespace
