// JEXMAIN as its callers use it: the DLL from the build in C:\WINDOWS\SYSTEM, its exports by
// ordinal, driver calls that reach the switcher card's EEPROM through the resident driver,
// the calls made to fail on purpose, and views of physical memory.
#include "platform/vjexd/test_board.h"

#include "platform/bus/pc.h"

#include <gtest/gtest.h>

namespace vjexd::testing {
namespace {

using OpenFn = WORD (*)();
using CloseFn = void (*)();
using CallFn = WORD (*)(const pc::REGS*, pc::REGS*, const pc::SREGS*);
using MapFn = LPVOID (*)(DWORD, DWORD);
using UnmapFn = void (*)(LPVOID, WORD);

// Fixture that reaches the DLL only through function pointers taken from its export table, so a
// wrong ordinal or entry shows up here. The pointers are null until load() has run, and
// eeprom_call() goes through call_ unchecked, so each test body calls load() first.
class JexmainTest : public TestBoard {
  protected:
    // The DLL must be in place before a test calls load(), which asks for it by bare module name
    // and gives no path.
    JexmainTest() { install_dll("JEXMAIN", "C/WINDOWS/SYSTEM"); }

    // Loads JEXMAIN by its module name, as an import would, and takes its exports.
    void load() {
        module_ = win16::LoadLibrary("JEXMAIN");
        // LoadLibrary reports failure as an error code below 32 rather than as a zero handle.
        ASSERT_GE(module_, 32) << "error " << module_;
        // MAKEINTRESOURCE carries the ordinal in the name argument, which makes GetProcAddress
        // look up by number instead of by string.
        auto at = [&](WORD ordinal) {
            return win16::GetProcAddress(module_, MAKEINTRESOURCE(ordinal));
        };
        open_ = reinterpret_cast<OpenFn>(at(100));
        close_ = reinterpret_cast<CloseFn>(at(101));
        call_ = reinterpret_cast<CallFn>(at(300));
        map_ = reinterpret_cast<MapFn>(at(320));
        unmap_ = reinterpret_cast<UnmapFn>(at(321));
        ASSERT_TRUE(open_ && close_ && call_ && map_ && unmap_);
    }

    // One EEPROM function; the output image starts as a sentinel so "not written" shows.
    pc::REGS eeprom_call(std::uint8_t function, std::uint8_t address, std::uint16_t word = 0) {
        pc::REGS in{}, out{};
        in.h.ah = function;
        in.h.al = address;
        in.x.bx = word;
        // The sentinel is nonzero, so a carry the call never wrote counts as set and disagrees
        // with a result of 0; a test that expects exactly 0 or 1 in cflag fails on it too.
        out.x.ax = out.x.bx = out.x.cflag = 0xCCCC;
        const pc::SREGS segs{};
        const WORD carry = call_(&in, &out, &segs);
        EXPECT_EQ(carry, out.x.cflag != 0 ? 1 : 0) << "the result is the output carry";
        return out;
    }

