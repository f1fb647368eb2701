// The tables of machine.toml and their handlers, in the order their devices are built (the
// interrupt controller before the devices that raise its lines). Each area's handlers live in
// its own tables_<area>.cpp; add one declaration and one entry here.
#include "tools/kineta-pc/machine_file.h"

namespace launcher {

Builder read_dos_table(Table& table);
Builder read_pic_table(Table& table);
Builder read_serial_table(Table& table);
Builder read_irq_source_table(Table& table);
Builder read_memory_table(Table& table);
Builder read_switcher_table(Table& table);
Builder read_graphics_table(Table& table);
Builder read_audio_table(Table& table);
Builder read_driver_table(Table& table);
Builder read_jexmain_table(Table& table);
Builder read_windows_table(Table& table);

namespace {

// clang-format off
const TableHandler handlers[] = {
    {"dos",      false, read_dos_table},
    {"pic",      false, read_pic_table},
    {"serial",   true,  read_serial_table},
    {"irq_source", true, read_irq_source_table},
    {"memory",   false, read_memory_table},
    {"switcher", false, read_switcher_table},
    {"graphics", false, read_graphics_table},
    {"audio",    false, read_audio_table},
    {"driver",   false, read_driver_table},
    {"jexmain",  false, read_jexmain_table},
    {"windows",  false, read_windows_table},
};
// clang-format on

} // namespace

std::span<const TableHandler> table_handlers() {
    return handlers;
}

} // namespace launcher
