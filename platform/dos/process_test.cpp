// Programs: lookup by stub content, argv, every end unwinding to the process boundary,
// children, the far heap.
#include "platform/bus/machine.h"
#include "platform/bus/pc.h"
#include "platform/bus/restart.h"
#include "platform/dos/dos.h"
#include "platform/dos/state.h"
#include "platform/dos/stub.h"
#include "platform/dos/test_pc.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace dos {
namespace {

// What the test programs saw, reset by each test's fixture.
std::vector<std::string> seen_argv;
// PSP segments in the order the programs noted them; parent_main adds its own before and after its
// child.
std::vector<std::uint16_t> seen_segments;
int after_end = 0; // counts code that must not run after a program's end

// The result carries argc, so one status shows both that the arguments arrived and that main's
// return value came back: three arguments give 43.
int echo_main(int argc, char** argv) {
    seen_argv.assign(argv, argv + argc);
    seen_segments.push_back(pc::current_machine().program_segment());
    dos::printf("echo %d\n", argc);
    return argc + 40;
}

int exit_status = 0x107; // DOS keeps the low byte

// Calls itself down to depth 0 and exits there with five callers still open. Each of them would
// raise after_end if the exit came back as a normal return.
void deep_exit(int depth) {
    if (depth == 0) {
        if (exit_status >= 0) dos::exit(exit_status);
        return;
    }
    deep_exit(depth - 1);
    ++after_end;
}

int exit_main(int, char**) {
    deep_exit(5);
    ++after_end;
    return 1;
}

int exec_main(int, char**) {
    const char* argv[] = {"win.com", "A:\\VDXSETUP.EXE", nullptr};
    // Comes back just when no program could be started, so the text and the status 3 below mark a
    // failed exec.
    execvp("win.com", argv);
    dos::printf("no windows\n");
    return 3;
}

int restart_main(int, char**) {
    dos::printf("restarting\n");
    // 0x1234 at 0040:0072 is the BIOS flag for a warm start, and FFFF:0000 is the processor's
    // reset address. The jump does not come back, hence no return value.
    pc::poke(0x40, 0x72, 0x1234);
    pc::jump_far(0xFFFF, 0x0000);
}

int keys_main(int, char**) {
    // Has no exit of its own: the loop ends when getch runs out of keys and throws through it.
    for (;;)
        dos::printf("%d ", getch());
}

int throw_main(int, char**) {
    throw std::runtime_error("broken");
}

int leaky_main(int, char**) {
    // Neither the stream nor the NUL handle is closed, so the cleanup at the end of the program
    // has one of each kind to deal with.
    File* f = fopen("C:\\LEFT.TXT", "w");
    fputs("written\n", f);
    open("NUL", O_RDWR);
    return 0;
}

int parent_main(int argc, char** argv) {
    seen_segments.push_back(pc::current_machine().program_segment());
    const char* child_argv[] = {"echo", "one", "two", nullptr};
    // The first argument picks the child, so a test can make the spawn fail or start a program
    // that ends in another way.
    const int status = spawnv(argc > 1 ? argv[1] : "C:\\BIN\\ECHO.EXE", child_argv);
    seen_segments.push_back(pc::current_machine().program_segment());
    dos::printf("child %d\n", status);
    return status < 0 ? 99 : 0;
}

int heap_main(int, char**) {
    int blocks = 0;
    // The blocks are not freed, so the count is the heap's capacity in 4 KB units. It travels as
    // the exit status and must stay below 256.
    while (!farmalloc(4096).is_null())
        ++blocks;
    return blocks;
}

// Stack frames as a program takes them: where each lay, in the order taken.
std::vector<pc::FarPtr> seen_frames;

// From the top at 0x10000 the frames lie at 0xFFF8, 0xFFE8, 0xFFF4 and 0xFFFE. The third reuses
// the inner frame's space, and the fourth starts from the top again as the block has closed.
int stack_main(int argc, char**) {
    {
        const StackFrame outer(7); // rounded to a word
        seen_frames.push_back(outer.at());
        {
            const StackFrame inner(16);
            seen_frames.push_back(inner.at());
        }
        const StackFrame next(4);
        seen_frames.push_back(next.at());
    }
    const StackFrame again(2);
    seen_frames.push_back(again.at());
    // The child gets no argument beyond its name, so it skips this branch and the recursion stops
    // after one level.
    if (argc > 1) {
        const char* child_argv[] = {"stack", nullptr};
        spawnv("C:\\BIN\\STACK.EXE", child_argv); // takes its frames on its own stack
        const StackFrame after(2);
        seen_frames.push_back(after.at());
    }
    return 0;
}

int stack_overflow_main(int, char**) {
    const StackFrame most(0xFE00); // the whole segment but the PSP and some
    seen_frames.push_back(most.at());
    // The first frame leaves the pointer at 0x200. These 0x102 bytes would reach 2 bytes into the
    // PSP, so the constructor throws and the next push_back does not run.
    const StackFrame too_many(0x102);
    seen_frames.push_back(too_many.at());
    return 0;
}

class Processes : public testing::TestPc {
  protected:
    // Clears the globals, which outlive a test, and registers the native entries by name. A file
    // runs one of them when its stub holds that name, so tests can put the same program under
    // different paths.
    Processes() {
        seen_argv.clear();
        seen_segments.clear();
        after_end = 0;
        register_program("t-echo", echo_main);
        register_program("t-exit", exit_main);
        register_program("t-exec", exec_main);
        register_program("t-restart", restart_main);
        register_program("t-keys", keys_main);
        register_program("t-throw", throw_main);
        register_program("t-leaky", leaky_main);
        register_program("t-parent", parent_main);
        register_program("t-heap", heap_main);
        register_program("t-stack", stack_main);
        register_program("t-stack-overflow", stack_overflow_main);
        seen_frames.clear();
        write("A/SETUP.EXE", program_stub("t-echo"));
        write("C/BIN/ECHO.EXE", program_stub("t-echo"));
    }
};

TEST_F(Processes, ArgumentZeroIsTheFullPathAndMainsResultIsTheStatus) {
    const auto r = dos().run("A:\\SETUP.EXE", {"/debug", "x?y"});
    EXPECT_EQ(r.end, RunOutcome::End::Exit) << r.error;
    EXPECT_EQ(r.status, 43);
    EXPECT_EQ(seen_argv, (std::vector<std::string>{"A:\\SETUP.EXE", "/debug", "x?y"}));
    EXPECT_EQ(r.program, "A:\\SETUP.EXE");
    EXPECT_EQ(r.console, "echo 3\n");
    EXPECT_EQ(end_name(r.end), "exit");

    // Each case sets the current directory, runs a path and compares argv[0]. In case 1
    // 'setup.COM' is missing and 'setup.EXE' is found, so the added extension is in capitals while
    // the name keeps its case.
    struct Case {
        const char* drive_dir; // made current first
        const char* path;
        const char* argv0;
    } cases[] = {
        {"A:\\", "SETUP.EXE", "A:\\SETUP.EXE"},                // 0
        {"A:\\", "setup", "A:\\setup.EXE"},                    // 1: the extension DOS found
        {"A:\\", "a:\\setup.exe", "a:\\setup.exe"},            // 2: the caller's case is kept
        {"C:\\BIN", "C:ECHO.EXE", "C:\\BIN\\ECHO.EXE"},        // 3
        {"C:\\BIN", "\\BIN\\ECHO", "C:\\BIN\\ECHO.EXE"},       // 4
        {"C:\\BIN", "..\\BIN\\ECHO.EXE", "C:\\BIN\\ECHO.EXE"}, // 5
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // _chdrive counts from 1 for A:, so 'C' gives 3. Both calls are needed, as chdir sets a
        // drive's directory without making that drive current.
        ASSERT_EQ(_chdrive(c.drive_dir[0] - 'A' + 1), 0);
        ASSERT_EQ(chdir(c.drive_dir), 0);
        const auto outcome = dos().run(c.path, {});
        ASSERT_EQ(outcome.end, RunOutcome::End::Exit) << outcome.error;
        ASSERT_FALSE(seen_argv.empty());
        EXPECT_EQ(seen_argv[0], c.argv0);
    }
}

TEST_F(Processes, AProgramIsWhatItsFileHoldsNotItsName) {
    // The stub's name differs in case from the registered 't-echo' and still finds it.
    write("A/INSTALL.EXE", program_stub("T-Echo")); // a renamed SETUP.EXE
    write("A/README.EXE", "just text\r\n");
    write("A/GHOST.EXE", program_stub("nobody"));
    auto r = dos().run("A:\\INSTALL.EXE", {});
    EXPECT_EQ(r.end, RunOutcome::End::Exit) << r.error;
    r = dos().run("A:\\README.EXE", {});
    EXPECT_EQ(r.end, RunOutcome::End::Error);
    EXPECT_EQ(r.error, "A:\\README.EXE: not a program");
    r = dos().run("A:\\GHOST.EXE", {});
    EXPECT_EQ(r.end, RunOutcome::End::Error);
    EXPECT_EQ(r.error, "A:\\GHOST.EXE: program 'nobody' is not built in");
    r = dos().run("A:\\NOWHERE.EXE", {});
    EXPECT_EQ(r.end, RunOutcome::End::Error);
    EXPECT_EQ(r.error, "A:\\NOWHERE.EXE: file not found");
    // The console is cleared at the start of an outermost run, so the echo output of the first run
    // is gone here.
    EXPECT_TRUE(r.console.empty());
}

TEST_F(Processes, ExitUnwindsEveryFrameToTheBoundary) {
    write("A/EXIT.EXE", program_stub("t-exit"));
    const auto r = dos().run("A:\\EXIT.EXE", {});
    EXPECT_EQ(r.end, RunOutcome::End::Exit);
    // 0x107 cut to its low byte.
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(after_end, 0);
    EXPECT_EQ(dos().depth(), 0);
}

TEST_F(Processes, ExecFindsTheProgramInTheCurrentDirectoryThenAlongPath) {
    write("A/EXEC.EXE", program_stub("t-exec"));
    write("C/WINDOWS/WIN.COM", program_stub("t-echo"));
    // Not found: execvp returns and the program goes on.
    auto r = dos().run("A:\\EXEC.EXE", {});
    EXPECT_EQ(r.end, RunOutcome::End::Exit);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.console, "no windows\n");

