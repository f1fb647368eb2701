// The 8259A programmable interrupt controller, as the PC's master at ports 0x20 and 0x21,
// and the machine's interrupt controller.
//
// Requests: in edge-triggered mode (the PC's) a rising IR input sets its bit of the
// interrupt request register (IRR); the bit lasts while the input stays high and goes when
// the input falls before the CPU acknowledges it (the datasheet: "the IR input must remain
// high until after the falling edge of the first INTA"). In level-triggered mode IRR follows
// the inputs. The interrupt mask register (IMR) holds requests back without losing them.
// The CPU's acknowledge moves the highest-priority unmasked request into the in-service
// register (ISR), where it stays until an end of interrupt (EOI) and holds back the requests
// of equal and lower priority. Priority is fixed (IR0 highest) until a rotate command.
//
// Ports (A0 is the port's bit 0):
//   0x20 write  ICW1 (bit 4 set) starts the initialisation sequence;
//               OCW2 (bits 4-3 = 00): EOI, specific EOI, rotations, set priority;
//               OCW3 (bits 4-3 = 01): read IRR or ISR at 0x20, poll, special mask mode.
//   0x21 write  ICW2 (vector base), ICW3 (cascade, when ICW1 says so), ICW4 (when ICW1 asks
//               for it) during initialisation; OCW1 (IMR) otherwise.
//   0x20 read   IRR or ISR as OCW3 chose (IRR after initialisation), or the poll word.
//   0x21 read   IMR.
//
// At power-on the PIC is as the BIOS leaves it: base vector 0x08, edge-triggered, 8086 mode,
// normal EOI, and the boot mask of the machine file ([pic] mask). The BIOS's handlers of the
// vectors 08h-0Fh are the machine's (Machine::set_interrupt_controller).
#pragma once
#include "platform/bus/bus.h"
#include "platform/bus/interrupts.h"
#include "platform/bus/machine.h"

#include <cstdint>
#include <optional>

namespace pc {

class Pic8259 final : public Device, public PortDevice, public InterruptController {
  public:
    static constexpr std::uint16_t command_port = 0x20; // A0 = 0
    static constexpr std::uint16_t data_port = 0x21;    // A0 = 1
    static constexpr int lines = 8;

    // ICW1 bits.
    static constexpr std::uint8_t icw1_select = 0x10; // marks ICW1 on the command port
    static constexpr std::uint8_t icw1_ltim = 0x08;   // level-triggered mode
    static constexpr std::uint8_t icw1_sngl = 0x02;   // single PIC: no ICW3
    static constexpr std::uint8_t icw1_ic4 = 0x01;    // ICW4 follows
    // ICW2: bits 7-3 are the vector base.
    static constexpr std::uint8_t icw2_base_mask = 0xF8;
    // ICW4 bits.
    static constexpr std::uint8_t icw4_upm = 0x01;  // 8086 mode
    static constexpr std::uint8_t icw4_aeoi = 0x02; // automatic EOI
    // OCW2/OCW3 selector bits on the command port (bits 4-3).
    static constexpr std::uint8_t ocw_select_mask = 0x18;
    static constexpr std::uint8_t ocw2_select = 0x00;
    static constexpr std::uint8_t ocw3_select = 0x08;
    // OCW2: bits 7-5 are R, SL, EOI; bits 2-0 the level.
    static constexpr std::uint8_t ocw2_command_mask = 0xE0;
    static constexpr std::uint8_t ocw2_level_mask = 0x07;
    enum Ocw2 : std::uint8_t {
        rotate_aeoi_clear = 0x00,
        non_specific_eoi = 0x20,
        no_operation = 0x40,
        specific_eoi = 0x60,
        rotate_aeoi_set = 0x80,
        rotate_non_specific_eoi = 0xA0,
        set_priority = 0xC0,
        rotate_specific_eoi = 0xE0,
    };
    // OCW3 bits.
    static constexpr std::uint8_t ocw3_esmm = 0x40; // the SMM bit is meant
    static constexpr std::uint8_t ocw3_smm = 0x20;  // special mask mode
    static constexpr std::uint8_t ocw3_poll = 0x04;
    static constexpr std::uint8_t ocw3_rr = 0x02;  // the RIS bit is meant
    static constexpr std::uint8_t ocw3_ris = 0x01; // 1: read ISR, 0: read IRR
    // Poll word: bit 7 set when a request was found, bits 2-0 its level.
    static constexpr std::uint8_t poll_interrupt = 0x80;

    static constexpr std::uint8_t bios_vector_base = 0x08;
    // A PC after the BIOS: timer, keyboard, cascade and floppy open (IR 0, 1, 2, 6).
    static constexpr std::uint8_t default_boot_mask = 0xB8;

    // Claims ports 0x20-0x21 and becomes the machine's interrupt controller.
    explicit Pic8259(Machine& machine, std::uint8_t boot_mask = default_boot_mask);
    Pic8259(const Pic8259&) = delete;
    Pic8259& operator=(const Pic8259&) = delete;
    ~Pic8259() override;

    // Power-on and the BIOS's programming; the IR inputs keep their levels (they are the
    // devices' outputs) but a rising edge is needed for a new request.
    void reset() override;
    void set_boot_mask(std::uint8_t mask) { boot_mask_ = mask; }
    std::uint8_t boot_mask() const { return boot_mask_; }

    // PortDevice.
    std::uint8_t in8(std::uint16_t port) override;
    void out8(std::uint16_t port, std::uint8_t value) override;
    std::string_view trace_name() const override { return "pic"; }

    // InterruptController.
    void set_line(int line, bool high) override;
    bool pending() const override;
    std::optional<std::uint8_t> acknowledge() override;

    // For tests and traces; no side effects.
    std::uint8_t irr() const { return irr_; }
    std::uint8_t isr() const { return isr_; }
    std::uint8_t imr() const { return imr_; }
    std::uint8_t vector_base() const { return vector_base_; }
    bool line_level(int line) const { return (levels_ >> line & 1) != 0; }

  private:
    enum class Init { ready, icw2, icw3, icw4 };

    void write_command(std::uint8_t value);
    void write_data(std::uint8_t value);
    void write_ocw2(std::uint8_t value);
    void write_ocw3(std::uint8_t value);
    void end_of_interrupt(int level, bool rotate);
    // The highest-priority level set in `bits`, or nothing.
    std::optional<int> highest(std::uint8_t bits) const;
    // The request the CPU would be given now, in the priority and mask rules.
    std::optional<int> winner() const;
    void note(const char* format, unsigned a = 0, unsigned b = 0);
    // After any change of IRR or IMR: whether a request is both made and unmasked.
    void requests_changed() { set_may_be_pending((irr_ & ~imr_ & 0xFF) != 0); }

    Machine& machine_;
    std::uint8_t boot_mask_;
    std::uint8_t irr_ = 0;
    std::uint8_t isr_ = 0;
    std::uint8_t imr_ = 0;
    std::uint8_t levels_ = 0; // the IR inputs now
    std::uint8_t vector_base_ = bios_vector_base;
    bool level_triggered_ = false;
    bool single_ = true;
    bool expect_icw4_ = false;
    bool auto_eoi_ = false;
    bool rotate_in_aeoi_ = false;
    bool special_mask_ = false;
    bool read_isr_ = false;   // what a read of 0x20 gives
    bool poll_next_ = false;  // the next read of 0x20 is a poll
    int lowest_priority_ = 7; // IR7 lowest: fixed priority
    Init init_ = Init::ready;
    Bus::ClaimId claim_ = 0;
};

} // namespace pc
