/*
 * Bridges a UART's registers to eight bus ports and its interrupt request to one bus line. Both
 * UART callbacks lead to drive_line, which works out the gated level afresh and tells the machine
 * only about changes.
 */
#include "platform/devices/knrs_card.h"

namespace pc {

KnrsSerialPort::KnrsSerialPort(Machine& machine, std::uint16_t base, int irq)
    : machine_(machine), base_(base), irq_(irq),
      uart_(machine.clock(), [this](bool) { drive_line(); }) {
    uart_.on_outputs([this] { drive_line(); });
    claim_ = machine_.bus().claim_ports(base_, port_count, *this);
}

KnrsSerialPort::~KnrsSerialPort() {
    machine_.bus().release(claim_);
}

void KnrsSerialPort::reset() {
    uart_.reset();
}

std::uint8_t KnrsSerialPort::in8(std::uint16_t port) {
    return uart_.read(static_cast<std::uint8_t>(port - base_));
}

void KnrsSerialPort::out8(std::uint16_t port, std::uint8_t value) {
    uart_.write(static_cast<std::uint8_t>(port - base_), value);
}

void KnrsSerialPort::set_irq(int irq) {
    if (line_ && irq_ != no_line) machine_.set_irq(irq_, false);
    irq_ = irq;
    // With the old level forgotten, drive_line raises the new line if the request still stands;
    // otherwise it would see no change and return.
    line_ = false;
    drive_line();
}

void KnrsSerialPort::drive_line() {
    const bool level = uart_.intr() && uart_.out2_out();
    if (level == line_) return;
    line_ = level;
    if (irq_ != no_line) machine_.set_irq(irq_, level);
}

} // namespace pc
