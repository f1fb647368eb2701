// The resident graphics driver at its interface: IOCTL writes of a parameter block pointing at
// register images in the caller's memory, the answers of each function, the element windows,
// the shared blocks, and the EEPROM functions over the switcher card's port register.
#include "platform/vizzdrv/driver.h"

#include "platform/bus/machine.h"
#include "platform/bus/pc.h"
#include "platform/devices/graphics_card.h"
#include "platform/devices/switcher_card.h"
#include "platform/devices/vga.h"
#include "platform/vizzdrv/board.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

using pc::FarPtr;
using pc::REGS;
using pc::SREGS;
using vizzdrv::Board;
using vizzdrv::BoardDescription;
using vizzdrv::Driver;

// The caller's images and parameter block, somewhere in its data segment.
constexpr std::uint16_t caller_segment = 0x2000;
// FarPtr takes the offset first, so this is 2000:0100, linear 0x20100. The 12-byte block ends at
// offset 0x010B, below the first image at 0x0120.
constexpr FarPtr param_at{0x0100, caller_segment};
constexpr FarPtr in_at{0x0120, caller_segment};
constexpr FarPtr out_at{0x0140, caller_segment};
constexpr FarPtr segs_at{0x0160, caller_segment};

// Fixture with a machine holding just a board and the driver under test, with no VGA or switcher
// card. Tests that need the cards derive from it.
class DriverTest : public ::testing::Test {
  protected:
    // The board joins the machine before the driver is built on it. The driver's last argument,
    // 0x0120, comes back in CX from function 0x2004.
    explicit DriverTest(BoardDescription d = BoardDescription::standard(0xC8000))
        : board(machine.add<Board>(machine, std::move(d))), driver(machine, board, 0x0120) {}

    // One request through the parameter block, as a client sends it.
    REGS request(REGS in, SREGS segs = {}) {
        // The image goes through emulated memory because the driver receives far pointers, not
        // host addresses.
        pc::copy_to_far(in_at, &in, sizeof in);
        REGS sentinel;
        // Fills the output image with 0xCC so that stale bytes from an earlier request cannot pass
        // for an answer.
        std::memset(&sentinel, 0xCC, sizeof sentinel);
        pc::copy_to_far(out_at, &sentinel, sizeof sentinel);
        pc::copy_to_far(segs_at, &segs, sizeof segs);
        // The block holds three packed far pointers: input at offset 0, output at 4, segment
        // registers at 8. Swapping two would make the driver read or write the wrong image.
        pc::store32(param_at, in_at.packed());
        pc::store32(param_at + 4, out_at.packed());
        pc::store32(param_at + 8, segs_at.packed());
        // Success is the full byte count. A mismatch is recorded but does not stop the helper, so
        // the output image is still read back.
        EXPECT_EQ(driver.ioctl_write(param_at, 12), 12);
        REGS out;
        pc::copy_from_far(&out, out_at, sizeof out);
        return out;
    }
    // Shorthand for functions that take just AX and BX; the other registers go in as zero.
    REGS call(std::uint16_t ax, std::uint16_t bx = 0) {
        REGS in{};
        in.x.ax = ax;
        in.x.bx = bx;
        return request(in);
    }

    // Declaration order matters: the machine must exist before the binding, the board reference
    // and the driver that use it, and it is destroyed after them.
    pc::Machine machine;
    pc::MachineBinding binding{machine};
    Board& board;
    Driver driver;
};

TEST_F(DriverTest, AnswersInTheOutputImageAndLeavesTheOthersAlone) {
    REGS in{};
    in.x.ax = 0x2004;
    // Function 0x2004 answers in CX, so a DI that comes back as 0x5A5A must have been copied from
    // the input.
    in.x.di = 0x5A5A;
    SREGS segs{0x1111, 0x2222, 0x3333, 0x4444};
    const REGS out = request(in, segs);
    EXPECT_EQ(out.x.cx, 0x0120);
    EXPECT_EQ(out.x.di, 0x5A5A) << "the output image starts as a copy of the input image";
    EXPECT_EQ(out.x.cflag, 0);
    REGS in_after;
    pc::copy_from_far(&in_after, in_at, sizeof in_after);
    EXPECT_EQ(0, std::memcmp(&in_after, &in, sizeof in)) << "the input image is not written";
    SREGS segs_after;
    pc::copy_from_far(&segs_after, segs_at, sizeof segs_after);
    EXPECT_EQ(segs_after.es, 0x1111);
    EXPECT_EQ(segs_after.ds, 0x4444);
    // The sentinel covers exactly sizeof(REGS) bytes, so the next byte still holds the zero it
    // started with unless the driver overruns.
    EXPECT_EQ(pc::load8(out_at + sizeof(REGS)), 0x00) << "nothing past the output image";
}

