/*
 * Drives a square wave on one interrupt line with a chain of clock events: rise schedules fall,
 * and fall schedules the next rise. event_ holds the pending one, so that reset and the destructor
 * can cancel it.
 */
#include "platform/devices/irq_source.h"

#include <stdexcept>

namespace pc {

IrqSource::IrqSource(Machine& machine, int line, timing::Nanoseconds period)
    : machine_(machine), line_(line), period_(period) {
    // A period of 1 would halve to 0, leaving a pulse of no length.
    if (period_ < 2) throw std::invalid_argument("an interrupt source needs a period");
    reset();
}

IrqSource::~IrqSource() {
    if (event_) machine_.clock().cancel(*event_);
}

void IrqSource::reset() {
    if (event_) machine_.clock().cancel(*event_);
    if (high_) machine_.set_irq(line_, false);
    high_ = false;
    const timing::Nanoseconds first = machine_.clock().now() + period_;
    event_ = machine_.clock().schedule(first, [this, first] { rise(first); });
}

void IrqSource::rise(timing::Nanoseconds at) {
    high_ = true;
    ++pulses_;
    machine_.set_irq(line_, true);
    event_ = machine_.clock().schedule(at + period_ / 2, [this, at] { fall(at); });
}

void IrqSource::fall(timing::Nanoseconds rose_at) {
    high_ = false;
    machine_.set_irq(line_, false);
    // Counted from the planned rise, so the period doesn't drift.
    const timing::Nanoseconds next = rose_at + period_;
    event_ = machine_.clock().schedule(next, [this, next] { rise(next); });
}

} // namespace pc
