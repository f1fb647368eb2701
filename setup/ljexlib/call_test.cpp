// The driver call and the far pointer helpers.
#include "platform/dos/stub.h"
#include "setup/ljexlib/ljexlib.h"
#include "setup/ljexlib/ljexlib_fixture.h"
#include "setup/ljexlib/vg_globals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace {

using ljexlib_test::LibFixture;
using ljexlib_test::Request;

// The segment is the linear address divided by 16 and the offset is the remainder, so 0x12345
// becomes 1234:0005; FarPtr lists the offset first. Addresses from 0xFFFFF up give the null
// pointer, and 0 gives the same value.
TEST(MakeFarPtr, NormalisesAddressesBelowTheLastParagraph) {
    struct Case {
        std::uint32_t linear;
        pc::FarPtr expected;
    } const cases[] = {
        /* 0 */ {0xFFFFF, {}},
        /* 1 */ {0xFFFFE, {0x000E, 0xFFFF}},
        /* 2 */ {0, {}},
        /* 3 */ {0x84000, {0x0000, 0x8400}},
        /* 4 */ {0x12345, {0x0005, 0x1234}},
        /* 5 */ {0x100000, {}},
        /* 6 */ {0xFFFFFFFF, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.linear);
        EXPECT_EQ(_GEN_MakeFarPtr(c.linear, 16), c.expected);
    }
}

TEST(FreeFarPtr, GivesTheNullPointerWhateverTheKind) {
    for (const std::uint8_t kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        EXPECT_TRUE(_GEN_FreeFarPtr({0x10, 0xC800}, kind).is_null());
    }
}

// Six source bytes are set but five are copied. A copy one byte too long would replace the 0xCC
// guard with 0xA5, the sixth source byte.
TEST(BufCopy286, MovesBytesBetweenFarAddresses) {
    pc::Machine machine;
    pc::MachineBinding binding(machine);
    const pc::FarPtr from{0x0010, 0x3000}, to{0x0003, 0x4000};
    for (std::uint16_t i = 0; i < 6; ++i)
        pc::store8(from + i, static_cast<std::uint8_t>(0xA0 + i));
    pc::store8(to + 5, 0xCC);
    _VG_BufCopy286(to, from, 5);
    for (std::uint16_t i = 0; i < 5; ++i)
        EXPECT_EQ(pc::load8(to + i), 0xA0 + i) << i;
    EXPECT_EQ(pc::load8(to + 5), 0xCC) << "no byte more";
}

class DriverCall : public LibFixture {};

TEST_F(DriverCall, SendsOneIoctlWriteWithPointersToTheImagesInOrder) {
    load();
    _VG_DriverHandle = static_cast<std::int16_t>(dos::open("VIZZDRVX", dos::O_RDWR));
    ASSERT_GE(_VG_DriverHandle, 0);

    pc::REGS in{};
    in.x.ax = 0x2004;
    in.x.si = 0x1357;
    pc::REGS out;
    // The fill makes sure that the values checked in out below were really written by the call.
    std::memset(&out, 0xCC, sizeof out);
    pc::SREGS segs{0x0000, 0x1111, 0x2222, 0x3333};
    const std::uint32_t heap_before = system.heap_largest_free();
    const int result = _GEN_intVVDX(&in, &out, &segs);

    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests.front();
    // The block is three far pointers of four bytes each, to the input registers, the output
    // registers and the segment registers.
    EXPECT_EQ(r.size, 12);
    EXPECT_EQ(r.in.x.ax, 0x2004);
    EXPECT_EQ(r.in.x.si, 0x1357);
    EXPECT_EQ(r.segs.cs, 0x1111);
    EXPECT_EQ(r.segs.ds, 0x3333);
    EXPECT_LT(r.in_at.linear(), r.out_at.linear());
    EXPECT_LT(r.out_at.linear(), r.segs_at.linear());
    // The input and output images lie between these two addresses, so the gap must hold at least
    // two REGS.
    EXPECT_GE(r.segs_at.linear() - r.in_at.linear(), 2 * sizeof(pc::REGS))
        << "the images do not overlap";
    EXPECT_LT(r.in_at.linear(), pc::Machine::conventional_memory);

    EXPECT_EQ(result, 12) << "what DOS returns in AX: the bytes the driver took";
    EXPECT_EQ(out.x.cx, 0x0120) << "the driver's answer comes back into the caller's image";
    EXPECT_EQ(out.x.si, 0x1357);
    EXPECT_EQ(segs.ds, 0x3333);
    EXPECT_EQ(system.heap_largest_free(), heap_before) << "the far heap is not used";
}