    dos().setenv("PATH", "C:\\DOS;C:\\WINDOWS");
    // Leaves C: in WINDOWS but makes A: current, so the cwd checked below must be that of the
    // current drive.
    ASSERT_EQ(chdir("C:\\WINDOWS\\"), 0);
    ASSERT_EQ(_chdrive(1), 0);
    r = dos().run("A:\\EXEC.EXE", {});
    ASSERT_EQ(r.end, RunOutcome::End::Exec);
    EXPECT_EQ(end_name(r.end), "exec");
    ASSERT_TRUE(r.exec);
    EXPECT_EQ(r.exec->path, "C:\\WINDOWS\\WIN.COM");
    // args keeps the caller's own argv[0], 'win.com'. It is replaced by the full path when the new
    // program is started.
    EXPECT_EQ(r.exec->args, (std::vector<std::string>{"win.com", "A:\\VDXSETUP.EXE"}));
    EXPECT_EQ(r.exec->cwd, "A:\\");
    EXPECT_TRUE(r.console.empty());

    // The boundary starts the replacement with the path as argv[0].
    const auto next = dos().run(*r.exec);
    EXPECT_EQ(next.end, RunOutcome::End::Exit);
    EXPECT_EQ(seen_argv, (std::vector<std::string>{"C:\\WINDOWS\\WIN.COM", "A:\\VDXSETUP.EXE"}));