TEST_F(DriverTest, RefusesAShortParameterBlock) {
    pc::store8(out_at, 0xCC);
    // Three far pointers need 12 bytes. With 11 the driver answers a negative code and leaves the
    // 0xCC marker in place.
    EXPECT_EQ(driver.ioctl_write(param_at, 11), -13);
    EXPECT_EQ(pc::load8(out_at), 0xCC);
}

TEST_F(DriverTest, DescribesTheBoard) {
    const REGS board_answer = call(0x2003);
    EXPECT_EQ(board_answer.x.ax, 0x023C);
    EXPECT_EQ(board_answer.h.bl, 1);

    // CX:SI is the address of the variable block, here at offset 0 of its segment.
    const REGS var = call(0x2009);
    EXPECT_EQ(var.x.bx, 334);
    EXPECT_EQ(var.x.cx, vizzdrv::variable_block_segment);
    EXPECT_EQ(var.x.si, 0);

    const REGS info = call(0x6000);
    EXPECT_EQ(info.x.cx, vizzdrv::card_info_segment);
    EXPECT_EQ(info.x.si, 0);
    // Segments times 16 give linear addresses; both offsets were checked to be 0. The info block,
    // taken as 41 bytes, must end at or below the start of the variable block.
    EXPECT_LE(std::uint32_t{info.x.cx} * 16 + 41, std::uint32_t{var.x.cx} * 16)
        << "the two blocks do not overlap";

    const REGS mode = call(0x00FF);
    EXPECT_EQ(mode.h.al & 1, 0);
    EXPECT_EQ(mode.x.bx, 640);
    EXPECT_EQ(mode.x.cx, 480);
}