TEST_F(DriverCall, LeavesTheOutputAloneWhenTheHandleIsNoDevice) {
    load();
    // With no valid handle, no request reaches the driver, and the caller's output image must keep
    // its old contents.
    _VG_DriverHandle = -1;
    pc::REGS in{};
    in.x.ax = 0x2004;
    pc::REGS out{};
    out.x.cx = 0xBEEF;
    pc::SREGS segs{};
    _GEN_intVVDX(&in, &out, &segs);
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(out.x.cx, 0xBEEF);
}

// The block is the caller's local data: on the program's stack, at the top of its data
// segment, whatever the far heap has left.
TEST_F(DriverCall, NeedsNoFarHeap) {
    load();
    _VG_DriverHandle = static_cast<std::int16_t>(dos::open("VIZZDRVX", dos::O_RDWR));
    std::vector<pc::FarPtr> taken;
    // Taking 16 bytes at a time until the null pointer comes back uses up even the smallest gaps;
    // the largest free block must then be 0.
    for (pc::FarPtr p = dos::farmalloc(16); !p.is_null(); p = dos::farmalloc(16))
        taken.push_back(p);
    ASSERT_EQ(system.heap_largest_free(), 0u);
    // A second call shows whether the first gave its stack frame back: a leaked frame would move
    // the next block to another address.
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        pc::REGS in{};
        in.x.ax = 0x2004;
        pc::REGS out{};
        pc::SREGS segs{};
        EXPECT_EQ(_GEN_intVVDX(&in, &out, &segs), 12);
        EXPECT_EQ(out.x.cx, 0x0120);
    }
    ASSERT_EQ(requests.size(), 2u);
    const Request& r = requests.front();
    for (const pc::FarPtr p : {r.block, r.in_at, r.out_at, r.segs_at}) {
        EXPECT_EQ(p.segment, r.block.segment) << "one frame in one segment";
        // The limit leaves the frame the last 256 bytes of the 64 KB segment.
        EXPECT_GE(p.offset, 0xFF00) << "at the top of the data segment";
    }
    EXPECT_EQ(requests.back().block, r.block) << "the frame is given back after each call";
    for (const pc::FarPtr p : taken)
        dos::farfree(p);
}

// Inside a program the stack is in the program's own data segment, the one segread gives.
pc::SREGS program_segments{};

// Runs as a DOS program inside the simulated system and reports through its exit status. The
// output image starts at zero, so CX holds 0x0120 only if the driver answered; a failed open
// therefore ends in status 1. The segments are kept in a global for the test to read after the
// run.
int call_the_driver(int, char**) {
    _VG_DriverHandle = static_cast<std::int16_t>(dos::open("VIZZDRVX", dos::O_RDWR));
    pc::segread(&program_segments);
    pc::REGS in{}, out{};
    in.x.ax = 0x2004;
    pc::SREGS segs{};
    _GEN_intVVDX(&in, &out, &segs);
    dos::close(_VG_DriverHandle);
    return out.x.cx == 0x0120 ? 0 : 1;
}

TEST_F(DriverCall, FromAProgramTheBlockLiesInItsDataSegment) {
    load();
    dos::register_program("t-driver-call", call_the_driver);
    {
        // The inner scope closes the file, so the stub is completely written before run loads it.
        // The stub names the program registered above, which is how running CALL.EXE reaches
        // call_the_driver.
        std::ofstream stub(folder / "C" / "CALL.EXE", std::ios::binary);
        stub << dos::program_stub("t-driver-call");
    }
    const dos::RunOutcome run = system.run("C:\\CALL.EXE", {});
    EXPECT_EQ(run.end, dos::RunOutcome::End::Exit) << run.error;
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(requests.size(), 1u);
    // A value other than zero shows that the program got as far as segread; without this check,
    // two zero segments could compare equal below.
    EXPECT_NE(program_segments.ds, 0);
    EXPECT_EQ(requests[0].block.segment, program_segments.ds);
    // The block is compared with DS and the input image with SS; both hold because stack and data
    // share one segment.
    EXPECT_EQ(requests[0].in_at.segment, program_segments.ss);
}

} // namespace
