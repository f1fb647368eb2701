// Start-up and shut-down: the device, the shared blocks, the client counter in byte 9 of the
// variable block and the card's attach bit.
#include "setup/ljexlib/ljexlib.h"
#include "setup/ljexlib/ljexlib_fixture.h"
#include "setup/ljexlib/vg_globals.h"

#include <gtest/gtest.h>

namespace {

using ljexlib_test::LibFixture;

// Follows a program through GEN_LibInit and GEN_LibQuit against the simulated driver. Three pieces
// of state are checked together: the library's own start counter, the client counter in the
// driver's variable block, and the attach bit in the card information. A quit does nothing unless
// the start was counted; it then lowers the client counter, releases the pointers and closes the
// device when that counter reaches 0, and clears the attach bit when all the client counters sum
// to 0.
class Startup : public LibFixture {};

TEST_F(Startup, StartsAndStops) {
    load();
    EXPECT_EQ(GEN_LibInit(), GEN_STARTED);
    EXPECT_EQ(_VG_LocalInitCounter, 1);
    EXPECT_EQ(dv(9), 1) << "this program counted as a client";
    EXPECT_TRUE(attached());
    EXPECT_TRUE(initialised());
    EXPECT_EQ(_VG_BoardType, 0x023C);
    EXPECT_EQ(_VG_BoardVersion, 1);
    EXPECT_EQ(_VG_DrvVar, pc::make_far(vizzdrv::variable_block_segment, 0));
    EXPECT_EQ(_VG_CardInfo, pc::make_far(vizzdrv::card_info_segment, 0));
    EXPECT_EQ(_VG_Reg, _VG_RegStr);
    EXPECT_EQ(_VG_Mem, _VG_MemStr);
    EXPECT_EQ(count(VG_FN_VERSION), 1) << "the open step asks for the version";

    GEN_LibQuit();
    EXPECT_EQ(_VG_LocalInitCounter, 0);
    EXPECT_EQ(dv(9), 0);
    EXPECT_FALSE(attached()) << "no client left";
    EXPECT_TRUE(initialised()) << "the block stays initialised until the driver is reloaded";
    EXPECT_TRUE(all_released());
    // The probe sends a version request through the old handle and looks for a changed CX, so it
    // tests the device itself and not the value of _VG_DriverHandle.
    EXPECT_FALSE(handle_open());
    EXPECT_EQ(GEN_LibGetVersion(), 0x100);
}

// Starts do not nest: the second one adds nothing to either counter, so a single quit ends the use
// of the library.
TEST_F(Startup, TwiceThenQuitOnce) {
    load();
    EXPECT_EQ(GEN_LibInit(), GEN_STARTED);
    const std::size_t calls = requests.size();
    EXPECT_EQ(GEN_LibInit(), GEN_ALREADY_STARTED);
    EXPECT_EQ(requests.size(), calls) << "the second start-up changes nothing";
    EXPECT_EQ(dv(9), 1);
    GEN_LibQuit();
    EXPECT_EQ(_VG_LocalInitCounter, 0);
    EXPECT_EQ(dv(9), 0);
    EXPECT_FALSE(attached());
    EXPECT_TRUE(all_released());
    GEN_LibQuit();
    EXPECT_EQ(dv(9), 0) << "a quit too many does nothing";
}

TEST_F(Startup, NoDevice) {
    // A leftover value that could pass for a handle, to show that a failed open replaces it with
    // -1.
    _VG_DriverHandle = 0x55;
    EXPECT_EQ(GEN_LibInit(), GEN_ERR_NO_DRIVER);
    EXPECT_EQ(_VG_DriverHandle, -1);
    EXPECT_EQ(_VG_LocalInitCounter, 0);
    EXPECT_TRUE(all_released());
    GEN_LibQuit();
    EXPECT_EQ(_VG_LocalInitCounter, 0);
}

// The last default is the word at 0x14C, whose high byte is at 333, so the block needs 334 bytes.
// This refusal comes before the start is counted, unlike a failed module init, and so the quit has
// nothing to undo.
TEST_F(Startup, RefusesAVariableBlockOfOneByteTooFew) {
    description.variable_block = 333;
    load();
    EXPECT_EQ(GEN_LibInit(), GEN_ERR_DRIVER_BLOCKS);
    EXPECT_EQ(_VG_LocalInitCounter, 0);
    EXPECT_FALSE(attached());
    EXPECT_EQ(dv(9), 0) << "not counted as a client";
    EXPECT_TRUE(all_released());
    EXPECT_TRUE(handle_open()) << "the device stays open";
    GEN_LibQuit();
    EXPECT_TRUE(handle_open()) << "and a later quit does nothing";
}

TEST_F(Startup, AcceptsTheSmallestVariableBlock) {
    description.variable_block = 334;
    load();
    EXPECT_EQ(GEN_LibInit(), GEN_STARTED);
}

// The attach bit is set before this program starts while the client counters are still 0. The
// result is a notice and not an error: the start-up runs to its end and needs its quit.
TEST_F(Startup, AnotherClientAlreadyAttached) {
    description.attached = true;
    load();
    EXPECT_EQ(GEN_LibInit(), GEN_OTHER_CLIENT_ATTACHED);
    EXPECT_EQ(_VG_LocalInitCounter, 1);
    EXPECT_TRUE(initialised()) << "fully started";
    EXPECT_EQ(dv(9), 1);
    EXPECT_FALSE(_VG_MemStr[10].is_null());
    GEN_LibQuit();
    EXPECT_FALSE(attached()) << "the client counters sum to 0 after this quit";
}

TEST_F(Startup, AttachBitOfTheSecondCard) {
    description.card_index = 1;
    load();
    EXPECT_EQ(GEN_LibInit(), GEN_STARTED);
    // Card records are 19 bytes apart and the status byte of the first is at 18, so card 1 has its
    // own at 18 + 19 = 37.
    EXPECT_EQ(machine.bus().read8(info_at + 37), 0x01);
    EXPECT_EQ(machine.bus().read8(info_at + 18), 0x00);
    GEN_LibQuit();
    EXPECT_EQ(machine.bus().read8(info_at + 37), 0x00);
}

// Byte 9 goes from 2 to 1, and any value above 0 keeps the pointers and the handle, although this
// program's own counter is back to 0.
TEST_F(Startup, QuitLeavesEverythingWhileAnotherProgramIsAClient) {
    load();
    ASSERT_EQ(GEN_LibInit(), GEN_STARTED);
    set_dv(9, 2); // another program using the library is attached
    GEN_LibQuit();
    EXPECT_EQ(_VG_LocalInitCounter, 0);
    EXPECT_EQ(dv(9), 1);
    EXPECT_TRUE(attached());
    EXPECT_FALSE(_VG_DrvVar.is_null()) << "pointers kept";
    EXPECT_FALSE(_VG_MemStr[10].is_null());
    EXPECT_TRUE(handle_open()) << "the device stays open";
}

// Byte 9 reaching 0 releases the pointers and closes the device, but the attach bit looks at the
// sum of the counters, which byte 12 still holds at 1.
TEST_F(Startup, QuitKeepsTheAttachBitWhileOtherClientsCount) {
    load();
    ASSERT_EQ(GEN_LibInit(), GEN_STARTED);
    set_dv(12, 1); // a client of another kind
    GEN_LibQuit();
    EXPECT_EQ(dv(9), 0);
    EXPECT_TRUE(attached());
    EXPECT_TRUE(all_released());
    EXPECT_FALSE(handle_open());
}

// With no type bits set, just elements 8 and 1 get both windows, in slots 10 and 1. The optional
// elements 10 and 11 are still asked for, since the register request is how their absence is found
// out.
TEST_F(Startup, BoardTypeZeroRunsOnlyTheGeneralAndVideoFrameBufferInits) {
    description.board_type = 0x0000;
    load();
    EXPECT_EQ(GEN_LibInit(), GEN_STARTED);
    for (const int element : {8, 1}) {
        SCOPED_TRACE(element);
        EXPECT_EQ(count(VG_FN_ELEMENT_REG, element), 1);
        EXPECT_EQ(count(VG_FN_ELEMENT_MEM, element), 1);
    }
    EXPECT_EQ(count(VG_FN_ELEMENT_REG, 16), 1);
    EXPECT_EQ(count(VG_FN_ELEMENT_REG, 10), 1) << "looked for";
    EXPECT_EQ(count(VG_FN_ELEMENT_REG, 11), 1) << "looked for";
    for (const int element : {0, 2, 3, 4, 5, 6, 7, 9}) {
        SCOPED_TRACE(element);
        EXPECT_EQ(count(VG_FN_ELEMENT_REG, element), 0);
        EXPECT_EQ(count(VG_FN_ELEMENT_MEM, element), 0);
    }
    for (int slot = 0; slot < VG_SLOTS; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(_VG_MemStr[slot].is_null(), slot != 1 && slot != 10);
    }
    EXPECT_TRUE(initialised()) << "_GEN_GlobalInit ran and the block is marked";
}

// A failed module init: the card detached and every pointer released by the module, the
// library still counted as started, the device open until the quit, which touches no block.
TEST_F(Startup, FailedModuleInitThenQuit) {
    description.elements[6].memory_window = 0; // the video input's memory window
    load();
    EXPECT_EQ(GEN_LibInit(), VIN_ERR_MEM);
    EXPECT_EQ(_VG_LocalInitCounter, 1);
    EXPECT_FALSE(attached());
    EXPECT_TRUE(all_released());
    EXPECT_FALSE(initialised());
    EXPECT_EQ(dv(9), 1);
    GEN_LibQuit();
    EXPECT_EQ(_VG_LocalInitCounter, 0);
    // The failed init made _VG_DrvVar null, so the quit cannot reach the counter and the count of
    // 1 remains in the driver.
    EXPECT_EQ(dv(9), 1) << "the quit touches no driver block";
    EXPECT_FALSE(handle_open()) << "but closes the device";
}

// The GFB init runs before the VOUT init that fails, so its defaults are already written, but the
// initialised bit is set only after a start-up that succeeds. The next program therefore writes
// them again, replacing the 0x77 planted at 0xA4.
TEST_F(Startup, AFailedStartupLeavesTheDefaultsDueForTheNext) {
    description.elements[3].register_window = 0;
    load();
    EXPECT_EQ(GEN_LibInit(), VOUT_ERR_REG);
    GEN_LibQuit();
    EXPECT_FALSE(initialised());
    set_dv(0xA4, 0x77);
    setup_load_statics(); // the next program
    EXPECT_EQ(GEN_LibInit(), VOUT_ERR_REG);
    EXPECT_EQ(dv(0xA4), 2) << "the GFB defaults were written again";
}

} // namespace