    // The current directory comes before PATH; the file found first must be a program.
    write("A/WIN.COM", program_stub("t-echo"));
    r = dos().run("A:\\EXEC.EXE", {});
    ASSERT_TRUE(r.exec);
    EXPECT_EQ(r.exec->path, "A:\\WIN.COM");
    // The search stops at this file although C:\WINDOWS on PATH has a good WIN.COM, so the exec
    // fails and the program ends with 3.
    write("A/WIN.COM", "not a program");
    r = dos().run("A:\\EXEC.EXE", {});
    EXPECT_EQ(r.end, RunOutcome::End::Exit);
    EXPECT_EQ(r.status, 3);
}

TEST_F(Processes, ExecTriesComExeBatInEachDirectory) {
    write("C/DOS/TOOL.BAT", program_stub("t-echo"));
    write("C/DOS2/TOOL.COM", program_stub("t-echo"));
    write("C/DOS2/TOOL.EXE", program_stub("t-echo"));
    dos().setenv("PATH", "C:\\DOS;C:\\DOS2");
    const char* argv[] = {"tool", nullptr};
    // No program is running here, so the exception arrives straight in the test instead of at the
    // boundary in run.
    try {
        execvp("tool", argv);
        FAIL() << "execvp returned";
    } catch (const ProgramReplaced& r) {
        // C:\DOS comes first on PATH, and its .BAT is taken before the .COM in C:\DOS2 is tried.
        EXPECT_EQ(r.path, "C:\\DOS\\TOOL.BAT");
        EXPECT_EQ(r.cwd, "C:\\");
    }
    try {
        execvp("C:\\DOS2\\TOOL", argv);
        FAIL() << "execvp returned";
    } catch (const ProgramReplaced& r) {
        EXPECT_EQ(r.path, "C:\\DOS2\\TOOL.COM");
    }
    EXPECT_EQ(execvp("C:\\DOS\\NONE", argv), -1);
    EXPECT_EQ(execvp("none", argv), -1);
}

