// Files in text and binary mode, rename, delete and length, drives and directories.
#include "platform/dos/dos.h"
#include "platform/dos/test_pc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

namespace dos {
namespace {

using Files = testing::TestPc;

// Collects what fgets returns until it gives nullptr. A line longer than size - 1 characters is
// spread over several entries, and only the entry that reaches the end of the line holds the '\n'.
// Entries are built from C strings, so a NUL in the file would cut one short.
std::vector<std::string> lines_of(File* f, int size = 250) {
    std::vector<std::string> lines;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    while (fgets(buffer.data(), size, f))
        lines.emplace_back(buffer.data());
    return lines;
}

constexpr std::size_t read_ahead = 64 * 1024; // the host reads' size

// 100-byte lines up to 36 bytes before the end of the first host read, then `tail` 'a's and
// CR LF, then "b": with 35 the CR is the last byte of that read and its LF the first of the next.
std::string across_read_ahead(std::size_t tail, std::vector<std::string>& lines) {
    std::string bytes;
    while (bytes.size() + 100 <= read_ahead - 36) {
        bytes += std::string(98, 'x') + "\r\n";
        lines.push_back(std::string(98, 'x') + "\n");
    }
    bytes += std::string(tail, 'a') + "\r\nb";
    lines.push_back(std::string(tail, 'a') + "\n");
    lines.push_back("b");
    return bytes;
}

TEST_F(Files, TextModeReadsCrLfAsLineFeedAndStopsAtCtrlZ) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    Case split, whole, lf_first;
    split.bytes = across_read_ahead(35, split.lines);
    whole.bytes = across_read_ahead(34, whole.lines);
    lf_first.bytes = across_read_ahead(36, lf_first.lines);
    Case cases[] = {
        {"one\r\ntwo\r\nthree", {"one\n", "two\n", "three"}}, // 0: last line without end
        {"a\rb\r\n\n", {"a\rb\n", "\n"}},                     // 1: a lone CR stays
        {"x\r\ny\x1Az\r\n", {"x\n", "y"}},                    // 2: Ctrl-Z ends the input
        {"\032after\r\n", {}},                                // 3: at once
        {"end\r", {"end\r"}},                                 // 4: CR at the very end
        {std::string(511, 'a') + "\r\nb",
         {std::string(249, 'a'), std::string(249, 'a'), std::string(13, 'a') + "\n",
          "b"}},  // 5: CR LF just past the buffer's room
        split,    // 6: CR LF across two host reads
        whole,    // 7: CR LF ending the first host read
        lf_first, // 8: the second host read starts with CR LF
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        write("C/IN.TXT", cases[i].bytes);
        File* f = fopen("C:\\IN.TXT", "rt");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(lines_of(f), cases[i].lines);
        EXPECT_TRUE(feof(f));
        EXPECT_FALSE(ferror(f));
        EXPECT_EQ(fgetc(f), EOF); // stays at the end, even past a Ctrl-Z
        EXPECT_EQ(fclose(f), 0);
    }
}

// The stream reads as "abc\nd". Sizes 1, 2 and 4 take zero, one and three characters, and each
// call goes on where the last one stopped. The "d" is still returned although no line end follows
// it.
TEST_F(Files, FgetsTakesAtMostSizeLessOneCharacters) {
    write("C/IN.TXT", "abc\r\nd");
    File* f = fopen("IN.TXT", "rt");
    ASSERT_NE(f, nullptr);
    char buffer[8];
    // The 0xCC fill shows how far a call writes: byte 1 must still hold it after the call with
    // size 1.
    std::memset(buffer, 0xCC, sizeof buffer);
    ASSERT_EQ(fgets(buffer, 1, f), buffer); // only the NUL fits: nothing is taken
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], static_cast<char>(0xCC));
    ASSERT_NE(fgets(buffer, 2, f), nullptr);
    EXPECT_STREQ(buffer, "a");
    ASSERT_NE(fgets(buffer, 4, f), nullptr); // "bc\n" fills it exactly
    EXPECT_STREQ(buffer, "bc\n");
    ASSERT_NE(fgets(buffer, sizeof buffer, f), nullptr);
    EXPECT_STREQ(buffer, "d");
    EXPECT_EQ(fgets(buffer, sizeof buffer, f), nullptr);
    EXPECT_EQ(fgets(buffer, 0, f), nullptr);
    fclose(f);
}

