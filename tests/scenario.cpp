/*
 * Runs kineta-pc as a child process and hands tests what it left: exit status, captured output,
 * screen text, JSON report and NVRAM words. A test usually makes a TempDir, has new_pc create a PC
 * folder in it, then calls run_pc; both go through kineta_pc. Results come back as copies in
 * memory, while the files themselves last until the TempDir is destroyed, so it must outlive the
 * paths taken from it.
 */
#include "tests/scenario.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace scenario {

// The status keeps the value Result starts with when fork fails, the deadline passes or a signal
// ends the child; after a failed fork or a timeout both texts stay unread too.
Result kineta_pc(const std::vector<std::string>& args, const fs::path& cwd,
                 const std::map<std::string, std::string>& env) {
    // A folder apart from cwd, so the captured output never turns up among the files a test looks
    // at. It goes at return, after both files have been read.
    TempDir capture;
    const fs::path out_path = capture / "stdout", err_path = capture / "stderr";
    std::vector<std::string> argv_text = {KINETA_PC};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : argv_text)
        argv.push_back(arg.data());
    // execv needs the closing null. The pointers lead into argv_text's strings, so that vector
    // must not change from here on.
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit, not exit: the child must not flush stdio buffers copied from the test process. A
        // failed setup or exec shows up as status 127.
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0 || chdir(cwd.c_str()) != 0)
            _exit(127);
        for (const auto& [name, value] : env)
            setenv(name.c_str(), value.c_str(), 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    Result result;
    if (child < 0) return result;
    int wait_status = 0;
    // Output goes to files, not pipes, so a talkative child cannot block while this loop merely
    // polls for its end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
        const pid_t done = waitpid(child, &wait_status, WNOHANG);
        if (done == child) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // Even a killed child has to be waited for, or it stays as a zombie.
            waitpid(child, &wait_status, 0);
            ADD_FAILURE() << "kineta-pc did not end within a minute";
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    return result;
}

TempDir::TempDir() {
    std::random_device random;
    const fs::path base = fs::temp_directory_path();
    for (;;) {
        path_ = base / ("kineta-scenario-" + std::to_string(random()));
        // False means the name is taken, so another number is drawn; other errors throw and end
        // the loop.
        if (fs::create_directory(path_)) break;
    }
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

// Two listings of an unchanged tree compare equal. Links are tested first because is_directory and
// is_regular_file look through them at the target.
std::map<std::string, std::string> tree_listing(const fs::path& root) {
    std::map<std::string, std::string> listing;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().lexically_relative(root).generic_string();
        // A link or a special file is listed as what it is, never read: it may be endless.
        if (entry.is_symlink()) {
            listing[name] = "link " + fs::read_symlink(entry.path()).string();
            continue;
        }
        if (!entry.is_directory() && !entry.is_regular_file()) {
            listing[name] = "special";
            continue;
        }
        if (entry.is_directory()) {
            listing[name] = "dir";
            continue;
        }
        const std::string bytes = read_file(entry.path());
        std::ostringstream text;
        // The time makes a rewrite with identical bytes count as a change.
        text << bytes.size() << " " << std::hash<std::string>{}(bytes) << " "
             << entry.last_write_time().time_since_epoch().count();
        listing[name] = text.str();
    }
    return listing;
}

// A file that cannot be opened reads as empty, the same as one without bytes.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

nlohmann::json read_json(const fs::path& path) {
    const std::string text = read_file(path);
    // With exceptions off, bad or empty text gives a discarded value instead of a throw.
    return nlohmann::json::parse(text, nullptr, false);
}

// The output names are fixed, so a second run in the same dir writes over the first one's files;
// the earlier PcRun keeps its own copies.
PcRun run_pc(const TempDir& dir, const fs::path& pc, const std::string& keys,
             const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"run",      pc.string(),
                                     "--keys",   keys,
                                     "--screen", (dir / "screen.txt").string(),
                                     "--report", (dir / "report.json").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    PcRun run;
    run.result = kineta_pc(args, dir.path());
    run.screen = read_file(dir / "screen.txt");
    run.report = read_json(dir / "report.json");
    return run;
}

bool has(const std::string& text, std::string_view what) {
    return text.find(what) != std::string::npos;
}

// Low byte first: 8A C5 becomes 0xC58A. The unsigned char casts stop bytes from 0x80 up from
// sign-extending into the other half. 128 bytes give 64 words, an odd last byte is dropped, and a
// missing file gives none.
std::vector<std::uint16_t> nvram_words(const fs::path& pc) {
    const std::string bytes = read_file(pc / "nvram" / "switcher-eeprom.bin");
    std::vector<std::uint16_t> words;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        words.push_back(static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[i]) |
                                                   static_cast<unsigned char>(bytes[i + 1]) << 8));
    return words;
}

fs::path fixture(const std::string& name) {
    return fs::path(KINETA_FIXTURES) / name;
}

// A failed creation marks the test as failed but still returns the path, so the caller runs on.
fs::path new_pc(const TempDir& dir, const std::string& name, const std::string& template_name) {
    const fs::path pc = dir / name;
    const Result made = kineta_pc({"new", pc.string(), "--template", template_name}, dir.path());
    EXPECT_EQ(made.status, 0) << made.err;
    return pc;
}

} // namespace scenario
