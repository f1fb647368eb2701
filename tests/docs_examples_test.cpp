// Every runnable example of README.md and docs/*.md runs as written: each in a fresh folder,
// with the built kineta-pc on PATH, ending with the status and printing the lines it shows.
#include "tests/docs_examples.h"
#include "tests/scenario.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace fs = std::filesystem;

namespace scenario {
namespace {

struct ShellResult {
    // Stays -1 when fork fails, the time runs out or a signal ends the shell. No documented status
    // can equal it, since those are read as digits only.
    int status = -1;
    std::string output; // standard output and standard error, as a terminal shows them
};

// Runs `command` with bash in `cwd`, as a user's shell would: no terminal, standard input
// from /dev/null, a home of its own and kineta-pc first on PATH.
ShellResult shell(const std::string& command, const fs::path& cwd) {
    // A file, unlike a pipe, cannot fill up and block the command while the parent only waits. It
    // lies in the example's own folder, so it is removed after the command, before the next one
    // can see it.
    const fs::path output_path = cwd / ".output";
    const std::string launcher_dir = fs::path(KINETA_PC).parent_path().string();
    // This is the whole environment of the command; nothing of the test's own environment is
    // passed on.
    std::vector<std::string> env_text = {
        "PATH=" + launcher_dir + ":/usr/local/bin:/usr/bin:/bin", "HOME=" + cwd.string(),
        "XDG_DATA_HOME=" + (cwd / ".local/share").string(), "LANG=C.UTF-8"};
    std::vector<char*> env;
    // The pointers lead into the strings of `env_text`, which must not change or go away before
    // the exec. Building the list before the fork also leaves the child nothing to allocate.
    for (auto& entry : env_text)
        env.push_back(entry.data());
    env.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Descriptors 1 and 2 share one open file and so one write position, which keeps the two
        // streams in the order they were written. The output file is opened before chdir, so a
        // relative `cwd` still resolves from the parent's folder.
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0 ||
            chdir(cwd.c_str()) != 0)
            _exit(127);
        execle("/bin/bash", "bash", "-c", command.c_str(), nullptr, env.data());
        // Reached only when exec fails. _exit leaves without running the test program's exit
        // handlers or flushing its copied buffers a second time.
        _exit(127);
    }
    ShellResult result;
    if (child < 0) return result;
    int wait_status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // With WNOHANG, waitpid gives 0 while the child still runs and its pid once it has ended and
    // been reaped, so the loop can watch the deadline between polls.
    while (waitpid(child, &wait_status, WNOHANG) != child) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // Reaps the killed shell so that it does not remain as a zombie.
            waitpid(child, &wait_status, 0);
            ADD_FAILURE() << "did not end within a minute";
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
    result.output = read_file(output_path);
    fs::remove(output_path);
    return result;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

struct Doc {
    std::string name; // as the source tree names it: "docs/keys.md"
    DocBlocks blocks;
};

std::vector<Doc> docs() {
    const fs::path root = KINETA_SOURCE_DIR;
    std::vector<std::string> names = {"README.md"};
    for (const auto& entry : fs::directory_iterator(root / "docs"))
        if (entry.path().extension() == ".md")
            names.push_back("docs/" + entry.path().filename().string());
    // README.md keeps its place at the front. The rest are sorted because a directory iterator
    // gives no fixed order.
    std::sort(names.begin() + 1, names.end());
    std::vector<Doc> found;
    for (const std::string& name : names)
        found.push_back({name, find_doc_blocks(read_file(root / name))});
    return found;
}

TEST(DocsExamples, EveryExampleRunsAsWritten) {
    const std::vector<Doc> all = docs();
    std::vector<DocFile> files;
    std::size_t commands = 0;
    // Files are gathered from all documents before any example runs, so an example may use a file
    // that is shown on another page.
    for (const Doc& doc : all)
        files.insert(files.end(), doc.blocks.files.begin(), doc.blocks.files.end());
    for (const Doc& doc : all)
        for (const DocExample& example : doc.blocks.examples) {
            SCOPED_TRACE(doc.name + ":" + std::to_string(example.line));
            // One folder serves all commands of an example, so a later command finds the files an
            // earlier one made. Each command still gets a new bash: a `cd` or a shell variable
            // does not carry over.
            TempDir dir;
            for (const DocFile& file : files)
                write_file(dir / file.name, file.text);
            for (const DocCommand& command : example.commands) {
                SCOPED_TRACE(doc.name + ":" + std::to_string(command.line) + ": $ " +
                             command.command);
                ++commands;
                const ShellResult ran = shell(command.command, dir.path());
                // A mismatch is recorded without stopping, so the remaining commands and examples
                // still run and report.
                EXPECT_EQ(ran.status, command.status) << ran.output;
                if (!command.output.empty()) {
                    EXPECT_TRUE(output_matches(command.output, lines_of(ran.output)))
                        << "shown:\n"
                        << joined(command.output) << "printed:\n"
                        << ran.output;
                }
            }
        }
    // The docs hold examples (a lost marking would make this test pass on nothing).
    EXPECT_GE(commands, 10u);
}

// The numbers beside the Markdown lines are their line numbers, which the expectations on `line`
// below refer to.
TEST(DocsExamples, BlocksAreFoundAsMarked) {
    const std::string markdown = "# Title\n"
                                 "```console\n"           // 2
                                 "$ kineta-pc new mypc\n" // 3
                                 "made PC folder mypc from template complete\n"
                                 "$ kineta-pc run mypc --keys Down   # exit status 3\n" // 5
                                 "\n"
                                 "```\n"
                                 "```\n"
                                 "$ not run: a plain block\n"
                                 "```\n"
                                 "1. a list item\n"
                                 "   ```console\n" // 12
                                 "   $ kineta-pc templates \\\n"
                                 "   | head -1\n"
                                 "   bare ...\n"
                                 "   ```\n"
                                 "```file=install.keys\n"
                                 "Down Enter  # a comment\n"
                                 "```\n";
    const DocBlocks blocks = find_doc_blocks(markdown);
    // Two, not three: the fence right after the first block's closing one opens a plain block,
    // whose `$ ` line must not become a command.
    ASSERT_EQ(blocks.examples.size(), 2u);
    const DocExample& first = blocks.examples[0];
    EXPECT_EQ(first.line, 2u);
    ASSERT_EQ(first.commands.size(), 2u);
    EXPECT_EQ(first.commands[0].command, "kineta-pc new mypc");
    EXPECT_EQ(first.commands[0].line, 3u);
    EXPECT_EQ(first.commands[0].status, 0);
    EXPECT_EQ(first.commands[0].output,
              std::vector<std::string>{"made PC folder mypc from template complete"});
    EXPECT_EQ(first.commands[1].status, 3);
    EXPECT_EQ(first.commands[1].line, 5u);
    EXPECT_TRUE(first.commands[1].output.empty()) << "a blank line is not output";
    const DocExample& second = blocks.examples[1];
    EXPECT_EQ(second.line, 12u);
    ASSERT_EQ(second.commands.size(), 1u);
    // The fence's three spaces are taken off both lines, while the backslash and the newline
    // between them are kept for the shell.
    EXPECT_EQ(second.commands[0].command, "kineta-pc templates \\\n| head -1");
    EXPECT_EQ(second.commands[0].output, std::vector<std::string>{"bare ..."});
    ASSERT_EQ(blocks.files.size(), 1u);
    EXPECT_EQ(blocks.files[0].name, "install.keys");
    EXPECT_EQ(blocks.files[0].text, "Down Enter  # a comment\n");
}

TEST(DocsExamples, ShownOutputMustBeWhatIsPrinted) {
    using Lines = std::vector<std::string>;
    // `shown` is the documentation's side and may hold "..."; `printed` is taken literally. In
    // case 8 the dots stand at 11, and the rest "/mypc" fits once they have covered "/tmp/k", at
    // 17. In case 9 no position leaves exactly "/mypc". Case 11 fails because the text would have
    // to end in "!".
    struct Case {
        Lines shown, printed;
        bool matches;
    } cases[] = {
        {{"a", "b"}, {"a", "b"}, true},                                          // 0
        {{"a", "b"}, {"a", "c"}, false},                                         // 1
        {{"a"}, {"a", "b"}, false},                                              // 2: a line more
        {{"a", "b"}, {"a"}, false},                                              // 3: a line less
        {{"a", "...", "d"}, {"a", "b", "c", "d"}, true},                         // 4
        {{"a", "...", "d"}, {"a", "d"}, true},                                   // 5: no line
        {{"a", "..."}, {"a", "b"}, true},                                        // 6
        {{"...", "x"}, {"a", "b"}, false},                                       // 7
        {{"PC folder: .../mypc"}, {"PC folder: /tmp/k/mypc"}, true},             // 8
        {{"PC folder: .../mypc"}, {"PC folder: /tmp/k/oldpc"}, false},           // 9
        {{"status ... of ..."}, {"status 3 of 4"}, true},                        // 10
        {{"status ... of ...!"}, {"status 3 of 4"}, false},                      // 11
        {{"made PC folder mypc"}, {"made PC folder mypc from template"}, false}, // 12
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The index in a failure message is the number written beside the case.
        SCOPED_TRACE(i);
        EXPECT_EQ(output_matches(cases[i].shown, cases[i].printed), cases[i].matches);
    }
    // Trailing spaces and the carriage return go, and so do the two blank lines at the end.
    EXPECT_EQ(lines_of("a  \nb\r\n\n\n"), (Lines{"a", "b"}));
}

} // namespace
} // namespace scenario
