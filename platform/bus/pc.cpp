/*
 * Turns the program's real-mode calls into operations on the machine bound to the current thread,
 * which is looked up afresh at each call. Single port and memory accesses go through the machine's
 * timed accessors, so each costs virtual time and may let an interrupt in. Block copies and vector
 * accesses use the bus directly instead.
 */
#include "platform/bus/pc.h"

#include "platform/bus/machine.h"

namespace pc {

namespace {
Machine& m() {
    return current_machine();
}
std::uint32_t at(std::uint16_t segment, std::uint16_t offset) {
    return make_far(segment, offset).linear();
}
} // namespace

std::uint8_t inportb(std::uint16_t port) {
    return m().in8(port);
}
std::uint16_t inport(std::uint16_t port) {
    return m().in16(port);
}
void outportb(std::uint16_t port, std::uint8_t value) {
    m().out8(port, value);
}
void outport(std::uint16_t port, std::uint16_t value) {
    m().out16(port, value);
}

std::uint8_t peekb(std::uint16_t segment, std::uint16_t offset) {
    return m().read8(at(segment, offset));
}
std::uint16_t peek(std::uint16_t segment, std::uint16_t offset) {
    return m().read16(at(segment, offset));
}
void pokeb(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    m().write8(at(segment, offset), value);
}
void poke(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
    m().write16(at(segment, offset), value);
}

std::uint8_t load8(FarPtr p) {
    return m().read8(p.linear());
}
std::uint16_t load16(FarPtr p) {
    return m().read16(p.linear());
}
// Two separate 16-bit reads, low word first; an interrupt taken after the first can change the
// second. `p + 2` wraps within the segment, so a load at offset FFFE takes its high word from
// offset 0.
std::uint32_t load32(FarPtr p) {
    const std::uint32_t low = load16(p);
    return low | std::uint32_t{load16(p + 2)} << 16;
}
void store8(FarPtr p, std::uint8_t value) {
    m().write8(p.linear(), value);
}
void store16(FarPtr p, std::uint16_t value) {
    m().write16(p.linear(), value);
}
void store32(FarPtr p, std::uint32_t value) {
    store16(p, static_cast<std::uint16_t>(value));
    store16(p + 2, static_cast<std::uint16_t>(value >> 16));
}

void copy_to_far(FarPtr destination, const void* source, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(source);
    // Bytes go to the bus untraced and without time passing, so no interrupt splits the block. The
    // address runs on past the segment's end and wraps only at 1 MB.
    for (std::size_t i = 0; i < size; ++i)
        m().bus().write8((destination.linear() + i) & 0xFFFFF, bytes[i]);
    // Charged as 16-bit accesses, rounded up: 5 bytes cost 3.
    m().spend(timing::memory_access * ((size + 1) / 2));
}

void copy_from_far(void* destination, FarPtr source, std::size_t size) {
    auto* bytes = static_cast<std::uint8_t*>(destination);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = m().bus().read8((source.linear() + i) & 0xFFFFF);
    m().spend(timing::memory_access * ((size + 1) / 2));
}

void disable() {
    m().set_interrupts_enabled(false);
}
void enable() {
    m().set_interrupts_enabled(true);
}

// Needs a bound machine, since the handler gets its slot there; a null handler becomes the bare
// IRET.
Vector::Vector(InterruptHandler handler) : address(current_machine().handler_address(handler)) {}

Vector getvect(int number) {
    return Vector{m().vector(static_cast<std::uint8_t>(number))};
}
void setvect(int number, Vector handler) {
    m().set_vector(static_cast<std::uint8_t>(number), handler.address);
}

int int86x(int number, const REGS* in, REGS* out, SREGS* segs) {
    // Works on a copy, so `in` and `out` may be the same object, and with no service `out` simply
    // receives the input.
    REGS regs = *in;
    SREGS scratch{};
    // With null `segs` the service still gets a zeroed set, and what it writes there is dropped.
    SREGS& s = segs ? *segs : scratch;
    m().call_service(static_cast<std::uint8_t>(number), regs, s);
    *out = regs;
    return out->x.ax;
}

int int86(int number, const REGS* in, REGS* out) {
    return int86x(number, in, out, nullptr);
}

void segread(SREGS* segs) {
    const std::uint16_t segment = m().program_segment();
    *segs = SREGS{segment, segment, segment, segment};
}

void jump_far(std::uint16_t segment, std::uint16_t offset) {
    m().jump_far(make_far(segment, offset));
}

} // namespace pc