    HINSTANCE module_ = 0;
    OpenFn open_ = nullptr;
    CloseFn close_ = nullptr;
    CallFn call_ = nullptr;
    MapFn map_ = nullptr;
    UnmapFn unmap_ = nullptr;
};

TEST_F(JexmainTest, ModuleAndExports) {
    ASSERT_TRUE(run([&] {
        load();
        const win16::Module* m = windows().module(module_);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->name, "JEXMAIN");
        EXPECT_EQ(m->path, "C:\\WINDOWS\\SYSTEM\\JEXMAIN.DLL");
        EXPECT_EQ(m->expected_version, 0x030A);
        for (const char* name : {"BOARDOPEN", "BOARDCLOSE", "BOARDDRIVERCALL", "BOARDMAPPHYSICAL",
                                 "BOARDUNMAPPHYSICAL", "WEP"})
            EXPECT_NE(win16::GetProcAddress(module_, name), nullptr) << name;
        // The name and ordinal 100 must lead to the same entry point.
        EXPECT_EQ(win16::GetProcAddress(module_, "BOARDOPEN"), reinterpret_cast<FARPROC>(open_));
        EXPECT_NE(win16::GetModuleHandle("VJEXD"), 0) << "the virtual device is built in";
    }));
}

TEST_F(JexmainTest, ReadsAndWritesTheEepromThroughTheDriver) {
    Words words = valid_record();
    words[5] = 0x1234;
    set_eeprom(words);
    ASSERT_TRUE(run([&] {
        load();
        EXPECT_EQ(open_(), 1);
        const pc::REGS read = eeprom_call(0x10, 5);
        EXPECT_EQ(read.x.cflag, 0);
        EXPECT_EQ(read.x.bx, 0x1234);
        EXPECT_EQ(read.h.ah, 0x10) << "the rest of the image comes back as it went";
        EXPECT_EQ(read.h.al, 5);
        const pc::REGS wrote = eeprom_call(0x11, 7, 0xBEEF);
        EXPECT_EQ(wrote.x.cflag, 0);
        // Both refusals come from the call itself while the interface is open, and they still
        // count among the four logged calls checked below.
        EXPECT_EQ(eeprom_call(0x12, 0).x.cflag, 1) << "a function the driver lacks";
        EXPECT_EQ(eeprom_call(0x10, 64).x.cflag, 1) << "no word 64";
        close_();
    }));
    // Only word 7 may differ: the two refused calls must leave no trace in the EEPROM.
    Words expected = words;
    expected[7] = 0xBEEF;
    EXPECT_EQ(eeprom(), expected);
    EXPECT_EQ(access().opens, 1);
    EXPECT_EQ(access().closes, 1);
    ASSERT_EQ(access().calls.size(), 4u);
    EXPECT_FALSE(access().calls[0].injected);
    EXPECT_EQ(access().handle, -1) << "the driver is closed with the interface";
    EXPECT_EQ(switcher_->port_window(), pc::SwitcherCard::port_closed);
}

TEST_F(JexmainTest, OpensNestAndTheLastCloseEndsThem) {
    set_eeprom(valid_record());
    ASSERT_TRUE(run([&] {
        load();
        EXPECT_EQ(open_(), 1);
        EXPECT_EQ(open_(), 1);
        close_();
        EXPECT_EQ(eeprom_call(0x10, 0).x.bx, 0xC58A) << "still open after one of two closes";
        close_();
        EXPECT_EQ(eeprom_call(0x10, 0).x.cflag, 1) << "closed";
        // BoardClose keeps its own count at zero but still passes the close on. If the surplus
        // close were remembered, the next open would only cancel it and the read after it would
        // fail.
        close_(); // one close too many changes nothing
        EXPECT_EQ(open_(), 1);
        EXPECT_EQ(eeprom_call(0x10, 1).x.bx, 0x0101);
        close_();
    }));
    // These count requests, not changes of state: two opens and one later make 3, while two
    // closes, the surplus one and the last make 4.
    EXPECT_EQ(access().opens, 3);
    EXPECT_EQ(access().closes, 4);
}

TEST_F(JexmainTest, UnloadingClosesWhatItsCallersLeftOpen) {
    set_eeprom(valid_record());
    ASSERT_TRUE(run([&] {
        load();
        EXPECT_EQ(open_(), 1);
        EXPECT_EQ(open_(), 1);
        close_();
        // Two opens and one close leave one open outstanding, and WEP closes it during the unload.
        win16::FreeLibrary(module_);
        EXPECT_EQ(access().open_count, 0);
        EXPECT_EQ(access().handle, -1) << "the driver is closed";
        // The pointers taken earlier belong to the unloaded module, so they are fetched again
        // before any further call.
        load();
        EXPECT_EQ(eeprom_call(0x10, 0).x.cflag, 1) << "a fresh load starts closed";
        EXPECT_EQ(open_(), 1);
        EXPECT_EQ(eeprom_call(0x10, 0).x.bx, 0xC58A);
        close_();
    }));
    EXPECT_EQ(access().opens, 3);
    // One close by the test, one by WEP and one after the second load balance the three opens.
    EXPECT_EQ(access().closes, 3);
}

TEST_F(JexmainTest, CallsOutsideOpenAndCloseFail) {
    set_eeprom(valid_record());
    ASSERT_TRUE(run([&] {
        load();
        const pc::REGS out = eeprom_call(0x11, 2, 0x5555);
        EXPECT_EQ(out.x.cflag, 1);
        // BX holds the input word and not the 0xCCCC sentinel, so a failed call does write the
        // output image.
        EXPECT_EQ(out.x.bx, 0x5555) << "the input image with the carry set";
    }));
    EXPECT_EQ(eeprom(), valid_record());
}

TEST_F(JexmainTest, WithoutTheResidentDriverEveryCallFails) {
    // Drivers are loaded by DEVICE= lines, and this CONFIG.SYS has none.
    write("C/CONFIG.SYS", "FILES=40\r\n");
    set_eeprom(valid_record());
    ASSERT_TRUE(run([&] {
        load();
        EXPECT_EQ(open_(), 0);
        EXPECT_EQ(eeprom_call(0x10, 0).x.cflag, 1);
        EXPECT_EQ(eeprom_call(0x11, 0, 0).x.cflag, 1);
        close_();
    }));
    EXPECT_EQ(eeprom(), valid_record());
    // The close is passed on although the open returned 0. It also brings the module's own count
    // back to zero, so unloading adds no second close.
    EXPECT_EQ(access().closes, 1);
}

TEST_F(JexmainTest, ChosenCallsFailWithoutReachingTheDriver) {
    Words words = valid_record();
    words[10] = 0x0A0A;
    set_eeprom(words);
    // Each fault is tied to one word address and one direction, which is why cases 4 and 5 succeed
    // on the same words.
    access().faults.fail_read_at = 10;
    access().faults.fail_write_at = 5;
    ASSERT_TRUE(run([&] {
        load();
        open_();
        struct Case {
            std::uint8_t function, address;
            std::uint16_t word;
            std::uint16_t carry;
        } const cases[] = {
            /* 0 */ {0x10, 10, 0, 1}, // the chosen read
            /* 1 */ {0x10, 9, 0, 0},  // its neighbours are read
            /* 2 */ {0x10, 11, 0, 0},
            /* 3 */ {0x11, 5, 0x5555, 1},  // the chosen write
            /* 4 */ {0x11, 10, 0x7777, 0}, // a write of the word whose read fails
            /* 5 */ {0x10, 5, 0, 0},       // a read of the word whose write fails
            /* 6 */ {0x10, 10, 0, 1},      // every time
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(static_cast<int>(&c - cases));
            EXPECT_EQ(eeprom_call(c.function, c.address, c.word).x.cflag, c.carry);
        }
        close_();
    }));
    Words expected = words;
    // Reads of word 10 fail even after the write, so only the EEPROM contents can show that case 4
    // stored its value.
    expected[10] = 0x7777;
    EXPECT_EQ(eeprom(), expected) << "word 5 kept its value";
    // Calls failed on purpose are logged as well, so the log index matches the case number.
    ASSERT_EQ(access().calls.size(), 7u);
    for (std::size_t i = 0; i < access().calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(access().calls[i].injected, i == 0 || i == 3 || i == 6);
    }
}

TEST_F(JexmainTest, ViewsOfPhysicalMemory) {
    ASSERT_TRUE(run([&] {
        load();
        auto* card = static_cast<std::uint8_t*>(map_(0xD0000 + 0x3E60, 8));
        ASSERT_NE(card, nullptr);
        // The word is stored low byte first: 0xEE at offset 0 and 0x80 at offset 1.
        EXPECT_EQ(card[0] | card[1] << 8, 0x80EE) << "the switcher's identification word";
        unmap_(card, 0);

        // Segment 0x9000 and offset 0x0010 give the linear address 0x90010, which is what the
        // mapping call takes.
        const pc::FarPtr at = pc::make_far(0x9000, 0x0010);
        pc::store8(at, 0x11);
        pc::store8(at + 1, 0x22);
        // The view starts as the bytes 11 22. The view's second byte becomes 99 while memory's
        // first becomes 33, so ending the view must leave 33 99 in memory.
        auto* view = static_cast<std::uint8_t*>(map_(at.linear(), 2));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view[0], 0x11);
        view[1] = 0x99;
        pc::store8(at, 0x33); // changed behind the view, which never touched it
        EXPECT_EQ(pc::load8(at + 1), 0x22) << "nothing reaches memory before the view ends";
        unmap_(view, 0);
        EXPECT_EQ(pc::load8(at + 1), 0x99);
        EXPECT_EQ(pc::load8(at), 0x33) << "a byte the view did not change is not written";

        // In order: an empty range, a start at 1 MB, a range whose second byte crosses 1 MB, and a
        // length one byte over 64 KB.
        struct Case {
            DWORD address, length;
        } const refused[] = {
            /* 0 */ {0x1000, 0},
            /* 1 */ {0x100000, 1},
            /* 2 */ {0xFFFFF, 2},
            /* 3 */ {0x0, 0x10001},
        };
        for (const Case& c : refused) {
            SCOPED_TRACE(static_cast<int>(&c - refused));
            EXPECT_EQ(map_(c.address, c.length), nullptr);
        }
        unmap_(nullptr, 0); // not a view: nothing happens
    }));
    // Both successful mappings were ended and the refused ones must not have left an entry behind.
    EXPECT_TRUE(access().views.empty());
}

} // namespace
} // namespace vjexd::testing
