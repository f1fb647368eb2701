// The 16550A UART (asynchronous communications element with 16-byte FIFOs), at register
// level, on the machine's virtual clock.
//
// Registers (offset from the port's base; DLAB is bit 7 of LCR):
//   0  read: RBR receiver buffer       write: THR transmitter holding     (DLAB 0)
//   0  DLL divisor latch, low byte                                         (DLAB 1)
//   1  IER interrupt enable                                                (DLAB 0)
//   1  DLM divisor latch, high byte                                        (DLAB 1)
//   2  read: IIR interrupt identification   write: FCR FIFO control
//   3  LCR line control   4  MCR modem control   5  LSR line status   6  MSR modem status
//   7  SCR scratch
//
// Interrupts, in the chip's fixed priority (IIR bits 3-1; bit 0 is 0 while one is pending,
// bits 7-6 are set while the FIFOs are on):
//   receiver line status (0x06)  OE/PE/FE/BI set, ELSI on; cleared by reading LSR
//   received data        (0x04)  data ready (FIFO: at the trigger level), ERBFI on; cleared
//                                by reading RBR below the trigger
//   character timeout    (0x0C)  FIFO mode: data below the trigger and nothing in or out for
//                                four character times; cleared by reading RBR
//   THR empty            (0x02)  the transmitter became empty, ETBEI on; cleared by writing
//                                THR or by the IIR read that reports it
//   modem status         (0x00)  a delta bit of MSR set, EDSSI on; cleared by reading MSR
//
// Transmission: a character written to THR (or to the transmit FIFO) moves into the idle
// transmitter shift register at the next bit clock (one bit time later), or right after the
// stop bit of the character before it; shifting takes one character time
// (start bit, data bits, parity, stop bits, each of 16 x divisor cycles of the 1.8432 MHz
// clock). In loop-back (MCR bit 4) the shift register feeds the receiver, the modem inputs
// follow MCR (RTS->CTS, DTR->DSR, OUT1->RI, OUT2->DCD) and the modem outputs are held
// inactive; outside it, characters leave on the line (the transmit hook).
//
// What this model leaves out: characters arrive whole and clean (no parity, framing or break
// errors, so PE, FE, BI and LSR bit 7 stay 0 and set-break only holds its bit), DMA mode is
// kept but has no pins, and the 16550's delay of the first THR-empty interrupt after a
// single byte in the FIFO is not modelled.
#pragma once
#include "platform/bus/clock.h"
#include "platform/bus/timing.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

namespace pc {

class Uart16550 {
  public:
    // Register offsets.
    enum Register : std::uint8_t {
        rbr_thr = 0, // RBR / THR, DLL while DLAB is set
        ier = 1,     // IER, DLM while DLAB is set
        iir_fcr = 2,
        lcr = 3,
        mcr = 4,
        lsr = 5,
        msr = 6,
        scr = 7,
    };
    static constexpr std::uint8_t register_mask = 0x07;

    // IER bits; bits 7-4 read 0.
    static constexpr std::uint8_t ier_erbfi = 0x01; // received data available
    static constexpr std::uint8_t ier_etbei = 0x02; // transmitter holding register empty
    static constexpr std::uint8_t ier_elsi = 0x04;  // receiver line status
    static constexpr std::uint8_t ier_edssi = 0x08; // modem status
    static constexpr std::uint8_t ier_writable = 0x0F;

    // IIR values.
    static constexpr std::uint8_t iir_no_interrupt = 0x01;
    static constexpr std::uint8_t iir_line_status = 0x06;
    static constexpr std::uint8_t iir_received_data = 0x04;
    static constexpr std::uint8_t iir_character_timeout = 0x0C;
    static constexpr std::uint8_t iir_thr_empty = 0x02;
    static constexpr std::uint8_t iir_modem_status = 0x00;
    static constexpr std::uint8_t iir_fifos_enabled = 0xC0;

    // FCR bits.
    static constexpr std::uint8_t fcr_fifo_enable = 0x01;
    static constexpr std::uint8_t fcr_rcvr_reset = 0x02;
    static constexpr std::uint8_t fcr_xmit_reset = 0x04;
    static constexpr std::uint8_t fcr_dma_mode = 0x08;
    static constexpr std::uint8_t fcr_trigger_mask = 0xC0; // 1, 4, 8, 14 bytes