TEST_F(Files, DefaultModeIsText) {
    // Written \032 since 'c' is a hex digit and would become part of a \x1A escape. The three
    // characters read are 'a', the LF made from CR LF, and 'b'; the Ctrl-Z is neither stored nor
    // counted.
    write("C/IN.TXT", "a\r\nb\032c");
    File* f = fopen("IN.TXT", "r");
    ASSERT_NE(f, nullptr);
    char buffer[16];
    std::memset(buffer, 0xCC, sizeof buffer);
    EXPECT_EQ(fread(buffer, 1, sizeof buffer, f), 3u);
    EXPECT_EQ(std::string(buffer, 3), "a\nb");
    EXPECT_EQ(buffer[3], static_cast<char>(0xCC));
    fclose(f);
}

TEST_F(Files, TextModeWritesLineFeedAsCrLf) {
    File* f = fopen("C:\\OUT.TXT", "w+t");
    ASSERT_NE(f, nullptr);
    EXPECT_GE(fputs("[boot]\nshell=progman.exe\n", f), 0);
    EXPECT_EQ(fputc('\n', f), '\n');
    // The results count characters passed in, not bytes stored: these 3 become 4 in the file, and
    // the 5 of "n=42\n" below become 6.
    EXPECT_EQ(fwrite("x\ny", 1, 3, f), 3u);
    EXPECT_EQ(fprintf(f, "%s=%d\n", "n", 42), 5);
    EXPECT_EQ(fputc(0x1A, f), 0x1A); // written as it is: only reading gives it a meaning
    EXPECT_EQ(fclose(f), 0);
    EXPECT_EQ(read("C/OUT.TXT"), "[boot]\r\nshell=progman.exe\r\n\r\nx\r\nyn=42\r\n\x1A");
}

TEST_F(Files, FprintfAndPrintfFormatAlike) {
    // Longer than any fixed buffer a formatter might use.
    const std::string long_text(5000, 'x');
    File* f = fopen("C:\\OUT.BIN", "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fprintf(f, "%s|%04X|%-3s|", long_text.c_str(), 0xBEEF, "a"), 5010);
    EXPECT_EQ(fclose(f), 0);
    const std::size_t before = dos().console().size();
    EXPECT_EQ(dos::printf("%s|%04X|%-3s|", long_text.c_str(), 0xBEEF, "a"), 5010);
    EXPECT_EQ(dos().console().substr(before), read("C/OUT.BIN"));
    EXPECT_EQ(read("C/OUT.BIN"), long_text + "|BEEF|a  |");
}

// Reading turns CR LF into LF and writing turns it back, while a lone CR passes through both. This
// holds because each LF in the original follows a CR; a bare LF would come back as CR LF. The
// Ctrl-Z ends the input, so it never reaches the copy.
TEST_F(Files, TextRoundTripKeepsEveryByteButTheCtrlZ) {
    const std::string original = "DEVICE=C:\\DOS\\HIMEM.SYS\r\n\r\nFILES=30\r\nlone\rcr\r\n";
    write("C/CONFIG.SYS", original + "\x1A");
    File* in = fopen("CONFIG.SYS", "rt");
    File* out = fopen("CONFIG.NEW", "w+t");
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    char line[250];
    while (fgets(line, sizeof line, in))
        fputs(line, out);
    fclose(in);
    fclose(out);
    EXPECT_EQ(read("C/CONFIG.NEW"), original);
}

TEST_F(Files, BinaryModeMovesBytesUnchanged) {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    // The loop has already added CR, LF and Ctrl-Z once each; this tail brings the total to 261
    // bytes. That is more than one chunk, so the copy below reads 200 bytes, then 61, then 0.
    bytes += "\r\n\n\x1A\r";
    write("A/KINDRV.SYS", bytes);
    File* in = fopen("A:\\KINDRV.SYS", "rb");
    File* out = fopen("C:\\KINDRV.SYS", "w+b");
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    char chunk[200];
    std::size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, in)) > 0)
        EXPECT_EQ(fwrite(chunk, 1, n, out), n);
    EXPECT_TRUE(feof(in));
    EXPECT_EQ(filelength(in), static_cast<long>(bytes.size()));
    // Asked before fclose, so the length must already count everything written to the open stream.
    EXPECT_EQ(filelength(out), static_cast<long>(bytes.size()));
    fclose(in);
    fclose(out);
    EXPECT_EQ(read("C/KINDRV.SYS"), bytes);
}