TEST_F(Processes, RestartKeysAndFailuresEndAtTheBoundary) {
    write("A/RESTART.EXE", program_stub("t-restart"));
    write("A/KEYS.EXE", program_stub("t-keys"));
    write("A/THROW.EXE", program_stub("t-throw"));
    auto r = dos().run("A:\\RESTART.EXE", {});
    EXPECT_EQ(r.end, RunOutcome::End::Restart);
    EXPECT_TRUE(r.warm);
    EXPECT_EQ(r.console, "restarting\n");
    EXPECT_EQ(end_name(r.end), "restart");

    dos().set_keyboard(
        std::make_shared<ScriptKeyboard>(parse_key_script("y F3 Click:4 Enter").keys));
    r = dos().run("A:\\KEYS.EXE", {});
    EXPECT_EQ(r.end, RunOutcome::End::NoKeys);
    // 'y' gives 121, F3 gives 0 and then its scan code 61, and Enter gives 13. The click between
    // them adds nothing to what getch returns.
    EXPECT_EQ(r.console, "121 0 61 13 ");
    EXPECT_EQ(end_name(r.end), "no-keys");
    // Without a keyboard the first getch ends the program in the same way as a used-up script.
    dos().set_keyboard(nullptr);
    r = dos().run("A:\\KEYS.EXE", {});
    EXPECT_EQ(r.end, RunOutcome::End::NoKeys);

    r = dos().run("A:\\THROW.EXE", {});
    EXPECT_EQ(r.end, RunOutcome::End::Error);
    EXPECT_EQ(r.error, "the program failed: broken");
    EXPECT_EQ(dos().depth(), 0);
    // 0 is the segment outside a program; it is back after ends by exception too.
    EXPECT_EQ(machine_.program_segment(), 0);
}

TEST_F(Processes, TheBoundaryClosesTheProgramsFiles) {
    write("A/LEAKY.EXE", program_stub("t-leaky"));
    File* outside = fopen("C:\\KEPT.TXT", "w"); // opened outside any program: stays open
    const auto r = dos().run("A:\\LEAKY.EXE", {});
    EXPECT_EQ(r.end, RunOutcome::End::Exit);
    // The text reached the disk although the program did not close the stream, and text mode
    // turned '\n' into '\r\n'.
    EXPECT_EQ(read("C/LEFT.TXT"), "written\r\n");
    // Files are closed by the id of the process that owns them, so the one opened before the run
    // is the one left.
    ASSERT_EQ(dos().state().files.size(), 1u);
    EXPECT_EQ(dos().state().files.front().get(), outside);
    EXPECT_TRUE(dos().state().handles.empty());
    fclose(outside);
}

