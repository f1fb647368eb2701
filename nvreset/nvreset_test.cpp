// NVRESET as the Windows-side setup program uses it: loaded from A: with JEXMAIN in
// C:\WINDOWS\SYSTEM, JEXZAP called with the caller's window and tables, its effect on the
// switcher card's EEPROM and the driver calls it made through JEXMAIN, in order.
#include "platform/vjexd/test_board.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vjexd::testing::sum;
using vjexd::testing::valid_record;
using vjexd::testing::Words;

// GoogleTest constructs a new fixture for each TEST_F, so both DLLs are installed anew and a test
// may delete one of them.
class NvresetTest : public vjexd::testing::TestBoard {
  protected:
    NvresetTest() {
        install_dll("NVRESET", "A");
        install_dll("JEXMAIN", "C/WINDOWS/SYSTEM");
    }

    // As in 16-bit Windows, a result below 32 is an error code and not a handle, hence the
    // comparisons with 32 in the tests.
    HINSTANCE load() { return win16::LoadLibrary("A:\\NVRESET.DLL"); }

    // Loads NVRESET and calls JEXZAP once per `times`, with tables full of sentinels that it
    // must leave alone; gives JEXZAP's results.
    std::vector<LONG> zap(int times = 1) {
        // An ASSERT inside the lambda leaves only the lambda. If the load fails, this stays empty,
        // and a caller that compares it with {0} fails too.
        std::vector<LONG> results;
        run([&] {
            const HINSTANCE h = load();
            ASSERT_GE(h, 32) << "NVRESET did not load: error " << h;
            auto jexzap = reinterpret_cast<SCRIPTPROC>(win16::GetProcAddress(h, "JEXZAP"));
            ASSERT_NE(jexzap, nullptr);
            // Each table begins with the little-endian word 1 (bytes 1, 0); the 258 or 6 bytes
            // after it keep the sentinel 0xCC.
            std::vector<unsigned char> strings(2 + 258, 0xCC), numbers(2 + 6, 0xCC);
            strings[0] = numbers[0] = 1;
            strings[1] = numbers[1] = 0;
            // Copied before the first call and compared after the last, so a write by any of the
            // calls shows.
            const auto strings_before = strings, numbers_before = numbers;
            for (int i = 0; i < times; ++i)
                results.push_back(jexzap(0x1234, strings.data(), numbers.data()));
            EXPECT_EQ(strings, strings_before) << "the string table is not written";
            EXPECT_EQ(numbers, numbers_before) << "the numeric table is not written";
            win16::FreeLibrary(h);
        });
        return results;
    }

