// CTRL: the driver call. The parameter block and the register images it points at go to the
// driver by far pointer, so they are laid out in a frame on the program's stack, as the
// caller's local variables; the images the driver may have changed are copied back.
#include "platform/bus/pc.h"
#include "platform/dos/dos.h"
#include "setup/ljexlib/ljexlib.h"
#include "setup/ljexlib/vg_globals.h"

#include <cstdint>

namespace {

// Frame layout: the parameter block, then the three images it points at.
constexpr std::uint16_t param_block_size = 12;
constexpr std::uint16_t in_at = param_block_size;
constexpr std::uint16_t out_at = in_at + sizeof(pc::REGS);
constexpr std::uint16_t segs_at = out_at + sizeof(pc::REGS);
constexpr std::uint16_t frame_size = segs_at + sizeof(pc::SREGS);

constexpr std::uint16_t dos_ioctl_write = 0x4403;

} // namespace

int _GEN_intVVDX(pc::REGS* in, pc::REGS* out, pc::SREGS* segs) {
    const dos::StackFrame frame(frame_size);
    const pc::FarPtr base = frame.at();

    pc::copy_to_far(base + in_at, in, sizeof *in);
    pc::copy_to_far(base + out_at, out, sizeof *out);
    pc::copy_to_far(base + segs_at, segs, sizeof *segs);
    pc::store32(base, (base + in_at).packed());
    pc::store32(base + 4, (base + out_at).packed());
    pc::store32(base + 8, (base + segs_at).packed());

    pc::REGS dos_in{};
    pc::REGS dos_out{};
    pc::SREGS dos_segs{};
    _GEN_SegRead(&dos_segs);
    dos_segs.ds = base.segment; // the stack's segment: the data segment in a program
    dos_in.x.ax = dos_ioctl_write;
    dos_in.x.bx = static_cast<std::uint16_t>(_VG_DriverHandle);
    dos_in.x.cx = param_block_size;
    dos_in.x.dx = base.offset;
    const int result = pc::int86x(0x21, &dos_in, &dos_out, &dos_segs);

    pc::copy_from_far(out, base + out_at, sizeof *out);
    pc::copy_from_far(segs, base + segs_at, sizeof *segs);
    return result;
}

void _GEN_SegRead(pc::SREGS* segs) {
    pc::segread(segs);
}
