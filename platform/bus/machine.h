// The virtual PC: memory map and ports, the virtual clock, the CPU's interrupt flag, interrupt
// delivery through the vector table, BIOS services, and the devices that own all of these.
// The product reaches "the current machine" through the calls of pc.h; tests and the launcher
// make a Machine and bind it for the duration of a run with MachineBinding.
#pragma once
#include "platform/bus/binding.h"
#include "platform/bus/bus.h"
#include "platform/bus/clock.h"
#include "platform/bus/far_ptr.h"
#include "platform/bus/interrupts.h"
#include "platform/bus/ram.h"
#include "platform/bus/regs.h"
#include "platform/bus/trace.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace pc {

class Machine;

// A device of the machine. It claims its ranges on the machine's bus when built and releases
// nothing: devices live as long as the machine.
class Device {
  public:
    virtual ~Device() = default;
    // Power-on or reset-button state; called at every boot.
    virtual void reset() {}
};

// A BIOS or DOS service reached by a software interrupt with register images.
using Service = std::function<void(REGS& regs, SREGS& sregs)>;

class Machine {
  public:
    static constexpr std::uint32_t conventional_memory = 0xA0000; // 640 KB
    // Native handlers get far addresses in the BIOS segment, 4 bytes apart from this offset.
    static constexpr std::uint16_t handler_segment = 0xF000;
    static constexpr std::uint16_t handler_base = 0x1000;

    Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Unique among all machines of the process, so a cache keyed by it never outlives one.
    std::uint64_t id() const { return id_; }

    Bus& bus() { return bus_; }
    VirtualClock& clock() { return clock_; }
    Trace& trace() { return trace_; }
    Ram& conventional() { return *conventional_; }

    // Accesses the program makes: each costs virtual time, then a pending interrupt is taken.
    // Inline: the card detections and the survey make hundreds of thousands of them.
    std::uint8_t read8(std::uint32_t address) {
        clock_.advance(timing::memory_access);
        const std::uint8_t v = bus_.read8(address);
        if (trace_.enabled()) trace_memory("mem8", address, v, false);
        deliver_interrupts();
        return v;
    }
    std::uint16_t read16(std::uint32_t address) {
        clock_.advance(timing::memory_access);
        const std::uint16_t v = bus_.read16(address);
        if (trace_.enabled()) trace_memory("mem16", address, v, false);
        deliver_interrupts();
        return v;
    }
    void write8(std::uint32_t address, std::uint8_t value) {
        clock_.advance(timing::memory_access);
        if (trace_.enabled()) trace_memory("mem8", address, value, true);
        bus_.write8(address, value);
        deliver_interrupts();
    }
    void write16(std::uint32_t address, std::uint16_t value) {
        clock_.advance(timing::memory_access);
        if (trace_.enabled()) trace_memory("mem16", address, value, true);
        bus_.write16(address, value);
        deliver_interrupts();
    }
    std::uint8_t in8(std::uint16_t port) {
        clock_.advance(timing::io_access);
        const std::uint8_t v = bus_.in8(port);
        if (trace_.enabled()) trace_port("in8", port, v, false);
        deliver_interrupts();
        return v;
    }
    std::uint16_t in16(std::uint16_t port) {
        clock_.advance(timing::io_access);
        const std::uint16_t v = bus_.in16(port);
        if (trace_.enabled()) trace_port("in16", port, v, false);
        deliver_interrupts();
        return v;
    }
    void out8(std::uint16_t port, std::uint8_t value) {
        clock_.advance(timing::io_access);
        if (trace_.enabled()) trace_port("out8", port, value, true);
        bus_.out8(port, value);
        deliver_interrupts();
    }
    void out16(std::uint16_t port, std::uint16_t value) {
        clock_.advance(timing::io_access);
        if (trace_.enabled()) trace_port("out16", port, value, true);
        bus_.out16(port, value);
        deliver_interrupts();
    }

    // Time spent outside bus accesses (a DOS call, waiting for a key); also delivers.
    void spend(timing::Nanoseconds ns) {
        clock_.advance(ns);
        deliver_interrupts();
    }
    // True when `ns` can pass with nothing else happening: no event or onlooker falls due in
    // it and no interrupt can be taken. Accesses that fit may then charge their time at once,
    // as spend() of each in turn would have.
    bool quiet_for(timing::Nanoseconds ns) const {
        return clock_.quiet_for(ns) &&
               !(interrupt_flag_ && handler_depth_ == 0 && pic_ && pic_->may_be_pending());
    }
    // A read of the clock (the BIOS tick count, through DOS or the BIOS) that costs `cost`.
    // A program that keeps reading it having done nothing else in between (no bus access, no
    // other service) is waiting for time to pass: from the third such read on, the clock
    // moves at once to the next moment that can change what the program sees, the next tick
    // or the next device event, as a CPU spinning in the loop would get there. Two reads in a
    // row (a loop that ends at once) cost only their own time. This keeps a program's waits
    // free of wall time.
    void read_clock(timing::Nanoseconds cost);

