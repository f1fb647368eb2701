// One serial port of a KN-RS-422/232 deck-control card: a 16550A at eight consecutive I/O
// addresses, its INTR output wired to one interrupt line of the bus (or to none) through the
// buffer that the UART's OUT2 output enables, as on every PC serial port. PC serial drivers
// rely on this: they set OUT2 to get interrupts, and a port with OUT2 off (or in loop-back,
// where OUT2 is held inactive) keeps its line low whatever the chip requests.
#pragma once
#include "platform/bus/bus.h"
#include "platform/bus/machine.h"
#include "platform/devices/uart16550.h"

#include <cstdint>

namespace pc {

class KnrsSerialPort final : public Device, public PortDevice {
  public:
    static constexpr std::uint16_t port_count = 8;
    static constexpr int no_line = 0; // the card's jumper left open

    // Claims base..base+7. `irq`: the interrupt line (1-7 on the master), or no_line.
    KnrsSerialPort(Machine& machine, std::uint16_t base, int irq);
    KnrsSerialPort(const KnrsSerialPort&) = delete;
    KnrsSerialPort& operator=(const KnrsSerialPort&) = delete;
    ~KnrsSerialPort() override;

    void reset() override;

    std::uint8_t in8(std::uint16_t port) override;
    void out8(std::uint16_t port, std::uint8_t value) override;
    std::string_view trace_name() const override { return "serial"; }

    std::uint16_t base() const { return base_; }
    int irq() const { return irq_; }
    // Moves the card's jumper (tests of a port whose line changes).
    void set_irq(int irq);
    Uart16550& uart() { return uart_; }
    // The level this port drives on its interrupt line now.
    bool line_level() const { return line_; }

  private:
    // INTR through the OUT2-enabled buffer onto the line.
    void drive_line();

    Machine& machine_;
    std::uint16_t base_;
    int irq_;
    bool line_ = false;
    Uart16550 uart_;
    Bus::ClaimId claim_ = 0;
};

} // namespace pc
