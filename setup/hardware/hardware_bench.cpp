// Wall time of the virtual PC's bus and of the hardware detection's longest steps: the
// upper-memory survey (up to 8 x 8192 probed words) and a full board-set record write.
#include "platform/bus/pc.h"
#include "platform/devices/graphics_card.h"
#include "platform/devices/option_rom.h"
#include "platform/devices/switcher_card.h"
#include "platform/devices/vga.h"
#include "setup/control/state.h"
#include "setup/hardware/board_set.h"
#include "setup/hardware/sniffer.h"

#include <benchmark/benchmark.h>

namespace {

// Times word reads from modelled RAM over one 16 KB window. Adding the words up and handing the
// sum to DoNotOptimize keeps the loads from being dropped.
void BusWordLoads(benchmark::State& state) {
    pc::Machine machine;
    pc::MachineBinding bind(machine);
    machine.add<pc::UpperRam>(machine, 0xD000, 0x00);
    std::uint16_t sum = 0;
    for (auto _ : state) {
        for (std::uint32_t offset = 0; offset < 0x4000; offset += 2)
            sum = static_cast<std::uint16_t>(sum +
                                             pc::peek(0xD000, static_cast<std::uint16_t>(offset)));
    }
    benchmark::DoNotOptimize(sum);
    // A pass covers 0x4000 bytes in steps of 2, which makes 0x2000 loads.
    state.SetItemsProcessed(state.iterations() * 0x2000);
}
BENCHMARK(BusWordLoads);

// No device is added at D000, so this times stores that nothing claims. One byte goes to every
// second offset, again 0x2000 stores a pass.
void BusOpenBusByteStores(benchmark::State& state) {
    pc::Machine machine;
    pc::MachineBinding bind(machine);
    for (auto _ : state) {
        for (std::uint32_t offset = 0; offset < 0x4000; offset += 2)
            pc::pokeb(0xD000, static_cast<std::uint16_t>(offset), 0);
    }
    state.SetItemsProcessed(state.iterations() * 0x2000);
}
BENCHMARK(BusOpenBusByteStores);

// range(0): 0 = the complete board set (VGA BIOS, cards at C800 and D000), 1 = nothing in
// upper memory (every block probed word by word).
void Survey(benchmark::State& state) {
    pc::Machine machine;
    pc::MachineBinding bind(machine);
    if (state.range(0) == 0) {
        machine.add<pc::OptionRom>(machine, 0xC000, 0x40);
        machine.add<pc::SwitcherCard>(machine, 0xD000);
        machine.add<pc::GraphicsCard>(machine, 0xC800);
    }
    setup_load_statics();
    for (auto _ : state) {
        // sniffer() leaves its findings in these globals, so they are cleared inside the loop to
        // start each pass from the same state. The clearing is timed too, but is tiny beside the
        // survey.
        cvm_vic = swi_vic = cvm_frm = frm_size = ems_page_error = 0;
        sniffer();
    }
    benchmark::DoNotOptimize(frm_size);
}
BENCHMARK(Survey)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Each pass writes words 0, 1 and 63 through the bit-by-bit port, with the erase, the write and
// their ready waits for the words that need both.
void RecordWrite(benchmark::State& state) {
    pc::Machine machine;
    pc::MachineBinding bind(machine);
    machine.add<pc::Vga>(machine);
    machine.add<pc::SwitcherCard>(machine, 0xD000);
    setup_load_statics();
    // 0x06 contains the CCIR bit 0x04, so word 1 is written as 0x0101.
    BoardSetType = 0x06;
    for (auto _ : state)
        WriteBoardSetTypeToEEPROM();
}
BENCHMARK(RecordWrite)->Unit(benchmark::kMillisecond);

// Times the whole determination, not just the 64 EEPROM reads: the call also looks for both cards
// in upper memory. Only the switcher card is there to be found.
void RecordRead(benchmark::State& state) {
    pc::Machine machine;
    pc::MachineBinding bind(machine);
    machine.add<pc::Vga>(machine);
    machine.add<pc::SwitcherCard>(machine, 0xD000);
    setup_load_statics();
    // Set after setup_load_statics, as in the tests, so that no audio bits are derived.
    debug_tonality = -3;
    for (auto _ : state)
        benchmark::DoNotOptimize(DetermineBoardSetType());
}
BENCHMARK(RecordRead)->Unit(benchmark::kMillisecond);

} // namespace
