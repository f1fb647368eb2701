/*
 * Checks the text that CreateKhcInsIni writes for given installation states, and what remains of
 * the record when an operation fails or the power goes. The state lives in global variables that
 * the writer reads, so each run assigns them and changes to C:\WINDOWS before the call. The first
 * test compares complete files byte for byte; the second takes a complete record from a run
 * without faults and holds the result of every faulted run against it.
 */
#include "setup/sysfiles/khcins.h"

#include "platform/dos/dos.h"
#include "setup/control/state.h"
#include "setup/sysfiles/sysfiles_test_pc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using sysfiles_test::crlf;
using sysfiles_test::Pc;

struct Record {
    std::uint16_t type;
    // Signed, because the state can hold a negative value: the row without an audio card uses -3.
    std::int16_t tonality;
    std::uint16_t swi, cvm, frm, size;
};

std::string write_record(Pc& pc, const Record& r) {
    pc.run([&] {
        BoardSetType = r.type;
        debug_tonality = r.tonality;
        swi_vic = r.swi;
        cvm_vic = r.cvm;
        cvm_frm = r.frm;
        frm_size = r.size;
        // CreateKhcInsIni uses bare file names, so the current directory decides where the record
        // lands.
        dos::chdir("C:\\WINDOWS");
        CreateKhcInsIni();
    });
    return pc.read("C/WINDOWS/KHCINS.INI");
}

TEST(CreateKhcInsIni, RecordForEachBoardSetAndAudioVariant) {
    struct Case {
        const char* what;
        Record state;
        std::string file;
    };
    // The addresses and the size are written in hexadecimal, so a size of 64 reads size=40. Only
    // the low four bits of the tonality count: 0x050A and 0x0F3A both give 10. Type 0x36 carries
    // both audio bits, and nowave wins because the writer tests that bit first.
    const Case cases[] = {
        {"NTSC CCIR, audio with wave part on 10",
         {0x25, 0x050A, 0xD000, 0xC800, 0xD000, 64},
         crlf("[BoardSetType]\ntype=ntsc\nresolution=ccir\ntonality=10\n[vic]\nswitcher=D000\n"
              "jex=C800\n\n[frame_buffer]\naddress=D000\nsize=40\n")},
        {"PAL CCIR, no audio card",
         {0x06, -3, 0xD000, 0xC800, 0xD800, 0x20},
         crlf("[BoardSetType]\ntype=pal\nresolution=ccir\ntonality=null\n\n[vic]\n"
              "switcher=D000\njex=C800\n\n[frame_buffer]\naddress=D800\nsize=20\n")},
        {"NTSC square pixels, audio without wave part",
         {0x19, 0x4005, 0xCC00, 0xC800, 0, 0},
         crlf("[BoardSetType]\ntype=ntsc\nresolution=sqp\ntonality=nowave\n\n[vic]\n"
              "switcher=CC00\njex=C800\n\n[frame_buffer]\naddress=0\nsize=0\n")},
        {"both audio bits: no wave part wins",
         {0x36, 0x050A, 0, 0, 0, 0},
         crlf("[BoardSetType]\ntype=pal\nresolution=ccir\ntonality=nowave\n\n[vic]\n"
              "switcher=0\njex=0\n\n[frame_buffer]\naddress=0\nsize=0\n")},
        {"PAL square pixels, no graphics card",
         {0x0A, 0, 0xD000, 0, 0, 0},
         crlf("[BoardSetType]\ntype=pal\nresolution=sqp\ntonality=null\n\n[vic]\n"
              "switcher=D000\njex=0\n\n[frame_buffer]\naddress=0\nsize=0\n")},
        {"only the interrupt line counts",
         {0x29, 0x0F3A, 0xD000, 0xC800, 0xE000, 16},
         crlf("[BoardSetType]\ntype=ntsc\nresolution=sqp\ntonality=10\n[vic]\nswitcher=D000\n"
              "jex=C800\n\n[frame_buffer]\naddress=E000\nsize=10\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pc pc;
        // An earlier record is in place in each row, so the comparison also proves that nothing of
        // it survives.
        pc.write("C/WINDOWS/KHCINS.INI", "[old]\nfrom=an earlier run\n");
        EXPECT_EQ(write_record(pc, c.state), c.file);
        EXPECT_FALSE(pc.exists("C/WINDOWS/KHCINS.$$$"));
    }
}

// Every fault at every operation: the record is the new one, whole, or absent; never cut
// short, and after a failed operation never the earlier run's.
TEST(CreateKhcInsIni, NeverLeftHalfWritten) {
    const Record state{0x25, 0x050A, 0xD000, 0xC800, 0xD000, 64};
    Pc reference;
    reference.mkdir("C/WINDOWS");
    const auto clean = reference.run([&] {
        // The faulted runs below must set the same state as this one, or their records could not
        // equal `whole`.
        BoardSetType = state.type;
        dos::chdir("C:\\WINDOWS");
        CreateKhcInsIni();
    });
    const std::string whole = reference.read("C/WINDOWS/KHCINS.INI");
    Pc pc;
    for (const sysfiles_test::Fault& fault : sysfiles_test::every_fault(clean.operations + 1)) {
        SCOPED_TRACE(fault_name(fault));
        pc.clear();
        pc.write("C/WINDOWS/KHCINS.INI", "[old]\n");
        pc.run(
            [&] {
                BoardSetType = state.type;
                dos::chdir("C:\\WINDOWS");
                CreateKhcInsIni();
            },
            {}, fault);
        // An absent record is accepted: the writer deletes the old one first and, when writing
        // fails, its unfinished new file as well.
        if (pc.exists("C/WINDOWS/KHCINS.INI")) {
            const std::string now = pc.read("C/WINDOWS/KHCINS.INI");
            // After a power cut the earlier record may still be there, untouched: the next run
            // writes it afresh before Windows is started.
            if (fault.error) {
                // This holds even if the first delete is the operation that fails: the writer
                // looks for the old record again once the new one is complete, and deletes it
                // before the rename.
                EXPECT_EQ(now, whole);
            } else {
                EXPECT_TRUE(now == whole || now == "[old]\n") << now;
            }
        }
    }
}

} // namespace
