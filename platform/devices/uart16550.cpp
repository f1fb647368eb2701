/*
 * Turns register accesses, line characters and virtual-clock events into UART state, then derives
 * one interrupt level from it. An outgoing character waits in tx_, moves to tsr_ in
 * start_transmitter and leaves through transmitter_done, which hands it to the line hook or, in
 * loop-back, to receive_character. Incoming characters queue in rx_ until read_rbr takes them.
 * Code that changes lsr_, msr_ or the pending flags must run update_interrupt afterwards, or IIR
 * and INTR go stale; the reset helpers and start_transmitter leave that call to their callers.
 */
#include "platform/devices/uart16550.h"

namespace pc {

Uart16550::Uart16550(VirtualClock& clock, std::function<void(bool)> interrupt)
    : clock_(clock), interrupt_(std::move(interrupt)) {
    // With IER 0 and intr_ still false, this first reset finds no level change, so the interrupt
    // callback is not called during construction.
    reset();
}

// The scheduled lambdas capture this, so events still pending must be cancelled before the object
// goes away.
Uart16550::~Uart16550() {
    for (const auto& event : {tsr_event_, timeout_event_, load_event_})
        if (event) clock_.cancel(*event);
}

void Uart16550::reset() {
    for (const auto& event : {tsr_event_, timeout_event_, load_event_})
        if (event) clock_.cancel(*event);
    tsr_event_.reset();
    timeout_event_.reset();
    load_event_.reset();
    tsr_.reset();
    rx_.clear();
    tx_.clear();
    ier_ = 0;
    fcr_ = 0;
    fifo_enabled_ = false;
    lcr_ = 0;
    mcr_ = 0;
    lsr_ = lsr_thre | lsr_temt;
    thr_ipending_ = false;
    timeout_ipending_ = false;
    // Runs after mcr_ is cleared, so MSR is taken from the line even if loop-back was on. The
    // deltas this step produces are then dropped by the next line.
    update_modem_inputs();
    msr_ &= static_cast<std::uint8_t>(~msr_deltas);
    if (outputs_hook_) outputs_hook_();
    update_interrupt();
}

// Divisor 12 gives 16 * 12 * 10^9 / 1843200 = 104166 ns, rounded down.
timing::Nanoseconds Uart16550::bit_time() const {
    const std::uint64_t divisor = divisor_ ? divisor_ : 65536;
    return 16 * divisor * 1'000'000'000ull / clock_hz;
}

timing::Nanoseconds Uart16550::character_time() const {
    const unsigned data_bits = 5u + (lcr_ & lcr_wls_mask);
    const unsigned parity_bits = (lcr_ & lcr_pen) ? 1 : 0;
    // Counted in half bits so that 1.5 stop bits stays an integer. For 5 data bits with STB and no
    // parity: 2 * (1 + 5) + 3 = 15 half bits.
    const unsigned stop_half_bits = !(lcr_ & lcr_stb) ? 2 : data_bits == 5 ? 3 : 4;
    const unsigned half_bits = 2 * (1 + data_bits + parity_bits) + stop_half_bits;
    // The baud generator's counter reloads 0 as 65536.
    const std::uint64_t divisor = divisor_ ? divisor_ : 65536;
    // Each bit is 16 cycles of the baud generator's output, i.e. 16 x divisor input cycles.
    return half_bits * 8 * divisor * 1'000'000'000ull / clock_hz;
}

std::size_t Uart16550::trigger_level() const {
    switch (fcr_ & fcr_trigger_mask) {
    case 0x00: return 1;
    case 0x40: return 4;
    case 0x80: return 8;
    default: return 14;
    }
}

// ---- Registers -----------------------------------------------------------------------------

std::uint8_t Uart16550::read(std::uint8_t offset) {
    switch (static_cast<Register>(offset & register_mask)) {
    case rbr_thr: return dlab() ? static_cast<std::uint8_t>(divisor_) : read_rbr();
    case ier: return dlab() ? static_cast<std::uint8_t>(divisor_ >> 8) : ier_;
    case iir_fcr: return read_iir();
    case lcr: return lcr_;
    case mcr: return mcr_;
    case lsr: return read_lsr();
    case msr: return read_msr();
    case scr: return scr_;
    }
    return 0xFF;
}

void Uart16550::write(std::uint8_t offset, std::uint8_t value) {
    switch (static_cast<Register>(offset & register_mask)) {
    case rbr_thr:
        if (dlab())
            divisor_ = static_cast<std::uint16_t>((divisor_ & 0xFF00) | value);
        else
            write_thr(value);
        return;
    case ier:
        if (dlab())
            divisor_ = static_cast<std::uint16_t>((divisor_ & 0x00FF) | value << 8);
        else
            write_ier(value);
        return;
    case iir_fcr: write_fcr(value); return;
    // Events already scheduled keep their times; a new frame format or divisor counts from the
    // next character or timeout that is scheduled.
    case lcr: lcr_ = value; return;
    case mcr: write_mcr(value); return;
    case lsr: return; // the factory's test register: writing it is not for programs
    case msr: return; // read-only
    case scr: scr_ = value; return;
    }
}

std::uint8_t Uart16550::read_rbr() {
    // Reading an empty receiver repeats the last character shown, since rbr_ is left alone.
    if (!rx_.empty()) {
        rbr_ = rx_.front();
        rx_.pop_front();
    }
    if (rx_.empty()) lsr_ &= static_cast<std::uint8_t>(~lsr_dr);
    timeout_ipending_ = false;
    // Must follow the pop: if characters remain, the four character times start again from this
    // read; if none do, the timer is only cancelled.
    restart_timeout();
    update_interrupt();
    return rbr_;
}

std::uint8_t Uart16550::read_iir() {
    // Copied first because update_interrupt rewrites iir_. With FIFOs on THR empty reads 0xC2, so
    // only the low four bits are compared.
    const std::uint8_t value = iir_;
    // Reading IIR while it reports THR empty is what acknowledges that interrupt.
    if ((value & 0x0F) == iir_thr_empty) {
        thr_ipending_ = false;
        update_interrupt();
    }
    return value;
}

std::uint8_t Uart16550::read_lsr() {
    const std::uint8_t value = lsr_;
    lsr_ &= static_cast<std::uint8_t>(~(lsr_errors | lsr_fifo_error));
    update_interrupt();
    return value;
}

std::uint8_t Uart16550::read_msr() {
    const std::uint8_t value = msr_;
    msr_ &= static_cast<std::uint8_t>(~msr_deltas);
    update_interrupt();
    return value;
}

void Uart16550::write_thr(std::uint8_t value) {
    if (tx_.size() < transmit_capacity())
        tx_.push_back(value);
    else if (!fifo_enabled_)
        tx_.back() = value; // THR is simply overwritten
    // A full transmit FIFO drops the character.
    lsr_ &= static_cast<std::uint8_t>(~(lsr_thre | lsr_temt));
    thr_ipending_ = false;
    // A busy shift register needs no load event, because transmitter_done fetches the next
    // character itself. A second write within the same bit time joins the load already scheduled.
    if (!tsr_ && !load_event_)
        load_event_ = clock_.schedule(clock_.now() + bit_time(), [this] {
            load_event_.reset();
            start_transmitter();
            update_interrupt();
        });
    update_interrupt();
}

void Uart16550::write_ier(std::uint8_t value) {
    // Only a 0 to 1 change of ETBEI makes a request; writing IER again with the bit already set
    // does not bring back an acknowledged one.
    const std::uint8_t old = ier_;
    ier_ = value & ier_writable;
    // Enabling the THR-empty interrupt while the transmitter is empty requests it at once.
    if ((ier_ & ier_etbei) && !(old & ier_etbei) && (lsr_ & lsr_thre)) thr_ipending_ = true;
    update_interrupt();
}

void Uart16550::write_fcr(std::uint8_t value) {
    const bool enable = (value & fcr_fifo_enable) != 0;
    if (enable != fifo_enabled_) {
        // Switching the FIFOs on or off empties both.
        fifo_enabled_ = enable;
        reset_receiver();
        reset_transmitter_fifo();
    }
    if (!enable) {
        // The other bits are only programmed together with FIFO enable.
        fcr_ = 0;
        update_interrupt();
        return;
    }
    // The two reset bits act once and are not stored: 0x47 is kept as 0x41, which selects trigger
    // level 4.
    fcr_ = value & (fcr_fifo_enable | fcr_dma_mode | fcr_trigger_mask);
    if (value & fcr_rcvr_reset) reset_receiver();
    if (value & fcr_xmit_reset) reset_transmitter_fifo();
    update_interrupt();
}

void Uart16550::write_mcr(std::uint8_t value) {
    // Stored before update_modem_inputs, which reads it to choose between line and loop-back
    // inputs. A delta set there can raise the modem status interrupt, so update_interrupt comes
    // last.
    mcr_ = value & mcr_writable;
    update_modem_inputs();
    if (outputs_hook_) outputs_hook_();
    update_interrupt();
}

// ---- Receiver ------------------------------------------------------------------------------

void Uart16550::receive(std::uint8_t character) {
    if (mcr_ & mcr_loop) return;
    receive_character(character);
}

// Shared by receive and by loop-back in transmitter_done, which is why the loop-back check sits in
// receive and not here.
void Uart16550::receive_character(std::uint8_t character) {
    if (rx_.size() < receive_capacity()) {
        rx_.push_back(character);
    } else {
        lsr_ |= lsr_oe;
        // Without FIFOs the new character replaces the unread one; a full FIFO keeps its
        // contents and the character in the shift register is lost.
        if (!fifo_enabled_) rx_.back() = character;
    }
    lsr_ |= lsr_dr;
    timeout_ipending_ = false;
    restart_timeout();
    update_interrupt();
}

void Uart16550::reset_receiver() {
    rx_.clear();
    lsr_ &= static_cast<std::uint8_t>(~(lsr_dr | lsr_pe | lsr_fe | lsr_bi | lsr_fifo_error));
    timeout_ipending_ = false;
    restart_timeout();
}

void Uart16550::restart_timeout() {
    // At most one timeout is pending: each character in or out replaces it. At 9600 8N1 the wait
    // is 4 * 1041666 = 4166664 ns.
    if (timeout_event_) clock_.cancel(*timeout_event_);
    timeout_event_.reset();
    if (!fifo_enabled_ || rx_.empty()) return;
    timeout_event_ = clock_.schedule(clock_.now() + 4 * character_time(), [this] {
        timeout_event_.reset();
        if (!fifo_enabled_ || rx_.empty()) return;
        timeout_ipending_ = true;
        update_interrupt();
    });
}

// ---- Transmitter ---------------------------------------------------------------------------

void Uart16550::reset_transmitter_fifo() {
    tx_.clear();
    // Emptying a FIFO that is already empty makes no new THR-empty request.
    if (!(lsr_ & lsr_thre)) {
        lsr_ |= lsr_thre;
        thr_ipending_ = true;
    }
    // TEMT also needs an idle shift register; a character being shifted survives the FIFO reset
    // and sets TEMT when it is done.
    if (!tsr_) lsr_ |= lsr_temt;
}

void Uart16550::start_transmitter() {
    // A load event can find nothing to do, for example when a FIFO reset emptied tx_ during the
    // bit time it waited.
    if (tsr_ || tx_.empty()) return;
    tsr_ = tx_.front();
    tx_.pop_front();
    if (tx_.empty()) {
        lsr_ |= lsr_thre;
        thr_ipending_ = true;
    }
    tsr_event_ = clock_.schedule(clock_.now() + character_time(), [this] {
        tsr_event_.reset();
        transmitter_done();
    });
}

void Uart16550::transmitter_done() {
    // Copied and cleared before delivery, so the transmitter already counts as idle if the hook
    // writes THR.
    const std::uint8_t character = *tsr_;
    tsr_.reset();
    if (mcr_ & mcr_loop)
        receive_character(character);
    else if (transmit_hook_)
        transmit_hook_(character);
    // The next character starts at once, without the one-bit wait of write_thr, so queued
    // characters follow each other with no gap.
    if (!tx_.empty())
        start_transmitter();
    else
        lsr_ |= lsr_temt;
    update_interrupt();
}

// ---- Modem lines ---------------------------------------------------------------------------

void Uart16550::set_modem_inputs(ModemInputs inputs) {
    line_inputs_ = inputs;
    update_modem_inputs();
    update_interrupt();
}

void Uart16550::update_modem_inputs() {
    ModemInputs now = line_inputs_;
    if (mcr_ & mcr_loop)
        now = {.cts = (mcr_ & mcr_rts) != 0,
               .dsr = (mcr_ & mcr_dtr) != 0,
               .ri = (mcr_ & mcr_out1) != 0,
               .dcd = (mcr_ & mcr_out2) != 0};
    const bool cts = msr_ & msr_cts, dsr = msr_ & msr_dsr, ri = msr_ & msr_ri, dcd = msr_ & msr_dcd;
    // Earlier deltas are kept and new ones added, so a line that changes and changes back still
    // shows its delta until MSR is read.
    std::uint8_t deltas = msr_ & msr_deltas;
    if (now.cts != cts) deltas |= msr_dcts;
    if (now.dsr != dsr) deltas |= msr_ddsr;
    if (ri && !now.ri) deltas |= msr_teri; // trailing edge of the ring indicator
    if (now.dcd != dcd) deltas |= msr_ddcd;
    msr_ = static_cast<std::uint8_t>(deltas | (now.cts ? msr_cts : 0) | (now.dsr ? msr_dsr : 0) |
                                     (now.ri ? msr_ri : 0) | (now.dcd ? msr_dcd : 0));
}

// ---- Interrupt -----------------------------------------------------------------------------

void Uart16550::update_interrupt() {
    // The first matching source wins. Lower ones stay recorded in their own flags and surface when
    // the higher one is cleared.
    std::uint8_t id = iir_no_interrupt;
    if ((ier_ & ier_elsi) && (lsr_ & lsr_errors))
        id = iir_line_status;
    else if ((ier_ & ier_erbfi) && !rx_.empty() &&
             rx_.size() >= (fifo_enabled_ ? trigger_level() : 1))
        id = iir_received_data;
    else if ((ier_ & ier_erbfi) && timeout_ipending_)
        id = iir_character_timeout;
    else if ((ier_ & ier_etbei) && thr_ipending_)
        id = iir_thr_empty;
    else if ((ier_ & ier_edssi) && (msr_ & msr_deltas))
        id = iir_modem_status;
    iir_ = static_cast<std::uint8_t>(id | (fifo_enabled_ ? iir_fifos_enabled : 0));
    // Compared with iir_no_interrupt rather than 0, because modem status is a pending interrupt
    // whose id is 0x00.
    const bool level = id != iir_no_interrupt;
    if (level != intr_) {
        // Stored before the callback, so code called from it sees the new level through intr().
        intr_ = level;
        if (interrupt_) interrupt_(level);
    }
}

} // namespace pc
