// A device that raises interrupts by itself, with no driver to serve it: its line rises every
// period and falls half a period later, whatever the program does. It stands for the other
// cards of a PC (a network card, a sound card's timer) whose interrupts arrive on a line that
// a program is probing.
#pragma once
#include "platform/bus/clock.h"
#include "platform/bus/machine.h"
#include "platform/bus/timing.h"

#include <optional>

namespace pc {

class IrqSource final : public Device {
  public:
    // The first rise comes one period after power-on. `period` must be at least 2 ns.
    IrqSource(Machine& machine, int line, timing::Nanoseconds period);
    IrqSource(const IrqSource&) = delete;
    IrqSource& operator=(const IrqSource&) = delete;
    ~IrqSource() override;

    void reset() override;

    int line() const { return line_; }
    timing::Nanoseconds period() const { return period_; }
    bool level() const { return high_; }
    unsigned long long pulses() const { return pulses_; }

  private:
    void rise(timing::Nanoseconds at);
    void fall(timing::Nanoseconds rose_at);

    Machine& machine_;
    int line_;
    timing::Nanoseconds period_;
    bool high_ = false;
    unsigned long long pulses_ = 0;
    std::optional<VirtualClock::EventId> event_;
};

} // namespace pc