TEST_F(Processes, SpawnRunsAChildAboveTheParentAndWaits) {
    write("A/PARENT.EXE", program_stub("t-parent"));
    auto r = dos().run("A:\\PARENT.EXE", {});
    ASSERT_EQ(r.end, RunOutcome::End::Exit) << r.error;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.console, "echo 3\nchild 43\n"); // the child's output is on the same console
    EXPECT_EQ(seen_argv, (std::vector<std::string>{"C:\\BIN\\ECHO.EXE", "one", "two"}));
    ASSERT_EQ(seen_segments.size(), 3u);
    EXPECT_EQ(seen_segments[0], seen_segments[2]); // the parent's segment is back
    // The child's PSP starts where the parent's memory ends, above its heap.
    EXPECT_GT(seen_segments[1], seen_segments[0]);

    r = dos().run("A:\\PARENT.EXE", {"C:\\BIN\\NONE.EXE"});
    EXPECT_EQ(r.console, "child -1\n");

    // A child that restarts the PC ends its parent too.
    write("C/BIN/RESTART.EXE", program_stub("t-restart"));
    r = dos().run("A:\\PARENT.EXE", {"C:\\BIN\\RESTART.EXE"});
    EXPECT_EQ(r.end, RunOutcome::End::Restart);
    // There is no 'child' line: the restart passes through spawnv without returning to the parent.
    EXPECT_EQ(r.console, "restarting\n");
    EXPECT_EQ(dos().depth(), 0);
}

TEST_F(Processes, SpawnvpLooksAlongPath) {
    dos().setenv("PATH", "C:\\BIN");
    const char* argv[] = {"echo", "p", nullptr};
    // 42 is argc 2 plus 40. The call comes from outside a program, so echo runs as the first
    // program.
    EXPECT_EQ(spawnvp("echo", argv), 42);
    EXPECT_EQ(seen_argv, (std::vector<std::string>{"C:\\BIN\\ECHO.EXE", "p"}));
    EXPECT_EQ(spawnvp("nothing", argv), -1);
}

TEST_F(Processes, TheFarHeapIsLimitedByTheHeapSetting) {
    write("A/HEAP.EXE", program_stub("t-heap"));
    auto r = dos().run("A:\\HEAP.EXE", {});
    EXPECT_EQ(r.status, 16); // 64 KB in 4 KB blocks
    dos().set_heap_size(10000);
    r = dos().run("A:\\HEAP.EXE", {});
    // 10,000 bytes are 625 paragraphs and a block takes 256, so the third block no longer fits.
    EXPECT_EQ(r.status, 2);
    dos().set_heap_size(0);
    r = dos().run("A:\\HEAP.EXE", {});
    EXPECT_EQ(r.status, 0);
    // Far more than conventional memory: the heap ends at 640 KB.
    dos().set_heap_size(2'000'000);
    r = dos().run("A:\\HEAP.EXE", {});
    // That is 0x8800 paragraphs, or 136 blocks. With blocks of half the size the count of 272
    // would no longer fit the status byte.
    EXPECT_EQ(r.status, (0xA000 - 0x0800 - 0x1000) * 16 / 4096);
}

TEST_F(Processes, FarBlocksLieInConventionalMemoryAndAreReused) {
    // Allocated outside a program, from the heap of the bottom process entry. A later run would
    // clear that heap.
    const pc::FarPtr a = farmalloc(320);
    const pc::FarPtr b = farmalloc(16);
    ASSERT_FALSE(a.is_null());
    ASSERT_FALSE(b.is_null());
    EXPECT_EQ(b.segment, a.segment + 20); // 320 bytes = 20 paragraphs
    EXPECT_LT(b.linear() + 16, pc::Machine::conventional_memory);
    pc::store16(a, 0xBEEF);
    EXPECT_EQ(pc::load16(a), 0xBEEF);
    EXPECT_TRUE(farmalloc(0).is_null());
    farfree(a);
    const pc::FarPtr c = farmalloc(100);
    // 100 bytes need 7 paragraphs, which fit into the 20 that were just freed at the front.
    EXPECT_EQ(c.segment, a.segment);
    EXPECT_TRUE(farmalloc(65536).is_null());
    // 8 is the DOS error for insufficient memory.
    EXPECT_EQ(dos().last_error(), 8);
}

