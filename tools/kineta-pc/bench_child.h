// What the launcher's benchmarks share: the built kineta-pc started as a user starts it, as a
// child process with its standard streams on /dev/null, in a temporary folder of the
// benchmark's own that holds a fresh PC folder per run.
#pragma once

#include "tools/kineta-pc/pc_folder.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace bench {

// Installs with the defaults, then answers No to Windows' two questions.
inline constexpr const char* install_keys = "Up Enter Enter n Enter n Enter";

struct ChildRun {
    int status = -1; // the exit status; -1 when it did not start or did not exit
    double seconds = 0;
    double cpu_seconds = 0; // user and system time of the child
    long peak_rss_kb = 0;
};

// Runs `program` with `args` and waits for it, timed from before the fork to its end.
inline ChildRun run_child(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> text = {program};
    text.insert(text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : text)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    ChildRun run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (child < 0) return run;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peak_rss_kb = usage.ru_maxrss;
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    run.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return run;
}

// A temporary folder removed with everything in it when the benchmark ends.
class Workspace {
  public:
    explicit Workspace(const std::string& name)
        : root_(std::filesystem::temp_directory_path() /
                (name + "-" + std::to_string(std::random_device{}()))) {
        std::filesystem::create_directories(root_);
    }
    ~Workspace() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    const std::filesystem::path& root() const { return root_; }

    // A fresh PC folder from the template "complete", in place of the previous one.
    std::filesystem::path fresh_pc() const {
        const std::filesystem::path pc = root_ / "pc";
        std::error_code ignored;
        std::filesystem::remove_all(pc, ignored);
        launcher::make_pc_folder(
            pc, launcher::find_template(launcher::templates_folder(), launcher::default_template));
        return pc;
    }

  private:
    std::filesystem::path root_;
};

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace bench
