/*
 * Runs the virtual PC behind its inline bus accesses: boot state, interrupts, waits on the clock,
 * software services and far jumps. A device raises a line on the controller; the next delivery
 * point acknowledges the request, reads its vector from emulated memory and maps that far address
 * back to a slot in the handler table, whose native function then runs. The interrupt flag and the
 * handler depth, shared by delivery and the handler call, keep hardware interrupts from nesting.
 */
#include "platform/bus/machine.h"

#include "platform/bus/restart.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <stdexcept>

namespace pc {

namespace {
constexpr std::uint32_t reset_entry = 0xFFFF0;
constexpr std::uint32_t reset_flag_address = 0x472; // 0040:0072

// The PC's interrupt controller as the BIOS sets it up: IRQ 0-7 at vectors 08h-0Fh, its
// command port and the non-specific EOI (OCW2).
constexpr std::uint8_t bios_irq_vector_base = 0x08;
constexpr int bios_irq_lines = 8;
constexpr std::uint16_t pic_command_port = 0x20;
constexpr std::uint8_t non_specific_eoi = 0x20;
} // namespace

// The order matters: reset() writes the vectors through the bus, so the memory must be claimed
// first, and slot 0 must be taken before any other handler is added.
Machine::Machine() {
    static std::atomic<std::uint64_t> machines{0};
    id_ = ++machines;
    conventional_storage_ = std::make_unique<Ram>(0, conventional_memory);
    conventional_ = conventional_storage_.get();
    bus_.claim_memory(0, conventional_memory, *conventional_);
    handlers_.push_back(nullptr); // slot 0: the BIOS's bare IRET
    reset();
}

void Machine::reset() {
    clock_.cancel_all();
    // This clears the vector table too, so it must come before the vectors are written. Devices
    // are reset last and find both ready.
    conventional_->fill(0);
    const FarPtr iret{handler_base, handler_segment};
    for (int n = 0; n < 256; ++n)
        set_vector(static_cast<std::uint8_t>(n), iret);
    if (pic_) install_bios_irq_handlers();
    interrupt_flag_ = true;
    handler_depth_ = 0;
    for (auto& device : devices_)
        device->reset();
}

void Machine::trace_access(std::string_view kind, std::uint32_t where, unsigned value, bool write,
                           std::string_view device) {
    char text[64];
    // `kind` reaches %s through data(), so it must be null-terminated.
    std::snprintf(text, sizeof text, "%s %s %05X %s 0x%04X", kind.data(), write ? "W" : "R", where,
                  write ? "<-" : "->", value);
    trace_.line(clock_.now(), device, text);
}

void Machine::trace_memory(const char* kind, std::uint32_t address, unsigned value, bool write) {
    if (auto* d = bus_.memory_device(address); d && trace_.wants(d->trace_name()))
        trace_access(kind, address, value, write, d->trace_name());
}

void Machine::trace_port(const char* kind, std::uint16_t port, unsigned value, bool write) {
    if (auto* d = bus_.port_device(port); d && trace_.wants(d->trace_name()))
        trace_access(kind, port, value, write, d->trace_name());
}

void Machine::read_clock(timing::Nanoseconds cost) {
    // An unmoved clock means nothing that costs time was done since the last read ended. The count
    // reaches 2 on the third such read.
    idle_clock_reads_ = clock_.now() == clock_read_at_ ? idle_clock_reads_ + 1 : 0;
    const timing::Nanoseconds before = clock_.now();
    spend(cost);
    // If a handler ran during the spend and took time, more than `cost` has passed and the program
    // may have something new to see, so nothing is skipped.
    if (idle_clock_reads_ >= 2 && clock_.now() == before + cost) {
        // The first moment the tick count is one more than now (bios_ticks' arithmetic).
        const std::uint64_t next_tick = std::uint64_t{bios_ticks()} + 1;
        // Rounded up to a whole microsecond: tick 1 falls at about 54,925.4, and bios_ticks()
        // gives 0 at 54,925 but 1 at 54,926.
        const std::uint64_t us = (next_tick * 65'536 * 1'000'000 + 1'193'181) / 1'193'182;
        timing::Nanoseconds target = us * 1'000;
        if (const auto due = clock_.next_due(); due && *due < target) target = *due;
        if (target > clock_.now()) spend(target - clock_.now());
    }
    // Taken after any skip, so that the next read still counts as following directly.
    clock_read_at_ = clock_.now();
}

void Machine::set_irq(int line, bool high) {
    if (pic_) pic_->set_line(line, high);
}

void Machine::set_interrupts_enabled(bool on) {
    interrupt_flag_ = on;
    if (on) deliver_interrupts();
}

void Machine::take_interrupts() {
    // One at a time: the handler runs with interrupts off, as the CPU enters it, and a
    // handler that enables them again does not nest here.
    while (interrupt_flag_ && handler_depth_ == 0 && pic_ && pic_->pending()) {
        const auto number = pic_->acknowledge();
        // Without this return, a request that stays pending but yields no vector would keep the
        // loop going forever.
        if (!number) return;
        if (trace_.wants("cpu")) {
            char text[32];
            std::snprintf(text, sizeof text, "interrupt %02Xh taken", *number);
            trace_.line(clock_.now(), "cpu", text);
        }
        call_vector(*number);
    }
}

// Goes straight to the bus, so a lookup costs no virtual time, is not traced and takes no
// interrupt.
FarPtr Machine::vector(std::uint8_t number) {
    const std::uint32_t at = std::uint32_t{number} * 4;
    return FarPtr::unpack(static_cast<std::uint32_t>(bus_.read16(at)) |
                          static_cast<std::uint32_t>(bus_.read16(at + 2)) << 16);
}

void Machine::set_vector(std::uint8_t number, FarPtr address) {
    const std::uint32_t at = std::uint32_t{number} * 4;
    bus_.write16(at, address.offset);
    bus_.write16(at + 2, address.segment);
}

void Machine::set_interrupt_controller(InterruptController* controller) {
    pic_ = controller;
    if (pic_) install_bios_irq_handlers();
}

void Machine::install_bios_irq_handlers() {
    // The slot is taken once and reused at later resets, so the address stays the same. All eight
    // lines share it; as slot 1 it is F000:1004.
    if (bios_irq_slot_ == 0) {
        bios_irq_slot_ = handlers_.size();
        handlers_.push_back(nullptr); // the slot stands for the BIOS's handler (call_vector)
    }
    const FarPtr handler{static_cast<std::uint16_t>(handler_base + 4 * bios_irq_slot_),
                         handler_segment};
    for (int line = 0; line < bios_irq_lines; ++line)
        set_vector(static_cast<std::uint8_t>(bios_irq_vector_base + line), handler);
}

FarPtr Machine::handler_address(InterruptHandler handler) {
    if (!handler) return {handler_base, handler_segment}; // no handler: the bare IRET
    // A function already listed keeps its slot, so asking again gives the same address.
    auto it = std::find(handlers_.begin() + 1, handlers_.end(), handler);
    if (it == handlers_.end()) it = handlers_.insert(handlers_.end(), handler);
    const auto slot = static_cast<std::uint16_t>(it - handlers_.begin());
    return {static_cast<std::uint16_t>(handler_base + 4 * slot), handler_segment};
}

void Machine::call_vector(std::uint8_t number) {
    const FarPtr address = vector(number);
    InterruptHandler handler = nullptr;
    bool bios_irq = false;
    // Turns the address back into a slot: F000:1008 gives 8 / 4 = 2, while F000:1006 is not on a
    // slot boundary and acts as an IRET.
    if (address.segment == handler_segment && address.offset >= handler_base &&
        (address.offset - handler_base) % 4 == 0) {
        const std::size_t slot = (address.offset - handler_base) / 4u;
        if (slot < handlers_.size()) handler = handlers_[slot];
        bios_irq = slot != 0 && slot == bios_irq_slot_;
    }
    if (!handler && !bios_irq) return; // IRET
    const bool saved_flag = interrupt_flag_;
    interrupt_flag_ = false;
    ++handler_depth_;
    // The destructor does the IRET, so flag and depth are restored even when the handler leaves by
    // an exception.
    struct Iret {
        Machine& m;
        bool flag;
        ~Iret() {
            --m.handler_depth_;
            m.interrupt_flag_ = flag;
        }
    } iret{*this, saved_flag};
    // An ordinary timed port write; the raised depth keeps its own delivery check from nesting.
    if (bios_irq)
        out8(pic_command_port, non_specific_eoi);
    else
        handler();
}

void Machine::set_service(std::uint8_t number, Service service) {
    services_[number] = std::move(service);
}

bool Machine::call_service(std::uint8_t number, REGS& regs, SREGS& sregs) {
    // Charged even when no service is set, and an interrupt may be taken here before the service
    // runs.
    spend(timing::dos_call);
    const auto it = services_.find(number);
    if (it == services_.end()) return false;
    it->second(regs, sregs);
    return true;
}

void Machine::jump_far(FarPtr address) {
    // Comparing linear addresses makes F000:FFF0 match as well as FFFF:0000. The flag word is read
    // now because reset() clears it.
    if (address.linear() == reset_entry)
        throw MachineRestart{bus_.read16(reset_flag_address) == 0x1234};
    throw std::logic_error("far jump to an address that holds no code");
}

std::uint32_t Machine::bios_ticks() const {
    // The timer runs at 1 193 182 Hz and ticks every 65 536 counts.
    const std::uint64_t us = clock_.now() / 1'000;
    // Multiplies before dividing to keep the fraction: one second gives 18 ticks, cut down from
    // 18.2.
    return static_cast<std::uint32_t>(us * 1'193'182 / 65'536 / 1'000'000);
}

namespace detail {
void no_machine_bound() {
    throw std::logic_error("no virtual PC is bound to this thread");
}
} // namespace detail

} // namespace pc