    // LCR bits.
    static constexpr std::uint8_t lcr_wls_mask = 0x03; // 5 + n data bits
    static constexpr std::uint8_t lcr_stb = 0x04;      // 2 stop bits (1.5 with 5 data bits)
    static constexpr std::uint8_t lcr_pen = 0x08;
    static constexpr std::uint8_t lcr_eps = 0x10;
    static constexpr std::uint8_t lcr_stick_parity = 0x20;
    static constexpr std::uint8_t lcr_set_break = 0x40;
    static constexpr std::uint8_t lcr_dlab = 0x80;

    // MCR bits; bits 7-5 read 0.
    static constexpr std::uint8_t mcr_dtr = 0x01;
    static constexpr std::uint8_t mcr_rts = 0x02;
    static constexpr std::uint8_t mcr_out1 = 0x04;
    static constexpr std::uint8_t mcr_out2 = 0x08;
    static constexpr std::uint8_t mcr_loop = 0x10;
    static constexpr std::uint8_t mcr_writable = 0x1F;

    // LSR bits.
    static constexpr std::uint8_t lsr_dr = 0x01;
    static constexpr std::uint8_t lsr_oe = 0x02;
    static constexpr std::uint8_t lsr_pe = 0x04;
    static constexpr std::uint8_t lsr_fe = 0x08;
    static constexpr std::uint8_t lsr_bi = 0x10;
    static constexpr std::uint8_t lsr_thre = 0x20;
    static constexpr std::uint8_t lsr_temt = 0x40;
    static constexpr std::uint8_t lsr_fifo_error = 0x80;
    static constexpr std::uint8_t lsr_errors = lsr_oe | lsr_pe | lsr_fe | lsr_bi;

    // MSR bits.
    static constexpr std::uint8_t msr_dcts = 0x01;
    static constexpr std::uint8_t msr_ddsr = 0x02;
    static constexpr std::uint8_t msr_teri = 0x04;
    static constexpr std::uint8_t msr_ddcd = 0x08;
    static constexpr std::uint8_t msr_deltas = 0x0F;
    static constexpr std::uint8_t msr_cts = 0x10;
    static constexpr std::uint8_t msr_dsr = 0x20;
    static constexpr std::uint8_t msr_ri = 0x40;
    static constexpr std::uint8_t msr_dcd = 0x80;

    static constexpr std::uint32_t clock_hz = 1'843'200;
    static constexpr std::size_t fifo_size = 16;

    // The modem inputs as the line drives them (true = asserted).
    struct ModemInputs {
        bool cts = false, dsr = false, ri = false, dcd = false;
    };

    // `interrupt`: the chip's INTR output, called at every change of its level.
    explicit Uart16550(VirtualClock& clock, std::function<void(bool)> interrupt = {});
    Uart16550(const Uart16550&) = delete;
    Uart16550& operator=(const Uart16550&) = delete;
    ~Uart16550();

    // The MR (master reset) pin: the datasheet's reset values. The divisor latch and the
    // scratch register are not affected; a character in the receive or transmit path is lost.
    void reset();

    // Register access; the offset is masked to 0-7.
    std::uint8_t read(std::uint8_t offset);
    void write(std::uint8_t offset, std::uint8_t value);

    // ---- Pins -------------------------------------------------------------------------------
    bool intr() const { return intr_; }
    // The modem control outputs (true = asserted); all inactive in loop-back.
    bool dtr_out() const { return output_pin(mcr_dtr); }
    bool rts_out() const { return output_pin(mcr_rts); }
    bool out1_out() const { return output_pin(mcr_out1); }
    bool out2_out() const { return output_pin(mcr_out2); }
    // The line side. The outputs' changes are reported through `on_outputs`, called after
    // every MCR write.
    void set_modem_inputs(ModemInputs inputs);
    void on_outputs(std::function<void()> hook) { outputs_hook_ = std::move(hook); }
    // A character arriving on SIN (ignored in loop-back, where SIN is cut off).
    void receive(std::uint8_t character);
    // Characters leaving on SOUT, when their last stop bit has gone.
    void on_transmit(std::function<void(std::uint8_t)> hook) { transmit_hook_ = std::move(hook); }