    // The driver calls made, as (function, address, word) for the writes and (function,
    // address) for the reads.
    struct Call {
        // The defaulted comparison covers all three fields, so two call lists are equal only if
        // function, address, word and order agree.
        std::uint8_t ah, al;
        std::uint16_t bx;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls() {
        std::vector<Call> made;
        // BX carries no argument for a read, so it is recorded as 0, which is what reads()
        // expects. Only function 0x11 keeps its word.
        for (const auto& c : access().calls)
            made.push_back(
                {c.in.h.ah, c.in.h.al, c.in.h.ah == 0x11 ? c.in.x.bx : std::uint16_t{0}});
        return made;
    }
    // `last` is inclusive, because a call that fails is logged as well: reads(10) gives 11 calls,
    // for words 0 to 10.
    static std::vector<Call> reads(unsigned last) {
        std::vector<Call> made;
        for (unsigned a = 0; a <= last; ++a)
            made.push_back({0x10, static_cast<std::uint8_t>(a), 0});
        return made;
    }
    // `words` must hold the values as written, so word 63 is the lowered one if the list reaches
    // it. `last` is inclusive here too.
    static std::vector<Call> writes(const Words& words, unsigned last) {
        std::vector<Call> made;
        for (unsigned a = 0; a <= last; ++a)
            made.push_back({0x11, static_cast<std::uint8_t>(a), words[a]});
        return made;
    }
    // BoardOpen and BoardClose once per call, nothing left open.
    void expect_bracketed(int times) {
        // Holds for the failing cases as well: JEXZAP leaves its loops with break, so it still
        // reaches BoardClose.
        EXPECT_EQ(access().opens, times);
        EXPECT_EQ(access().closes, times);
        EXPECT_EQ(access().open_count, 0);
    }
};

// Pins the module table and what LibMain leaves behind, then follows the load and release of the
// imported DLL.
TEST_F(NvresetTest, ModuleDefinitionAndEntry) {
    run([&] {
        const HINSTANCE h = load();
        ASSERT_GE(h, 32);
        const win16::Module* m = windows().module(h);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->name, "NVRESET");
        EXPECT_EQ(m->description, "Vendax KINETA Homespun Composer Installation DLL 2");
        EXPECT_EQ(m->heap_size, 2048);
        EXPECT_EQ(m->expected_version, 0x030A);
        EXPECT_TRUE(m->local_heap) << "the entry set up the local heap";
        EXPECT_EQ(m->data_locks, 0) << "and unlocked the data segment";
        struct Export {
            WORD ordinal;
            const char* name;
            bool resident;
        } const expected[] = {
            {1, "WEP", true}, {2, "JEXZAP", false}, {3, "___EXPORTEDSTUB", false}};
        // Must be an ASSERT: the loop below indexes m->exports by the length of `expected`.
        ASSERT_EQ(m->exports.size(), std::size(expected));
        for (std::size_t i = 0; i < std::size(expected); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(m->exports[i].ordinal, expected[i].ordinal);
            EXPECT_STREQ(m->exports[i].name, expected[i].name);
            EXPECT_EQ(m->exports[i].resident, expected[i].resident);
        }
        // MAKEINTRESOURCE(1) asks for the export by ordinal instead of by name.
        auto wep = reinterpret_cast<int (*)(int)>(win16::GetProcAddress(h, MAKEINTRESOURCE(1)));
        ASSERT_NE(wep, nullptr);
        EXPECT_EQ(wep(0), 1);
        const HMODULE jexmain = win16::GetModuleHandle("JEXMAIN");
        EXPECT_NE(jexmain, 0) << "loading NVRESET loaded JEXMAIN for its imports";
        EXPECT_EQ(m->dependencies, std::vector<HMODULE>{jexmain});
        win16::FreeLibrary(h);
        // Nothing else holds JEXMAIN here, so releasing its one dependent must unload it.
        EXPECT_EQ(win16::GetModuleHandle("JEXMAIN"), 0) << "and freeing it frees JEXMAIN";
    });
}

// The imports are bound while the DLL loads, so a missing JEXMAIN shows as a failed LoadLibrary
// and JEXZAP is never reached.
TEST_F(NvresetTest, WithoutJexmainTheLoadFails) {
    std::filesystem::remove(host("C/WINDOWS/SYSTEM/JEXMAIN.DLL"));
    set_eeprom(valid_record());
    run([&] {
        EXPECT_EQ(load(), 2) << "file not found";
        EXPECT_EQ(win16::GetModuleHandle("NVRESET"), 0);
    });
    // The last module event is the one that tells why; the return value 2 alone does not name the
    // missing module.
    const auto modules = events<win16::ModuleEvent>();
    ASSERT_FALSE(modules.empty());
    EXPECT_FALSE(modules.back().loaded);
    EXPECT_EQ(modules.back().error, "imported module JEXMAIN not found");
    EXPECT_TRUE(access().calls.empty());
    EXPECT_EQ(eeprom(), valid_record());
}

TEST_F(NvresetTest, LowersTheChecksumWordByOne) {
    struct Case {
        std::uint16_t before, after;
    } const cases[] = {
        /* 0 */ {0x3975, 0x3974}, // a valid record becomes invalid
        /* 1 */ {0x0000, 0xFFFF}, // modulo 65 536
        /* 2 */ {0xFFFF, 0xFFFE},
    };
    // The decrement wraps in 16 bits: 0x0000 - 1 is -1 as an int, which the cast to WORD turns
    // into 0xFFFF.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        Words words = valid_record();
        // Each word holds its own address in both bytes, such as 0x0202 at 2 and 0x3E3E at 62, so
        // a word written back to the wrong address would show.
        for (unsigned a = 2; a < 63; ++a)
            words[a] = static_cast<std::uint16_t>(0x0101 * a); // sentinels
        words[63] = c.before;
        set_eeprom(words);
        access().calls.clear();
        EXPECT_EQ(zap(), std::vector<LONG>{0});
        Words expected = words;
        expected[63] = c.after;
        EXPECT_EQ(eeprom(), expected) << "only word 63 changed";
    }
}

