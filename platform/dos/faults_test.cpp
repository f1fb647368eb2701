// Fault injection: the Nth file operation fails as DOS reports it, or the power goes there.
#include "platform/dos/dos.h"
#include "platform/dos/state.h"
#include "platform/dos/stub.h"
#include "platform/dos/test_pc.h"

#include <gtest/gtest.h>

namespace dos {
namespace {

using Faults = testing::TestPc;

// Rewrites F.TXT through a temporary file, as the line editors do: 12 counted operations.
int rewrite_main(int, char**) {
    unlink("TMP.TXT");                        // 1 delete (fails: not there)
    if (rename("F.TXT", "TMP.TXT")) return 1; // 2 rename
    File* in = fopen("TMP.TXT", "rt");        // 3 open
    File* out = fopen("F.TXT", "w+t");        // 4 open
    if (!in || !out) return 2;
    char line[250];
    while (fgets(line, sizeof line, in)) {     // 5, 7, 9 read (9 finds the end)
        if (fputs(line, out) == EOF) return 3; // 6, 8 write
    }
    fputs("added\n", out); // 10 write
    fclose(in);            // 11 close
    fclose(out);           // 12 close
    return 0;
}

// Each plan is made right before the call it should hit, so the first operation of that kind is
// that call. The DOS error numbers are written out here to check the mapping from FaultError as
// well.
TEST_F(Faults, EachKindOfOperationFailsAsDosReportsIt) {
    write("C/F.TXT", "one\r\n");
    dos().faults().fail_at(Operation::Open, 1, FaultError::NotFound);
    EXPECT_EQ(fopen("F.TXT", "r"), nullptr);
    EXPECT_EQ(dos().last_error(), 2);
    File* f = fopen("F.TXT", "r+");
    ASSERT_NE(f, nullptr);

    dos().faults().fail_at(Operation::Read, 1, FaultError::IoError);
    char line[16];
    EXPECT_EQ(fgets(line, sizeof line, f), nullptr);
    EXPECT_TRUE(ferror(f));
    EXPECT_EQ(dos().last_error(), 31);
    dos().faults().fail_at(Operation::Read, 1, FaultError::IoError);
    EXPECT_EQ(fgetc(f), EOF);
    dos().faults().fail_at(Operation::Read, 1, FaultError::IoError);
    EXPECT_EQ(fread(line, 1, 4, f), 0u);
    ASSERT_NE(fgets(line, sizeof line, f), nullptr); // nothing was consumed by the failures
    EXPECT_STREQ(line, "one\n");

    // The four write calls share one operation kind, but each has its own failure value: EOF, EOF,
    // 0 items and -1.
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        dos().faults().fail_at(Operation::Write, 1, FaultError::DiskFull);
        switch (kind) {
        case 0: EXPECT_EQ(fputs("x", f), EOF); break;
        case 1: EXPECT_EQ(fputc('x', f), EOF); break;
        case 2: EXPECT_EQ(fwrite("x", 1, 1, f), 0u); break;
        case 3: EXPECT_EQ(fprintf(f, "%d", 1), -1); break;
        }
        EXPECT_EQ(dos().last_error(), 39);
    }
    dos().faults().fail_at(Operation::Close, 1, FaultError::IoError);
    EXPECT_EQ(fclose(f), EOF);
    // The File left the open list at the first fclose, so this one is refused before it is counted
    // and needs no planned fault.
    EXPECT_EQ(fclose(f), EOF); // closed all the same
    // None of the failed writes reached the pending block, so the close had nothing to hand to the
    // host.
    EXPECT_EQ(read("C/F.TXT"), "one\r\n");

    dos().faults().fail_at(Operation::Rename, 1, FaultError::WriteProtected);
    EXPECT_EQ(rename("F.TXT", "G.TXT"), -1);
    EXPECT_EQ(dos().last_error(), 19);
    dos().faults().fail_at(Operation::Delete, 1, FaultError::WriteProtected);
    EXPECT_EQ(unlink("F.TXT"), -1);
    EXPECT_EQ(read("C/F.TXT"), "one\r\n");
    EXPECT_FALSE(exists("C/G.TXT"));

