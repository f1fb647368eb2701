// What the machine needs of an interrupt controller: interrupt lines in, and the vector of the
// request it hands the CPU when the CPU takes an interrupt.
#pragma once
#include <cstdint>
#include <optional>

namespace pc {

class InterruptController {
  public:
    virtual ~InterruptController() = default;
    // An interrupt line's level changed (a device drives it high or low).
    virtual void set_line(int line, bool high) = 0;
    // True when an unmasked request waits that the CPU would be given now.
    virtual bool pending() const = 0;
    // The CPU's interrupt acknowledge: the request becomes in service; gives its vector.
    virtual std::optional<std::uint8_t> acknowledge() = 0;

    // False only where pending() is sure to be false: the machine looks at it, without a
    // call, at every bus access before it asks. A controller that never clears it is asked.
    bool may_be_pending() const { return may_be_pending_; }

  protected:
    void set_may_be_pending(bool maybe) { may_be_pending_ = maybe; }

  private:
    bool may_be_pending_ = true;
};

// A native interrupt handler, as a real-mode program installs with setvect.
using InterruptHandler = void (*)();

} // namespace pc
