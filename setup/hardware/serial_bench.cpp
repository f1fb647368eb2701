// The serial port search on a PC with four KN-RS-422/232 ports: the virtual time it stands for
// (about a second per port found, in 100 ms waits), the wall time it takes, and their ratio.
#include "setup/control/state.h"
#include "setup/hardware/serial.h"
#include "setup/hardware/serial_test_pc.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

void DetectKNRSFourPorts(benchmark::State& state) {
    serial_test::SerialPc testpc;
    testpc.port(0x2A0, 5);
    testpc.port(0x1A0, 3);
    testpc.port(0x280, 4);
    testpc.port(0x2C0, 7);
    double virtual_seconds = 0, wall_seconds = 0;
    for (auto _ : state) {
        testpc.machine.reset();
        setup_load_statics();
        const auto virtual_start = testpc.machine.clock().now();
        const auto wall_start = std::chrono::steady_clock::now();
        DetectKNRS();
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall_start;
        const double virtual_elapsed = (testpc.machine.clock().now() - virtual_start) * 1e-9;
        state.SetIterationTime(wall.count());
        virtual_seconds += virtual_elapsed;
        wall_seconds += wall.count();
        if (ComList[6] == 0 || ComList[7] != 0) state.SkipWithError("not four ports found");
    }
    state.counters["virtual_s"] =
        benchmark::Counter(virtual_seconds, benchmark::Counter::kAvgIterations);
    state.counters["wall_s"] = benchmark::Counter(wall_seconds, benchmark::Counter::kAvgIterations);
    state.counters["virtual_per_wall"] = wall_seconds > 0 ? virtual_seconds / wall_seconds : 0;
}
BENCHMARK(DetectKNRSFourPorts)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