TEST_F(DriverTest, ReportsTheElementWindowsWhereTheyAnswer) {
    // Expected linear addresses of the register and memory windows; 0 stands for no window.
    // Elements 0 to 9 step by 0x100, so element 5 is at 0xC8000 + 0x500.
    struct Case {
        unsigned element;
        std::uint32_t reg, mem;
    } const cases[] = {
        /* 0 */ {0, 0xC8000, 0xCA000},
        /* 1 */ {5, 0xC8500, 0xCA500},
        /* 2 */ {9, 0xC8900, 0xCA900},
        /* 3 */ {10, 0, 0}, // optional frame buffer, absent
        /* 4 */ {16, 0xC9000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        const REGS r = call(0x2000, static_cast<std::uint16_t>(c.element));
        // Function 0x2000 splits a linear address into high and low words: 0xC8500 comes back as
        // CX 0x000C, DX 0x8500.
        EXPECT_EQ(std::uint32_t{r.x.cx} << 16 | r.x.dx, c.reg);
        // An absent optional element such as 10 still answers without the carry; its zero address
        // is what tells the caller.
        EXPECT_EQ(r.x.cflag, 0);
        // Function 0x2007 answers with a segment in BX and an offset in SI instead, so the sum is
        // compared rather than the pair.
        const REGS m = call(0x2007, static_cast<std::uint16_t>(c.element));
        EXPECT_EQ(std::uint32_t{m.x.bx} * 16 + m.x.si, c.mem);
    }
    EXPECT_EQ(call(0x2000, 13).x.cflag, 1) << "no element 13";

    // Element 5's configuration bytes answer at its register window; writes stay.
    EXPECT_EQ(pc::peekb(0xC850, 12), 0x61);
    EXPECT_EQ(pc::peekb(0xC850, 14), 0x0B);
    // CA90:007C is linear 0xCA97C, byte 0x7C of element 9's memory window at 0xCA900, which the
    // next line reads from the board's side.
    pc::pokeb(0xCA90, 0x7C, 0x80);
    EXPECT_EQ(board.memory_byte(9, 0x7C), 0x80);
    machine.reset();
    EXPECT_EQ(board.memory_byte(9, 0x7C), 0x00) << "power-on contents at the next boot";
    EXPECT_EQ(pc::peekb(0xC850, 12), 0x61);
}

TEST_F(DriverTest, UnknownFunctionsSetTheCarry) {
    EXPECT_EQ(call(0x1234).x.cflag, 1);
    // 0x2001 lies between functions that exist, so the driver has to check the whole of AX and not
    // just AH.
    EXPECT_EQ(call(0x2001).x.cflag, 1);
}

// Uses no fixture, because memory must be dirtied before the driver is constructed and DriverTest
// builds the driver before the test body runs.
TEST(DriverBlocks, AreLaidOutAtLoadWithTheAttachBitOfAnotherClient) {
    for (const std::uint8_t index : {0, 1}) {
        SCOPED_TRACE(index);
        pc::Machine machine;
        BoardDescription d = BoardDescription::standard(0xC8000);
        d.card_index = index;
        d.attached = true;
        // A size other than the 334 of the standard description shows that the clearing follows
        // the description.
        d.variable_block = 400;
        Board& board = machine.add<Board>(machine, d);
        const std::uint32_t info = std::uint32_t{vizzdrv::card_info_segment} << 4;
        const std::uint32_t var = std::uint32_t{vizzdrv::variable_block_segment} << 4;
        // Fills the future variable block with 0xEE, so the zeros found later must come from the
        // driver's constructor.
        for (std::uint32_t i = 0; i < 400; ++i)
            machine.bus().write8(var + i, 0xEE);
        Driver driver(machine, board, 0x0120);
        EXPECT_EQ(machine.bus().read8(info + 39), index);
        // The attach bytes are 19 apart, starting at 18: card 0 uses offset 18 and card 1 offset
        // 37. The next line checks that the other card's byte stays 0.
        EXPECT_EQ(machine.bus().read8(info + 18 + 19u * index), 0x01);
        EXPECT_EQ(machine.bus().read8(info + 18 + 19u * (1 - index)), 0x00);
        EXPECT_EQ(machine.bus().read8(var), 0x00);
        EXPECT_EQ(machine.bus().read8(var + 399), 0x00) << "the whole block is cleared";
    }
}

TEST(DriverBoard, StandardLayoutFollowsTheGraphicsCard) {
    pc::Machine machine;
    machine.add<pc::GraphicsCard>(machine, 0xD400);
    const Board& board = vizzdrv::board_of(machine);
    // The card's window starts at linear 0xD4000 and element 8 lies 8 * 0x100 above it, which
    // gives 0xD4800.
    EXPECT_EQ(board.description().elements[8].register_window, 0xD4800u);
    EXPECT_EQ(&vizzdrv::board_of(machine), &board) << "one board per machine";
    // 0xD7E60 is offset 0x3E60 of the card's window. A board window laid over it would hide the
    // word by which cards are recognised.
    EXPECT_EQ(machine.bus().read16(0xD7E60), 0x80EE) << "the card's identification still answers";

    pc::Machine bare;
    const Board& none = vizzdrv::board_of(bare);
    EXPECT_EQ(none.description().elements[8].register_window, 0u)
        << "without a graphics card the driver finds no element";
}

// ---- EEPROM functions ------------------------------------------------------------------------

class DriverEeprom : public DriverTest {
  protected:
    // The base fixture has already built the driver when these cards are added, so the EEPROM
    // functions must find the switcher at the time of the call.
    DriverEeprom()
        : vga(machine.add<pc::Vga>(machine)),
          switcher(machine.add<pc::SwitcherCard>(machine, 0xD000)) {
        machine.reset();
        std::array<std::uint16_t, 64> words{};
        // Every word carries its own address, such as 0x1006 for word 6, so an access to a wrong
        // address shows in the value.
        for (unsigned i = 0; i < 64; ++i)
            words[i] = static_cast<std::uint16_t>(0x1000 + i);
        // The first and last bits of the serial transfer are set here, so a read that loses either
        // one fails.
        words[5] = 0x8001;
        switcher.eeprom().cells().load(words);
    }
    REGS read_word(std::uint8_t address) {
        REGS in{};
        in.h.ah = 0x10;
        in.h.al = address;
        // A recognisable BX that no stored word equals, so an unanswered read cannot look like a
        // good one.
        in.x.bx = 0xCCCC;
        return request(in);
    }
    REGS write_word(std::uint8_t address, std::uint16_t value) {
        REGS in{};
        in.h.ah = 0x11;
        in.h.al = address;
        in.x.bx = value;
        return request(in);
    }
    // Checks the state that each EEPROM access must leave behind, on failure too. With the window
    // left open, the VGA's RAM would stay off the bus.
    void expect_window_closed() {
        EXPECT_TRUE(vga.ram_enabled());
        EXPECT_EQ(switcher.port_window(), pc::SwitcherCard::port_closed);
        EXPECT_FALSE(switcher.port_decoded());
    }

    pc::Vga& vga;
    pc::SwitcherCard& switcher;
};

TEST_F(DriverEeprom, ReadsWords) {
    // First word, the word with both end bits set, and last word.
    for (const std::uint8_t a : {0, 5, 63}) {
        SCOPED_TRACE(a);
        const REGS out = read_word(a);
        EXPECT_EQ(out.x.cflag, 0);
        EXPECT_EQ(out.x.bx, switcher.eeprom().cells().read(a));
        expect_window_closed();
    }
}

TEST_F(DriverEeprom, WritesWordsAndLeavesTheChipWriteDisabled) {
    const REGS out = write_word(7, 0xC58A);
    EXPECT_EQ(out.x.cflag, 0);
    EXPECT_EQ(switcher.eeprom().cells().read(7), 0xC58A);
    // The neighbours are checked to catch a write that lands one address off.
    EXPECT_EQ(switcher.eeprom().cells().read(6), 0x1006);
    EXPECT_EQ(switcher.eeprom().cells().read(8), 0x1008);
    EXPECT_FALSE(switcher.eeprom().write_enabled());
    expect_window_closed();
    EXPECT_EQ(read_word(7).x.bx, 0xC58A);
}

TEST_F(DriverEeprom, FailsWithTheCarry) {
    EXPECT_EQ(read_word(64).x.cflag, 1) << "64 words only";
    EXPECT_EQ(write_word(64, 0).x.cflag, 1);
    // Cut to six bits, address 64 would become 0, so word 0 is where a missing range check would
    // have written.
    EXPECT_EQ(switcher.eeprom().cells().read(0), 0x1000);

    // A stuck chip makes the write's ready wait run out; the driver must give up, report it and
    // still close the window.
    switcher.eeprom().cells().set_stuck(true);
    EXPECT_EQ(write_word(3, 0x0000).x.cflag, 1) << "the chip never reports ready";
    EXPECT_EQ(switcher.eeprom().cells().read(3), 0x1003);
    expect_window_closed();
}

// Sets the faults through the board's description after the driver exists, so the driver has to
// consult the description on each call.
class DriverEepromFaults : public DriverEeprom {
  protected:
    DriverEepromFaults() {
        BoardDescription d = board.description();
        d.eeprom_read_fails = 10;
        d.eeprom_write_fails = 5;
        board.describe(d);
    }
};

TEST_F(DriverEepromFaults, TheChosenWordsFail) {
    EXPECT_EQ(read_word(10).x.cflag, 1);
    EXPECT_EQ(read_word(9).x.cflag, 0);
    EXPECT_EQ(write_word(5, 0x0000).x.cflag, 1);
    // The failure is decided before any serial traffic, so word 5 keeps its old pattern.
    EXPECT_EQ(switcher.eeprom().cells().read(5), 0x8001) << "the chip is not touched";
    EXPECT_EQ(write_word(10, 0x0000).x.cflag, 0) << "only the read of word 10 fails";
    EXPECT_EQ(switcher.eeprom().cells().read(10), 0x0000);
}

TEST_F(DriverTest, EepromFunctionsFailWithoutASwitcherCard) {
    // AL stays 0, a valid address, so the carry comes from the absent card and not from the range
    // check.
    REGS in{};
    in.h.ah = 0x10;
    EXPECT_EQ(request(in).x.cflag, 1);
    in.h.ah = 0x11;
    EXPECT_EQ(request(in).x.cflag, 1);
}

} // namespace