TEST_F(NvresetTest, ValidRecordIsLeftInvalid) {
    set_eeprom(valid_record());
    // Checks the premise first: the sum must start at 0 for the 0xFFFF below to prove that the
    // record became invalid.
    ASSERT_EQ(sum(valid_record()), 0);
    zap();
    EXPECT_EQ(eeprom()[63], 0x3974);
    EXPECT_EQ(sum(eeprom()), 0xFFFF) << "the 64 words no longer add up to 0";
}

TEST_F(NvresetTest, ExactlyOneHundredTwentyEightCallsInOrder) {
    Words words = valid_record();
    // A distinctive word in the middle shows that the writes carry what was read.
    words[40] = 0xABCD;
    set_eeprom(words);
    zap();
    Words written = words;
    // One less than the 0x3975 that valid_record() holds in word 63.
    written[63] = 0x3974;
    std::vector<Call> expected = reads(63);
    const auto w = writes(written, 63);
    expected.insert(expected.end(), w.begin(), w.end());
    ASSERT_EQ(access().calls.size(), 128u);
    EXPECT_EQ(calls(), expected) << "64 reads, then 64 writes, ascending";
    expect_bracketed(1);
}

TEST_F(NvresetTest, AFailedReadWritesNothing) {
    set_eeprom(valid_record());
    // Calls 0 to 10 are made, the last one failing. JEXZAP then leaves its loop with location at
    // 10, not 64, and so skips the writing.
    access().faults.fail_read_at = 10;
    EXPECT_EQ(zap(), std::vector<LONG>{0});
    EXPECT_EQ(calls(), reads(10)) << "reading stops at word 10, and no write follows";
    EXPECT_EQ(eeprom(), valid_record());
    expect_bracketed(1);
}

TEST_F(NvresetTest, AFailedWriteStopsTheWriting) {
    Words words = valid_record();
    words[6] = 0x6666;
    set_eeprom(words);
    // Six writes are attempted, words 0 to 5, after the 64 reads. The lowered checksum goes out
    // last, so a stop before word 63 leaves the old one in place.
    access().faults.fail_write_at = 5;
    EXPECT_EQ(zap(), std::vector<LONG>{0});
    std::vector<Call> expected = reads(63);
    const auto w = writes(words, 5);
    expected.insert(expected.end(), w.begin(), w.end());
    EXPECT_EQ(calls(), expected) << "words 6 to 63 are not written";
    EXPECT_EQ(eeprom(), words) << "words 0 to 4 rewritten with their own values, 63 unchanged";
    EXPECT_EQ(sum(eeprom()), sum(words)) << "as valid or invalid as it was";
    expect_bracketed(1);
}

TEST_F(NvresetTest, WithoutTheResidentDriverNothingIsWritten) {
    // Replaces CONFIG.SYS with one that loads no driver. The very first read then fails, which
    // leaves a single call in the log.
    write("C/CONFIG.SYS", "FILES=40\r\n");
    set_eeprom(valid_record());
    EXPECT_EQ(zap(), std::vector<LONG>{0});
    EXPECT_EQ(calls(), reads(0));
    EXPECT_EQ(eeprom(), valid_record());
    expect_bracketed(1);
}

TEST_F(NvresetTest, EachCallLowersTheWordOnceMore) {
    set_eeprom(valid_record());
    // Both calls run within one load of the DLL. JEXZAP does not check whether the record is still
    // valid, so the second lowers 0x3974 to 0x3973.
    EXPECT_EQ(zap(2), (std::vector<LONG>{0, 0}));
    EXPECT_EQ(eeprom()[63], 0x3973);
    EXPECT_EQ(sum(eeprom()), 0xFFFE) << "65 534 modulo 65 536: still invalid";
    // Twice 128: each call reads and writes all 64 words again.
    EXPECT_EQ(access().calls.size(), 256u);
    expect_bracketed(2);
}

} // namespace