    // ---- For tests and traces; no side effects ----------------------------------------------
    std::uint16_t divisor() const { return divisor_; }
    std::uint8_t ier_value() const { return ier_; }
    std::uint8_t iir_value() const { return iir_; }
    std::uint8_t lcr_value() const { return lcr_; }
    std::uint8_t mcr_value() const { return mcr_; }
    std::uint8_t lsr_value() const { return lsr_; }
    std::uint8_t msr_value() const { return msr_; }
    std::uint8_t scratch_value() const { return scr_; }
    bool fifos_enabled() const { return fifo_enabled_; }
    std::size_t receive_count() const { return rx_.size(); }
    std::size_t transmit_count() const { return tx_.size(); }
    // One character's time on the line with the present divisor and LCR.
    timing::Nanoseconds character_time() const;

  private:
    bool output_pin(std::uint8_t bit) const { return (mcr_ & mcr_loop) == 0 && (mcr_ & bit); }
    bool dlab() const { return (lcr_ & lcr_dlab) != 0; }
    std::size_t trigger_level() const;
    std::size_t receive_capacity() const { return fifo_enabled_ ? fifo_size : 1; }
    std::size_t transmit_capacity() const { return fifo_enabled_ ? fifo_size : 1; }

    std::uint8_t read_rbr();
    std::uint8_t read_iir();
    std::uint8_t read_lsr();
    std::uint8_t read_msr();
    void write_thr(std::uint8_t value);
    void write_ier(std::uint8_t value);
    void write_fcr(std::uint8_t value);
    void write_mcr(std::uint8_t value);

    void receive_character(std::uint8_t character);
    void reset_receiver();
    void reset_transmitter_fifo();
    timing::Nanoseconds bit_time() const;
    // Moves the next character into the idle shift register and starts shifting it.
    void start_transmitter();
    void transmitter_done();
    void restart_timeout();
    // MSR's input bits from the line or, in loop-back, from MCR; sets the delta bits.
    void update_modem_inputs();
    // The one place that decides the pending interrupt: writes IIR and drives INTR.
    void update_interrupt();

    VirtualClock& clock_;
    std::function<void(bool)> interrupt_;
    std::function<void()> outputs_hook_;
    std::function<void(std::uint8_t)> transmit_hook_;

    std::uint16_t divisor_ = 0;
    std::uint8_t ier_ = 0;
    std::uint8_t iir_ = iir_no_interrupt;
    std::uint8_t fcr_ = 0; // the programmed bits: enable, DMA mode, trigger
    std::uint8_t lcr_ = 0;
    std::uint8_t mcr_ = 0;
    std::uint8_t lsr_ = lsr_thre | lsr_temt;
    std::uint8_t msr_ = 0;
    std::uint8_t scr_ = 0;
    std::uint8_t rbr_ = 0; // the last character the receiver buffer showed
    bool fifo_enabled_ = false;
    bool intr_ = false;

    std::deque<std::uint8_t> rx_; // RBR, or the receive FIFO
    std::deque<std::uint8_t> tx_; // THR, or the transmit FIFO
    ModemInputs line_inputs_;

    // Hidden state the registers don't show:
    // The THR-empty interrupt request: set when the transmitter holding register (or FIFO)
    // becomes empty and when ETBEI is enabled while it is empty; cleared by a THR write and
    // by the IIR read that reports it. LSR's THRE bit alone is not the request.
    bool thr_ipending_ = false;
    // The character-timeout request: set when four character times pass with data in the
    // receive FIFO and no character in or out; cleared by an RBR read or a new character.
    bool timeout_ipending_ = false;
    // The transmitter shift register: the character being shifted out, if any.
    std::optional<std::uint8_t> tsr_;
    std::optional<VirtualClock::EventId> tsr_event_;
    // A THR write to an idle transmitter: the transfer into the shift register waits for the
    // next bit clock. Without this gap INTR would not fall and rise again around the write,
    // and a driver behind an edge-triggered PIC would never see its next THR-empty interrupt.
    std::optional<VirtualClock::EventId> load_event_;
    std::optional<VirtualClock::EventId> timeout_event_;
};

} // namespace pc