    // Devices count too: opening NUL uses up the planned fault, and the same call then succeeds.
    dos().faults().fail_at(Operation::Open, 1, FaultError::IoError);
    EXPECT_EQ(open("NUL", O_RDWR), -1);
    const int handle = open("NUL", O_RDWR);
    ASSERT_GE(handle, 0);
    dos().faults().fail_at(Operation::Close, 1, FaultError::IoError);
    EXPECT_EQ(close(handle), -1);
    // The failed close still removed the handle from the table, so the number is unknown now.
    EXPECT_EQ(close(handle), -1); // gone
}

TEST_F(Faults, CountingIsPerCallAndPlansCountFromWhenTheyAreMade) {
    write("C/F.TXT", "ab");
    auto& faults = dos().faults();
    const auto before = faults.operations();
    File* f = fopen("F.TXT", "rb");
    fgetc(f);
    fgetc(f);
    fgetc(f); // at the end: still a call
    feof(f);
    filelength(f);
    access("F.TXT", 0);
    fclose(f);
    // One fopen, three fgetc and one fclose; feof, filelength and access add nothing.
    EXPECT_EQ(faults.operations() - before, 5u);
    EXPECT_EQ(faults.operations(Operation::Read), 3u);

    // The fopen is the first operation from now and the fgetc the second. Five operations have
    // gone by since `before`, so the plan waits for before + 7.
    faults.fail_at(2, FaultError::IoError); // the second operation from now
    f = fopen("F.TXT", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fgetc(f), EOF);
    // The fault struck before any byte was taken, so reading starts at the first one.
    EXPECT_EQ(fgetc(f), 'a'); // fires once
    fclose(f);
}

TEST_F(Faults, TheRunCountsItsOperationsSoATestCanWalkThem) {
    register_program("t-rewrite", rewrite_main);
    write("A/REWRITE.EXE", program_stub("t-rewrite"));
    write("C/F.TXT", "one\r\ntwo\r\n");
    // A run without faults comes first: the case numbers below hold only while the program makes
    // exactly these 12 operations on a two-line file.
    const auto clean = dos().run("A:\\REWRITE.EXE", {});
    ASSERT_EQ(clean.end, RunOutcome::End::Exit);
    ASSERT_EQ(clean.status, 0);
    ASSERT_EQ(clean.file_operations, 12u);
    EXPECT_EQ(read("C/F.TXT"), "one\r\ntwo\r\nadded\r\n");
    EXPECT_EQ(read("C/TMP.TXT"), "one\r\ntwo\r\n");

    // What is on disk after a power cut at each operation: everything before it, nothing after.
    struct Case {
        // Counted from the start of the run, since the plan is made just before it. Cut at 7, for
        // example: 5 read the first line, 6 wrote it, and the second read does not happen, so
        // F.TXT holds "one" alone.
        std::uint64_t at;
        const char* f;   // nullptr: no F.TXT
        const char* tmp; // nullptr: no TMP.TXT
    } cases[] = {
        {1, "one\r\ntwo\r\n", nullptr},                    // 0: before the first delete
        {2, "one\r\ntwo\r\n", nullptr},                    // 1: before the rename
        {3, nullptr, "one\r\ntwo\r\n"},                    // 2: moved aside
        {4, nullptr, "one\r\ntwo\r\n"},                    // 3
        {5, "", "one\r\ntwo\r\n"},                         // 4: created empty
        {7, "one\r\n", "one\r\ntwo\r\n"},                  // 5: the first line was written
        {11, "one\r\ntwo\r\nadded\r\n", "one\r\ntwo\r\n"}, // 6: what was written stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        // The run before this one may have left TMP.TXT behind, which would spoil the cases that
        // expect none.
        std::filesystem::remove(host("C/TMP.TXT"));
        write("C/F.TXT", "one\r\ntwo\r\n");
        dos().faults().power_cut_at(c.at);
        const auto r = dos().run("A:\\REWRITE.EXE", {});
        EXPECT_EQ(r.end, RunOutcome::End::PowerCut);
        EXPECT_EQ(end_name(r.end), "power-cut");
        // The operation that was struck is included, because count() raises the counter before it
        // looks at the plans.
        EXPECT_EQ(r.file_operations, c.at);
        // The message gives the number in the count of the whole Faults object, while
        // file_operations starts afresh with each run.
        EXPECT_EQ(r.error,
                  "power cut at file operation " + std::to_string(dos().faults().operations()));
        EXPECT_EQ(exists("C/F.TXT"), c.f != nullptr);
        if (c.f) {
            EXPECT_EQ(read("C/F.TXT"), c.f);
        }
        EXPECT_EQ(exists("C/TMP.TXT"), c.tmp != nullptr);
        if (c.tmp) {
            EXPECT_EQ(read("C/TMP.TXT"), c.tmp);
        }
        // The program had no chance to close its files after the cut, yet none may stay open in
        // the system.
        EXPECT_TRUE(dos().state().files.empty());
    }

    // An I/O error at the rename: the program sees it and stops with its own status.
    write("C/F.TXT", "one\r\n");
    // The unlink is operation 1 whether or not it finds TMP.TXT, so 2 is the rename. Its failure
    // makes the program return 1 before it opens either file.
    dos().faults().fail_at(2, FaultError::IoError);
    const auto r = dos().run("A:\\REWRITE.EXE", {});
    EXPECT_EQ(r.end, RunOutcome::End::Exit);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read("C/F.TXT"), "one\r\n");
}