    // Interrupts. Lines go to the interrupt controller when there is one, else nowhere. While
    // there is one, the BIOS handles the hardware interrupt vectors 08h-0Fh: each of its
    // handlers ends with a non-specific EOI to port 20h, so an interrupt that no program hooked
    // does not leave its level in service. They are installed when the controller is fitted
    // and at every reset.
    void set_interrupt_controller(InterruptController* controller);
    void set_irq(int line, bool high);
    bool interrupts_enabled() const { return interrupt_flag_; }
    void set_interrupts_enabled(bool on);
    // Takes a pending interrupt now if the CPU would: interrupts enabled, not already inside a
    // handler, and the controller has an unmasked request.
    void deliver_interrupts() {
        if (interrupt_flag_ && handler_depth_ == 0 && pic_ && pic_->may_be_pending() &&
            pic_->pending())
            take_interrupts();
    }

    // The vector table at 0000:0000.
    FarPtr vector(std::uint8_t number);
    void set_vector(std::uint8_t number, FarPtr address);
    // The far address under which a native handler is installed (one per function).
    FarPtr handler_address(InterruptHandler handler);
    // Runs the code at a vector's address as the CPU does on an interrupt (flags pushed,
    // interrupts off, back on at IRET). An address that holds no native handler is an IRET.
    void call_vector(std::uint8_t number);

    // Software interrupt services (INT 15h, ...). int86x runs these.
    void set_service(std::uint8_t number, Service service);
    bool call_service(std::uint8_t number, REGS& regs, SREGS& sregs);

    // A far jump or call made by the program; FFFF:0000 is the reset entry (throws
    // MachineRestart), other addresses run the native handler installed there.
    [[noreturn]] void jump_far(FarPtr address);

    // Devices.
    template <class T, class... Args> T& add(Args&&... args) {
        auto device = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *device;
        devices_.push_back(std::move(device));
        return ref;
    }
    template <class T> T* find() const {
        for (const auto& device : devices_)
            if (auto* typed = dynamic_cast<T*>(device.get())) return typed;
        return nullptr;
    }
    template <class T> std::vector<T*> find_all() const {
        std::vector<T*> found;
        for (const auto& device : devices_)
            if (auto* typed = dynamic_cast<T*>(device.get())) found.push_back(typed);
        return found;
    }

    // Power-on state: every device reset, pending events dropped, conventional memory
    // cleared, the vector table pointing at the BIOS's IRET (and at its IRQ handlers, with an
    // interrupt controller), interrupts enabled. The clock goes on counting: a run's virtual
    // time spans its boots.
    void reset();

    // The running program's segment (its PSP and data, small model): what segread gives.
    std::uint16_t program_segment() const { return program_segment_; }
    void set_program_segment(std::uint16_t segment) { program_segment_ = segment; }

    // The tick count in the BIOS data area (0040:006C), 18.2 per second, from virtual time.
    std::uint32_t bios_ticks() const;

  private:
    void take_interrupts();
    void install_bios_irq_handlers();
    void trace_memory(const char* kind, std::uint32_t address, unsigned value, bool write);
    void trace_port(const char* kind, std::uint16_t port, unsigned value, bool write);
    void trace_access(std::string_view kind, std::uint32_t where, unsigned value, bool write,
                      std::string_view device);

    std::uint64_t id_;
    Bus bus_;
    VirtualClock clock_;
    Trace trace_;
    Ram* conventional_ = nullptr;
    std::unique_ptr<Ram> conventional_storage_;
    InterruptController* pic_ = nullptr;
    bool interrupt_flag_ = true;
    int handler_depth_ = 0;
    timing::Nanoseconds clock_read_at_ = ~timing::Nanoseconds{0}; // when the last read ended
    int idle_clock_reads_ = 0; // reads in a row with nothing in between
    std::uint16_t program_segment_ = 0;
    std::vector<InterruptHandler> handlers_; // index k sits at handler_base + 4k
    std::size_t bios_irq_slot_ = 0;          // the BIOS's IRQ handler, 0 until installed
    std::map<std::uint8_t, Service> services_;
    std::vector<std::unique_ptr<Device>> devices_;
};

namespace detail {
[[noreturn]] void no_machine_bound();
} // namespace detail

// The machine the product's calls reach. Throws std::logic_error when none is bound.
inline Machine& current_machine() {
    if (!Current<Machine>::bound) detail::no_machine_bound();
    return *Current<Machine>::bound;
}
inline bool has_current_machine() {
    return Current<Machine>::bound != nullptr;
}
using MachineBinding = Binding<Machine>;

} // namespace pc
