// Stub files: what programs and drivers on the virtual disks hold.
#include "platform/dos/stub.h"

#include <gtest/gtest.h>

namespace dos {
namespace {

// The exact bytes are pinned first, then the round trip. SETUP comes out in lower case, and 0x120
// is padded to four digits.
TEST(Stubs, MadeStubsParseBack) {
    EXPECT_EQ(program_stub("SETUP"), "KINETA-PC STUB\r\nprogram=setup\r\n");
    EXPECT_EQ(driver_stub("vizzdrv", 0x120),
              "KINETA-PC STUB\r\ndriver=vizzdrv\r\nversion=0x0120\r\n");
    EXPECT_EQ(parse_stub(program_stub("setup")), (Stub{Stub::Kind::Program, "setup", 0}));
    EXPECT_EQ(parse_stub(driver_stub("jexdrv", 0x110)),
              (Stub{Stub::Kind::Driver, "jexdrv", 0x110}));
}

// Varies what the parser lets pass: no final line feed, blank and comment lines, spaces around key
// and value, keys in either order, decimal and 0X numbers. The 288 of case 2 is 0x0120.
TEST(Stubs, AcceptedForms) {
    struct Case {
        const char* text;
        Stub stub;
    } cases[] = {
        {"KINETA-PC STUB\nprogram=win", {Stub::Kind::Program, "win", 0}}, // 0
        {"KINETA-PC STUB\r\n\r\n; comment\r\n  PROGRAM = Setup \r\n",
         {Stub::Kind::Program, "setup", 0}},                                                   // 1
        {"KINETA-PC STUB\nversion=288\ndriver=kindrv\n", {Stub::Kind::Driver, "kindrv", 288}}, // 2
        {"KINETA-PC STUB\ndriver=x\nversion=0XFFFF\n", {Stub::Kind::Driver, "x", 0xFFFF}},     // 3
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Adds the index to a failure message; it matches the number beside the case.
        SCOPED_TRACE(i);
        EXPECT_EQ(parse_stub(cases[i].text), cases[i].stub);
    }
}

TEST(Stubs, AnythingElseIsData) {
    const char* cases[] = {
        "",                                                 // 0
        "KINETA-PC STUB\n",                                 // 1: names nothing
        "kineta-pc stub\nprogram=setup\n",                  // 2: the first line is exact
        " KINETA-PC STUB\nprogram=setup\n",                 // 3
        "KINETA-PC STUB\nprogram=\n",                       // 4
        "KINETA-PC STUB\nprogram=a b\n",                    // 5
        "KINETA-PC STUB\nprogram=a\nprogram=b\n",           // 6
        "KINETA-PC STUB\nprogram=a\ndriver=b\nversion=1\n", // 7
        "KINETA-PC STUB\nprogram=a\nversion=1\n",           // 8
        "KINETA-PC STUB\ndriver=b\n",                       // 9: a driver needs its version
        "KINETA-PC STUB\ndriver=b\nversion=1.2\n",          // 10
        "KINETA-PC STUB\ndriver=b\nversion=0x10000\n",      // 11
        "KINETA-PC STUB\nprogram=a\ncolour=red\n",          // 12
        "KINETA-PC STUB\nprogram=a\njunk\n",                // 13
        "MZ\x90\x00\x03",                                   // 14
    };
    // Each text reaches the parser as a C string and so ends at its first zero byte: case 14
    // arrives as three bytes, which already differ from the first line.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(parse_stub(cases[i]));
    }
    // The stub itself is valid and the added lines are blank, which the parser would skip. Only
    // the size refuses it: 27 + 4096 = 4123 bytes, over the limit of 4096.
    EXPECT_FALSE(parse_stub(program_stub("a") + std::string(stub_max_size, '\n')));
}

} // namespace
} // namespace dos