TEST_F(Faults, EachFaultThatFiresIsKeptWithItsCallPathAndProgram) {
    register_program("t-rewrite", rewrite_main);
    write("A/REWRITE.EXE", program_stub("t-rewrite"));
    struct Case {
        std::uint64_t at;
        std::optional<FaultError> error; // nullopt: a power cut
        const char* call;
        const char* path;
        const char* to;
    } cases[] = {
        {1, FaultError::NotFound, "unlink", "C:\\TMP.TXT", ""},
        {2, FaultError::WriteProtected, "rename", "C:\\F.TXT", "C:\\TMP.TXT"},
        {4, std::nullopt, "fopen", "C:\\F.TXT", ""},
        {6, FaultError::DiskFull, "fputs", "C:\\F.TXT", ""},
        {9, FaultError::IoError, "fclose", "C:\\TMP.TXT", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        std::filesystem::remove(host("C/TMP.TXT"));
        // With a single line the run is two operations shorter than in the walk above: reads at 5
        // and 7, writes at 6 and 8. So operation 6 is the fputs to F.TXT and 9 is the fclose of
        // TMP.TXT.
        write("C/F.TXT", "one\r\n");
        // The list keeps the faults of earlier cases, so each case looks at what it added itself.
        const std::size_t before = dos().faults().struck().size();
        const std::uint64_t start = dos().faults().operations();
        if (c.error)
            dos().faults().fail_at(c.at, *c.error);
        else
            dos().faults().power_cut_at(c.at);
        dos().run("A:\\REWRITE.EXE", {});
        // Exactly one entry is also what makes back() valid below.
        ASSERT_EQ(dos().faults().struck().size(), before + 1);
        const StruckOperation& struck = dos().faults().struck().back();
        // The kept number is absolute, so the run's starting count is added to the case's own.
        EXPECT_EQ(struck.operation, start + c.at);
        EXPECT_EQ(struck.error, c.error);
        EXPECT_EQ(struck.call, c.call);
        // The program names its files without drive or folder; the report has the resolved DOS
        // path.
        EXPECT_EQ(struck.path, c.path);
        EXPECT_EQ(struck.to, c.to);
        EXPECT_EQ(struck.program, "A:\\REWRITE.EXE");
    }
    // Outside any program, and on a handle: the path it was opened with.
    dos().faults().fail_at(Operation::Close, 1, FaultError::IoError);
    const int handle = open("nul", O_RDWR);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(close(handle), -1);
    EXPECT_EQ(dos().faults().struck().back().call, "close");
    // The name was given in lower case without a drive, and the handle kept it in its resolved
    // form.
    EXPECT_EQ(dos().faults().struck().back().path, "C:\\NUL");
    EXPECT_EQ(dos().faults().struck().back().program, "");
}

TEST_F(Faults, PowerCutOutsideAProgramIsAnException) {
    dos().faults().power_cut_at(1);
    // No run is there to turn the cut into an outcome, so it reaches the caller. It is thrown
    // before the path is resolved or the file created.
    EXPECT_THROW(fopen("X.TXT", "w"), PowerCut);
    EXPECT_FALSE(exists("C/X.TXT"));
    dos().faults().power_cut_at(5);
    dos().faults().clear();
    // Six calls go past the fifth, where the dropped plan would have thrown. Each gives -1 simply
    // because there is no such file.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(unlink("NONE"), -1);
}

} // namespace
} // namespace dos