TEST_F(Processes, StackFramesGrowDownFromTheTopOfTheDataSegmentAndAreGivenBack) {
    write("A/STACK.EXE", program_stub("t-stack"));
    write("C/BIN/STACK.EXE", program_stub("t-stack"));
    const auto r = dos().run("A:\\STACK.EXE", {"child"});
    ASSERT_EQ(r.end, RunOutcome::End::Exit) << r.error;
    // The parent takes four frames, its child four and the parent one more after the spawn.
    ASSERT_EQ(seen_frames.size(), 9u);
    const std::uint16_t parent = seen_frames[0].segment;
    const std::uint16_t child = seen_frames[4].segment;
    EXPECT_GT(child, parent) << "the child's frames are on its own stack";
    struct Case {
        std::size_t frame;
        std::uint16_t segment;
        std::uint16_t offset;
    } const cases[] = {
        /* 0 */ {0, parent, 0xFFF8}, // 7 bytes take 8
        /* 1 */ {1, parent, 0xFFE8}, // below the outer frame
        /* 2 */ {2, parent, 0xFFF4}, // where the inner one was
        /* 3 */ {3, parent, 0xFFFE},
        /* 4 */ {4, child, 0xFFF8},
        /* 5 */ {5, child, 0xFFE8},
        /* 6 */ {6, child, 0xFFF4},
        /* 7 */ {7, child, 0xFFFE},
        /* 8 */ {8, parent, 0xFFFC}, // below the frame still held when the child ran
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(seen_frames[c.frame].segment, c.segment);
        EXPECT_EQ(seen_frames[c.frame].offset, c.offset);
    }
    EXPECT_EQ(pc::current_machine().program_segment(), 0);
}

TEST_F(Processes, AStackRunIntoThePspEndsTheProgramAsAFailure) {
    write("A/DEEP.EXE", program_stub("t-stack-overflow"));
    const auto r = dos().run("A:\\DEEP.EXE", {});
    EXPECT_EQ(r.end, RunOutcome::End::Error);
    EXPECT_NE(r.error.find("stack overflow"), std::string::npos) << r.error;
    // The second frame threw in its constructor, so its place was not noted.
    ASSERT_EQ(seen_frames.size(), 1u);
    EXPECT_EQ(seen_frames[0].offset, 0x200);
    // The next program starts with the whole stack again.
    write("A/STACK.EXE", program_stub("t-stack"));
    EXPECT_EQ(dos().run("A:\\STACK.EXE", {}).end, RunOutcome::End::Exit);
    // The stack pointer belongs to the process entry, so a new program starts at the top whatever
    // the last one used.
    EXPECT_EQ(seen_frames[1].offset, 0xFFF8);
}

TEST_F(Processes, TheProgramSegmentHoldsThePspAndCommandTail) {
    dos().run("A:\\SETUP.EXE", {"/debug"});
    ASSERT_EQ(seen_segments.size(), 1u);
    const std::uint16_t psp = seen_segments[0];
    // The PSP can still be read after the program has ended, because the cleanup does not wipe its
    // memory.
    EXPECT_EQ(machine_.bus().read8(std::uint32_t{psp} << 4), 0xCD);
    EXPECT_EQ(machine_.bus().read8((std::uint32_t{psp} << 4) + 0x80), 7);
    std::string tail;
    // Reads one byte more than the length at 80h, to take in the carriage return that the length
    // leaves out.
    for (int i = 0; i < 8; ++i)
        tail += static_cast<char>(machine_.bus().read8((std::uint32_t{psp} << 4) + 0x81 + i));
    EXPECT_EQ(tail, " /debug\r");
}

} // namespace
} // namespace dos
