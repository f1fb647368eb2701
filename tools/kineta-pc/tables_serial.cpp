// [pic], [[serial]], [[irq_source]]: the interrupt controller, the KN-RS-422/232 serial ports
// and the other devices that raise interrupts by themselves. The controller is built when any
// of the three tables is there ([pic] gives its boot mask); ports and sources go on its lines.
#include "platform/devices/irq_source.h"
#include "platform/devices/knrs_card.h"
#include "platform/devices/pic8259.h"
#include "tools/kineta-pc/machine_file.h"

#include <cstdio>

namespace launcher {

namespace {

// The upper limit is for the base address: a port at 0x3F8 takes eight addresses and ends at
// 0x3FF.
constexpr std::int64_t lowest_port = 0x100, highest_port = 0x3F8; // the ISA cards' I/O range

std::string hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%03X", value);
    return text;
}

// Finds the controller or adds it, so whichever of the three tables is built first creates it and
// the others share that one. The order of the tables therefore doesn't matter.
pc::Pic8259& interrupt_controller(pc::Machine& machine) {
    if (auto* pic = machine.find<pc::Pic8259>()) return *pic;
    return machine.add<pc::Pic8259>(machine);
}

// An interrupt line of the master controller, at its node.
int line_of(Table& table, std::string_view key, std::int64_t lowest) {
    const toml::node* at = table.node(key);
    if (!at) table.fail(key, "missing: the interrupt line (" + std::to_string(lowest) + "-7)");
    // Accepts up to 15 although only 0-7 are usable, so that a line such as 10 gets the
    // explanation below instead of a bare range error.
    const auto line = table.integer_of(*at, key, lowest, 15);
    if (line > 7)
        table.fail_at(*at, "[" + table.name() + "] " + std::string(key) +
                               ": lines 8-15 belong to the second interrupt controller, which "
                               "this PC does not have");
    return static_cast<int>(line);
}

} // namespace

Builder read_pic_table(Table& table) {
    const auto mask = static_cast<std::uint8_t>(
        table.integer("mask", pc::Pic8259::default_boot_mask, 0x00, 0xFF));
    return [mask](MachineContext& context) {
        pc::Machine& m = context.machine();
        pc::Pic8259& pic = interrupt_controller(m);
        // The controller may already exist, created for a port or source with the default mask.
        // The mask is stored first and the reset follows, so that the controller starts again with
        // the new one.
        pic.set_boot_mask(mask);
        pic.reset();
    };
}

Builder read_serial_table(Table& table) {
    const toml::node* at = table.node("base");
    if (!at) table.fail("base", "missing: the port's I/O base address");
    const auto base =
        static_cast<std::uint16_t>(table.integer_of(*at, "base", lowest_port, highest_port));
    if (base % pc::KnrsSerialPort::port_count != 0)
        table.fail_at(*at,
                      "[" + table.name() + "] base: must be a multiple of 8, not " + hex(base));
    const int irq = table.has("irq") ? line_of(table, "irq", 0) : pc::KnrsSerialPort::no_line;
    const MachineFileError taken =
        table.error_at(*at, "[" + table.name() + "] base: " + hex(base) + "-" +
                                hex(base + pc::KnrsSerialPort::port_count - 1u) +
                                " is already claimed by another device");
    return [base, irq, taken](MachineContext& context) {
        pc::Machine& m = context.machine();
        interrupt_controller(m);
        for (std::uint16_t p = base; p < base + pc::KnrsSerialPort::port_count; ++p)
            if (pc::PortDevice* other = m.bus().port_device(p))
                throw MachineFileError(taken.file(), taken.line(), taken.column(),
                                       taken.message() + " (" + std::string(other->trace_name()) +
                                           ")");
        m.add<pc::KnrsSerialPort>(m, base, irq);
    };
}

Builder read_irq_source_table(Table& table) {
    const int line = line_of(table, "irq", 0);
    // Called without a fallback, this returns an optional, so a missing period is an error and not
    // a silent default. The range runs from 1 ms to one hour, and 0 is refused.
    const auto period = table.integer("period_ms", 1, 3'600'000);
    if (!period) table.fail("period_ms", "missing: the time between two interrupts, in ms");
    const auto period_ns = pc::timing::milliseconds(static_cast<std::uint64_t>(*period));
    return [line, period_ns](MachineContext& context) {
        pc::Machine& m = context.machine();
        interrupt_controller(m);
        m.add<pc::IrqSource>(m, line, period_ns);
    };
}

} // namespace launcher
