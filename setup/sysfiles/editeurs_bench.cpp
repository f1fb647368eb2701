// RemoveKeysFromFile on a 100 MB configuration-like text file, against sed doing the same
// removal into a new file, in the same run. The counter "ratio" is our time over sed's over
// all iterations; ratio_min/median/max are those of single iterations, each against the sed
// run right after it; "cpu_ratio" compares the processor time (user and system) of the two,
// which a busy machine disturbs less than the wall time.
#include "setup/sysfiles/editeurs.h"

#include "platform/bus/machine.h"
#include "platform/devices/vga.h"
#include "platform/dos/system.h"
#include "setup/control/state.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A lower bound of 104,857,600 bytes: make_text adds whole chunks until it is reached, so the real
// file overshoots by less than one chunk.
constexpr std::size_t file_size = 100u << 20;

// CR LF lines of the lengths configuration files have, one in a thousand naming the driver.
void make_text(const fs::path& path) {
    // None of these may contain "kindrv" in any case, or the editor and sed would drop more than
    // the one line in a thousand.
    static const char* const lines[] = {
        "DEVICE=C:\\WINDOWS\\HIMEM.SYS",
        "DEVICEHIGH=C:\\DOS\\SETVER.EXE",
        "FILES=40",
        "BUFFERS=30,0",
        "DOS=HIGH,UMB",
        "device=C:\\WINDOWS\\EMM386.EXE NOEMS X=C800-DFFF I=E000-EFFF",
        "SHELL=C:\\COMMAND.COM C:\\ /E:1024 /P",
        "REM ---------------------------------------------------------------",
        "drivers=mmsystem.dll msmixmgr.dll power.drv",
        "wave=sndblst.drv",
    };
    std::ofstream out(path, std::ios::binary);
    // The fixed seed gives the same text on every run, so timings of different runs compare.
    std::mt19937 random(42);
    std::size_t written = 0, n = 0;
    std::string chunk;
    while (written < file_size) {
        chunk.clear();
        for (int i = 0; i < 1000; ++i, ++n) {
            if (n % 1000 == 999)
                chunk += "device = C:\\KINDRV.SYS NTSC SQP HARD ";
            else
                chunk += lines[random() % std::size(lines)];
            chunk += "\r\n";
        }
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        written += chunk.size();
    }
}

bool same_bytes(const fs::path& a, const fs::path& b) {
    if (fs::file_size(a) != fs::file_size(b)) return false;
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    std::string bx(1 << 20, '\0'), by(1 << 20, '\0');
    while (x && y) {
        x.read(bx.data(), static_cast<std::streamsize>(bx.size()));
        y.read(by.data(), static_cast<std::streamsize>(by.size()));
        // The last read is usually short and leaves older bytes behind it in the buffers, so only
        // the gcount() bytes just read are compared.
        if (x.gcount() != y.gcount() || bx.compare(0, static_cast<std::size_t>(x.gcount()), by, 0,
                                                   static_cast<std::size_t>(y.gcount())) != 0)
            return false;
    }
    return true;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// User and system time of this process (RUSAGE_SELF) or its finished children.
double cpu_seconds(int who) {
    // The totals are cumulative, so callers subtract two readings. RUSAGE_CHILDREN covers only
    // children already waited for.
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_RemoveKeysFromFile_against_sed(benchmark::State& state) {
    // The random suffix keeps runs at the same time out of each other's files.
    const fs::path folder = fs::temp_directory_path() /
                            ("kineta-sysfiles-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder / "C");
    const fs::path original = folder / "ORIGINAL.TXT";
    make_text(original);

    // Locals are destroyed in reverse order, so both bindings go before the machine and the
    // dos::System they refer to.
    pc::Machine machine;
    machine.add<pc::Vga>(machine);
    dos::System dos(machine, folder);
    pc::MachineBinding machine_binding(machine);
    dos::SystemBinding binding(dos);
    setup_load_statics();

    double ours = 0, sed = 0, ours_cpu = 0, sed_cpu = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        state.PauseTiming();
        // The editor rewrites CONFIG.SYS in place; without a new copy, every iteration after the
        // first would find nothing to drop.
        fs::copy_file(original, folder / "C" / "CONFIG.SYS", fs::copy_options::overwrite_existing);
        state.ResumeTiming();

        auto start = std::chrono::steady_clock::now();
        double cpu = cpu_seconds(RUSAGE_SELF);
        // With the same key twice, the test for both keys comes down to "contains kindrv", which
        // is what the single sed pattern tests.
        benchmark::DoNotOptimize(RemoveKeysFromFile("CONFIG.SYS", "kindrv", "kindrv"));
        const double t = seconds_since(start);
        ours_cpu += cpu_seconds(RUSAGE_SELF) - cpu;
        ours += t;

        state.PauseTiming();
        fs::copy_file(original, folder / "COPY.TXT", fs::copy_options::overwrite_existing);
        const std::string command = "sed '/kindrv/Id' '" + (folder / "COPY.TXT").string() +
                                    "' > '" + (folder / "SED.TXT").string() + "'";
        start = std::chrono::steady_clock::now();
        // std::system waits for the command, so sed's processor time is in the children's total by
        // the second reading.
        cpu = cpu_seconds(RUSAGE_CHILDREN);
        const int status = std::system(command.c_str());
        const double reference = seconds_since(start);
        sed_cpu += cpu_seconds(RUSAGE_CHILDREN) - cpu;
        sed += reference;
        ratios.push_back(t / reference);
        if (status != 0) state.SkipWithError("sed failed");
        state.ResumeTiming();
        state.SetIterationTime(t);
    }
    state.counters["ours_s"] = ours / static_cast<double>(state.iterations());
    state.counters["sed_s"] = sed / static_cast<double>(state.iterations());
    // A ratio of sums, not a mean of ratios: 1 s against 2 s, then 3 s against 1 s, gives 4/3,
    // where the mean would be 1.75.
    state.counters["ratio"] = ours / sed;
    state.counters["cpu_ratio"] = ours_cpu / sed_cpu;
    // Sorting puts the extremes at the ends; with 5 iterations the median is index 2.
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
    state.counters["ratio_max"] = ratios.back();
    state.SetBytesProcessed(static_cast<std::int64_t>(file_size) * state.iterations());
    // Same result as sed, byte for byte.
    if (!same_bytes(folder / "C" / "CONFIG.SYS", folder / "SED.TXT"))
        state.SkipWithError("the two results differ");

    // The error_code overload keeps a failed cleanup from throwing.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
// Manual time makes the reported figure the t given to SetIterationTime, leaving out the file
// copies and sed.
BENCHMARK(BM_RemoveKeysFromFile_against_sed)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

} // namespace
