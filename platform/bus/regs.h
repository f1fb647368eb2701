// Register images as a real-mode program passes them to a BIOS service or a driver: input and
// output registers and the segment registers, all little-endian 16-bit words.
#pragma once
#include <bit>
#include <cstdint>

namespace pc {

static_assert(std::endian::native == std::endian::little,
              "register images overlay bytes on words as an x86 does");

struct WORDREGS {
    std::uint16_t ax, bx, cx, dx, si, di, cflag;
};

struct BYTEREGS {
    std::uint8_t al, ah, bl, bh, cl, ch, dl, dh;
};

union REGS {
    WORDREGS x;
    BYTEREGS h;
};

struct SREGS {
    std::uint16_t es, cs, ss, ds;
};

static_assert(sizeof(REGS) == 14 && sizeof(SREGS) == 8);

} // namespace pc
