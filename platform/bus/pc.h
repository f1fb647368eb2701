// The calls through which a real-mode program reaches the PC's hardware: ports, far memory,
// the CPU's interrupt flag, the vector table, BIOS services and far jumps. Each goes to the
// current machine (machine.h), exactly where the original program touched real hardware.
#pragma once
#include "platform/bus/far_ptr.h"
#include "platform/bus/interrupts.h"
#include "platform/bus/regs.h"

#include <cstddef>
#include <cstdint>

namespace pc {

std::uint8_t inportb(std::uint16_t port);
std::uint16_t inport(std::uint16_t port);
void outportb(std::uint16_t port, std::uint8_t value);
void outport(std::uint16_t port, std::uint16_t value);

std::uint8_t peekb(std::uint16_t segment, std::uint16_t offset);
std::uint16_t peek(std::uint16_t segment, std::uint16_t offset);
void pokeb(std::uint16_t segment, std::uint16_t offset, std::uint8_t value);
void poke(std::uint16_t segment, std::uint16_t offset, std::uint16_t value);

std::uint8_t load8(FarPtr p);
std::uint16_t load16(FarPtr p);
std::uint32_t load32(FarPtr p);
void store8(FarPtr p, std::uint8_t value);
void store16(FarPtr p, std::uint16_t value);
void store32(FarPtr p, std::uint32_t value);
// Block moves between the program's native data and the PC's memory.
void copy_to_far(FarPtr destination, const void* source, std::size_t size);
void copy_from_far(void* destination, FarPtr source, std::size_t size);

// CLI and STI.
void disable();
void enable();

// An interrupt vector as a program keeps it: the far address of a handler. A native handler
// converts to the address under which it is installed.
struct Vector {
    FarPtr address;
    Vector() = default;
    Vector(FarPtr a) : address(a) {}
    Vector(InterruptHandler handler);
    bool operator==(const Vector&) const = default;
};
Vector getvect(int number);
void setvect(int number, Vector handler);

// INT n with register images; gives out.x.ax. An interrupt with no service changes nothing.
int int86x(int number, const REGS* in, REGS* out, SREGS* segs);
int int86(int number, const REGS* in, REGS* out);
// The program's own segment registers (all the same in the small model DOS gives us).
void segread(SREGS* segs);

// JMP FAR: FFFF:0000 restarts the PC and does not return.
[[noreturn]] void jump_far(std::uint16_t segment, std::uint16_t offset);

} // namespace pc
