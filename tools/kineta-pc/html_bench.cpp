// What the HTML report costs: a whole scripted installation on a PC made from the complete
// template, with the JSON report alone and with the HTML page as well (the page may add at
// most a fifth to the run), and the page alone, made from that run's report.
#include "tools/kineta-pc/html_page.h"
#include "tools/kineta-pc/pc_folder.h"
#include "tools/kineta-pc/run.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;

constexpr char installation_keys[] = "Up Enter Enter n Enter n Enter";

// A folder of its own with a fresh PC from the complete template, and a copy of it to run.
class Bench {
  public:
    Bench()
        : root_(fs::temp_directory_path() /
                ("kineta-html-bench-" + std::to_string(std::random_device{}()))) {
        fs::create_directories(root_);
        launcher::make_pc_folder(root_ / "template",
                                 launcher::find_template(launcher::templates_folder(), "complete"));
    }
    ~Bench() { fs::remove_all(root_); }
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    fs::path fresh_pc() const {
        fs::remove_all(root_ / "pc");
        fs::copy(root_ / "template", root_ / "pc", fs::copy_options::recursive);
        return root_ / "pc";
    }
    int install(bool html) const {
        launcher::RunOptions options;
        options.folder = root_ / "pc";
        options.keys = installation_keys;
        options.allow_terminal = false;
        options.report = root_ / "report.json";
        if (html) options.html = root_ / "run.html";
        std::ostringstream out, err;
        return launcher::run_pc(options, out, err);
    }
    fs::path report() const { return root_ / "report.json"; }

  private:
    fs::path root_;
};

void whole_installation(benchmark::State& state, bool html) {
    const Bench bench;
    for (auto _ : state) {
        state.PauseTiming();
        bench.fresh_pc();
        state.ResumeTiming();
        if (bench.install(html) != launcher::exit_normal) state.SkipWithError("the run failed");
    }
}
BENCHMARK_CAPTURE(whole_installation, report_only, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(whole_installation, report_and_html, true)->Unit(benchmark::kMillisecond);

void page_of_an_installation(benchmark::State& state) {
    const Bench bench;
    bench.fresh_pc();
    if (bench.install(false) != launcher::exit_normal) state.SkipWithError("the run failed");
    std::ifstream in(bench.report());
    const auto report = nlohmann::ordered_json::parse(in);
    for (auto _ : state)
        benchmark::DoNotOptimize(launcher::html_page(report));
}
BENCHMARK(page_of_an_installation)->Unit(benchmark::kMicrosecond);

} // namespace