// Writes may wait in the file layer, but never where anything could tell: whatever looks at
// the file (another stream, its length, a rename, a flush, its closing) finds every byte
// written before, in order, and a text stream's line ends as CR LF.
TEST_F(Files, WrittenBytesAreOnTheDiskBeforeAnythingLooksAtThem) {
    const std::string block(40000, 'z'); // more than the file layer holds back at once
    const std::string expected = "a\r\n" + block + "b\r\n";
    const auto other_stream = [](File*) {
        File* again = fopen("C:\\OUT.TXT", "rb");
        std::string seen(2 * 40000, '\0');
        seen.resize(fread(seen.data(), 1, seen.size(), again));
        fclose(again);
        return seen;
    };
    struct Case {
        const char* what;
        std::function<std::string(File*)> look; // what the look found
    } cases[] = {
        {"another stream reads it", other_stream},
        {"its length",
         [&](File* f) {
             const long length = filelength(f);
             return read("C/OUT.TXT").substr(0, static_cast<std::size_t>(length));
         }},
        {"a rename",
         [&](File*) {
             rename("C:\\OUT.TXT", "C:\\MOVED.TXT");
             return read("C/MOVED.TXT");
         }},
        {"fflush of the stream",
         [&](File* f) {
             EXPECT_EQ(fflush(f), 0);
             return read("C/OUT.TXT");
         }},
        {"fflush of every stream",
         [&](File*) {
             EXPECT_EQ(fflush(nullptr), 0);
             return read("C/OUT.TXT");
         }},
        {"closing it",
         [&](File* f) {
             EXPECT_EQ(fclose(f), 0);
             return read("C/OUT.TXT");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(host("C/MOVED.TXT"));
        File* f = fopen("C:\\OUT.TXT", "wt");
        ASSERT_NE(f, nullptr);
        ASSERT_GE(fputs("a\n", f), 0);
        ASSERT_EQ(fwrite(block.data(), 1, block.size(), f), block.size());
        ASSERT_GE(fputs("b\n", f), 0);
        EXPECT_EQ(c.look(f), expected);
        fclose(f); // refused when the look closed it already
    }
}

// fread in text mode takes CR LF as "\n" and stops at Ctrl-Z wherever the host reads end.
TEST_F(Files, TextFreadTranslatesAcrossTheReadAhead) {
    const std::string before(read_ahead - 1, 'q'); // CR LF straddles the first host read
    write("C/IN.TXT", before + "\r\nx\ry\r\n\x1A"
                               "after");
    File* f = fopen("IN.TXT", "rt");
    ASSERT_NE(f, nullptr);
    std::string got(before.size() + 100, '\0');
    got.resize(fread(got.data(), 1, got.size(), f));
    EXPECT_EQ(got, before + "\nx\ry\n");
    EXPECT_TRUE(feof(f));
    fclose(f);
}

// "ab" appends in binary, so the '\n' of "+more" stays a single byte; plain "a" appends as text
// and stores CR LF. "w" empties an existing file even when nothing is written.
TEST_F(Files, WriteModesCreateEmptyOrAppend) {
    write("C/F.TXT", "old");
    File* f = fopen("F.TXT", "ab");
    ASSERT_NE(f, nullptr);
    fputs("+more\n", f);
    fclose(f);
    EXPECT_EQ(read("C/F.TXT"), "old+more\n");
    f = fopen("F.TXT", "a");
    fputs("text\n", f);
    fclose(f);
    EXPECT_EQ(read("C/F.TXT"), "old+more\ntext\r\n");
    f = fopen("F.TXT", "w");
    fclose(f);
    EXPECT_EQ(read("C/F.TXT"), "");
    EXPECT_EQ(fopen("MISSING.TXT", "r"), nullptr);
    // "r+" allows writing but, unlike "w" and "a", doesn't create the file. Error 2 is DOS's "file
    // not found".
    EXPECT_EQ(fopen("MISSING.TXT", "r+"), nullptr);
    EXPECT_EQ(dos().last_error(), 2);
    EXPECT_FALSE(exists("C/MISSING.TXT"));
}

// Reading and writing share one position: after two bytes are read, "ab" lands at offsets 2 and 3
// and the next read gives '4'. Standard C asks for a seek or flush between the two directions;
// here none is needed.
TEST_F(Files, ReadWriteModeWritesWhereTheReadingStopped) {
    write("C/F.BIN", "0123456789");
    File* f = fopen("F.BIN", "r+b");
    ASSERT_NE(f, nullptr);
    char two[2];
    ASSERT_EQ(fread(two, 1, 2, f), 2u);
    fputs("ab", f);
    EXPECT_EQ(fgetc(f), '4');
    fclose(f);
    EXPECT_EQ(read("C/F.BIN"), "01ab456789");
}

TEST_F(Files, BadModesAndWrongDirectionFail) {
    write("C/F.TXT", "x");
    // In order: no letter, an unknown letter, two directions, both b and t, a second '+', a second
    // b, and t ahead of the direction.
    for (const char* mode : {"", "x", "rw", "rbt", "r++", "wbb", "tr"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(fopen("F.TXT", mode), nullptr);
    }
    EXPECT_EQ(fopen("F.TXT", nullptr), nullptr);
    File* f = fopen("F.TXT", "r");
    ASSERT_NE(f, nullptr);
    // A stream opened for one direction refuses the other with EOF and sets its error flag; the
    // file keeps its "x".
    EXPECT_EQ(fputs("y", f), EOF);
    EXPECT_TRUE(ferror(f));
    fclose(f);
    f = fopen("G.TXT", "w");
    EXPECT_EQ(fgetc(f), EOF);
    EXPECT_TRUE(ferror(f));
    fclose(f);
    EXPECT_EQ(read("C/F.TXT"), "x");
    EXPECT_EQ(fopen("C:\\", "r"), nullptr); // a directory is no file
}

// POSIX rename replaces an existing target; this one refuses and leaves both files as they were. A
// program that wants to replace a file therefore has to unlink the target first, as the steps
// below do.
TEST_F(Files, RenameDeleteAndLength) {
    write("C/SYSTEM.INI", "12345");
    write("C/VDX_NULL.VDX", "old temp");
    EXPECT_EQ(rename("SYSTEM.INI", "VDX_NULL.VDX"), -1); // the target must not exist
    EXPECT_EQ(read("C/SYSTEM.INI"), "12345");
    EXPECT_EQ(read("C/VDX_NULL.VDX"), "old temp");
    EXPECT_EQ(unlink("VDX_NULL.VDX"), 0);
    EXPECT_FALSE(exists("C/VDX_NULL.VDX"));
    EXPECT_EQ(unlink("VDX_NULL.VDX"), -1);
    EXPECT_EQ(rename("SYSTEM.INI", "VDX_NULL.VDX"), 0);
    EXPECT_FALSE(exists("C/SYSTEM.INI"));
    EXPECT_EQ(read("C/VDX_NULL.VDX"), "12345");
    EXPECT_EQ(rename("NOSUCH.INI", "X.INI"), -1);
    EXPECT_EQ(rename("VDX_NULL.VDX", "A:\\X.INI"), -1); // not across drives
    EXPECT_EQ(rename("VDX_NULL.VDX", "C:\\NODIR\\X.INI"), -1);
    EXPECT_EQ(unlink("C:\\"), -1);
    ASSERT_EQ(mkdir("DIR"), 0);
    EXPECT_EQ(unlink("DIR"), -1); // a directory is not deleted by unlink
    // Within one drive, rename also moves a file into another directory, provided that directory
    // exists.
    EXPECT_EQ(rename("VDX_NULL.VDX", "DIR\\MOVED.INI"), 0);
    EXPECT_EQ(read("C/DIR/MOVED.INI"), "12345");
    File* f = fopen("DIR\\MOVED.INI", "rb");
    EXPECT_EQ(filelength(f), 5);
    fclose(f);
    EXPECT_EQ(filelength(nullptr), -1);
    EXPECT_EQ(access("DIR\\MOVED.INI", 0), 0);
    EXPECT_EQ(access("DIR\\GONE.INI", 0), -1);
}

// In standard C, using a stream after fclose is undefined. Here the stale pointer is recognised: a
// second fclose and a late fputs both return EOF, and nothing reaches the file.
TEST_F(Files, ClosedOrForeignStreamsAreRefused) {
    File* f = fopen("X.TXT", "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fclose(f), 0);
    EXPECT_EQ(fclose(f), EOF);
    EXPECT_EQ(fputs("late", f), EOF);
    EXPECT_EQ(fclose(nullptr), EOF);
    EXPECT_EQ(read("C/X.TXT"), "");
}

TEST_F(Files, DrivesAndDirectories) {
    write("C/WINDOWS/SYSTEM/VDXCOM.DRV", "x");
    write("A/SETUP.EXE", "x");
    char cwd[80];
    // Drives count from 1 for A:, so 3 is C: and the _chdrive(1) below selects A:. INT 21h counts
    // from 0 instead.
    EXPECT_EQ(_getdrive(), 3);
    EXPECT_STREQ(getcwd(cwd, sizeof cwd), "C:\\");
    // Names match in any letter case, and getcwd reports them in capitals.
    EXPECT_EQ(chdir("windows\\system"), 0);
    EXPECT_STREQ(getcwd(cwd, sizeof cwd), "C:\\WINDOWS\\SYSTEM");
    EXPECT_EQ(access("VDXCOM.DRV", 0), 0);

    // Each drive keeps its own directory; chdir on another drive doesn't change drives.
    ASSERT_EQ(mkdir("A:\\INSTALL"), 0);
    EXPECT_EQ(chdir("A:\\INSTALL"), 0);
    EXPECT_EQ(_getdrive(), 3);
    EXPECT_STREQ(getcwd(cwd, sizeof cwd), "C:\\WINDOWS\\SYSTEM");
    EXPECT_EQ(_chdrive(1), 0);
    EXPECT_STREQ(getcwd(cwd, sizeof cwd), "A:\\INSTALL");
    // Resolved from A:\INSTALL, so ".." is the root of A:, where SETUP.EXE was written.
    EXPECT_EQ(access("..\\SETUP.EXE", 0), 0);
    EXPECT_EQ(access("C:VDXCOM.DRV", 0), 0); // drive C's current directory

    // Failures change nothing.
    EXPECT_EQ(_chdrive(2), -1); // no B:
    // Letters A to Z are drives 1 to 26, so 0 and 27 lie just outside the range.
    EXPECT_EQ(_chdrive(0), -1);
    EXPECT_EQ(_chdrive(27), -1);
    EXPECT_EQ(chdir("NOWHERE"), -1);
    EXPECT_EQ(chdir("Q:\\"), -1);
    EXPECT_EQ(chdir("..\\SETUP.EXE"), -1); // a file is no directory
    EXPECT_EQ(_getdrive(), 1);
    EXPECT_STREQ(getcwd(cwd, sizeof cwd), "A:\\INSTALL");
    EXPECT_EQ(getcwd(cwd, 10), nullptr); // 'A:\INSTALL' and its NUL need 11
    EXPECT_NE(getcwd(cwd, 11), nullptr);

    EXPECT_EQ(mkdir("INSTALL"), 0);   // A:\INSTALL\INSTALL
    EXPECT_EQ(mkdir("INSTALL"), -1);  // exists now
    EXPECT_EQ(mkdir("NO\\SUCH"), -1); // parent missing
    EXPECT_EQ(mkdir("Q:\\DIR"), -1);  // drive missing
    // Looks at the host's file system directly, to show that the relative name was resolved
    // against A:\INSTALL and not the root.
    EXPECT_TRUE(std::filesystem::is_directory(host("A/INSTALL/INSTALL")));
}

} // namespace
} // namespace dos
