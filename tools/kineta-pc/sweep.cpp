/*
 * Runs the cases of a plan in parallel child processes and turns their reports into a table, a
 * JSON file and a page; it also merges such JSON files. `sweep_main` reads the plan, cuts out the
 * shard, checks the options and hands the cases to a `Sweeper`. Its worker threads each take the
 * next index, copy the PC, start the child, wait for it and store the result in that case's slot,
 * so results come out in plan order. Meanwhile the main thread waits for signals, and the last
 * worker to finish wakes it with SIGUSR1. One mutex guards the state they share, including the
 * list of running children.
 */
#include "tools/kineta-pc/sweep.h"

#include "tools/kineta-pc/html_page.h"
#include "tools/kineta-pc/output_file.h"
#include "tools/kineta-pc/pc_folder.h"
#include "tools/kineta-pc/run.h"
#include "tools/kineta-pc/sweep_copy.h"
#include "tools/kineta-pc/sweep_plan.h"
#include "tools/kineta-pc/sweep_results.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <system_error>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace launcher {

namespace {

// Where each case's files go: its PC copy, and its report, screen and page.
struct CasePlaces {
    fs::path pc;
    fs::path reports;
};

// Gives an empty string when the file is missing or has no text, which `collect` takes as the sign
// to use its own error message instead.
std::string last_line(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last;
}

// Ctrl+C and SIGTERM stop the sweep; SIGUSR1 tells the main thread the workers are done.
sigset_t sweep_signals() {
    sigset_t set;
    // The same set is used three times: `run` blocks it, `sigwait` waits on it, and `spawn` gives
    // its signals back their default action in the child. A signal added here changes all three.
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGUSR1);
    return set;
}

// A child kineta-pc with its output in files of `reports`.
pid_t spawn(const fs::path& self, const std::vector<std::string>& args, const fs::path& reports) {
    std::vector<std::string> words{self.string()};
    words.insert(words.end(), args.begin(), args.end());
    // `argv` points into the strings of `words`, so it is filled only once `words` is complete: a
    // later insertion could move the strings and leave the pointers dangling.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A child that reads standard input gets end of file at once instead of competing with its
    // siblings for the terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string out = (reports / "out.txt").string(), err = (reports / "err.txt").string();
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The sweep's threads hold these signals blocked; the run must get them as a run does.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, ours;
    // A child inherits the blocked mask of the thread that starts it, and ignored signals stay
    // ignored across an exec. The empty mask and the default actions undo both, so the SIGINT sent
    // by `run` gets through.
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    ours = sweep_signals();
    posix_spawnattr_setsigdefault(&attributes, &ours);
    // Without these flags posix_spawn disregards the mask and the default set given above.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    // posix_spawn returns the error number itself rather than setting errno. The result is kept
    // until both objects are destroyed, so that they are released on failure too.
    const int failed = posix_spawn(&pid, self.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) throw std::runtime_error("cannot start " + self.string());
    return pid;
}

std::vector<std::string> child_args(const SweepCase& c, const CasePlaces& places) {
    std::vector<std::string> args{"run", places.pc.string(), "--quiet"};
    if (c.keys) args.insert(args.end(), {"--keys", *c.keys});
    if (c.keys_file) args.insert(args.end(), {"--keys-file", c.keys_file->string()});
    if (c.start) args.insert(args.end(), {"--start", *c.start});
    args.insert(args.end(), {"--report", (places.reports / "report.json").string(), "--screen",
                             (places.reports / "screen.txt").string()});
    // The "--" divides the launcher's own options from the case's arguments, so that an argument
    // such as "--quiet" there is not taken for an option of the launcher.
    if (!c.args.empty()) {
        args.push_back("--");
        args.insert(args.end(), c.args.begin(), c.args.end());
    }
    return args;
}

// The result of a case that has no report to read: it still carries the name and the expectations,
// so the case appears in the table with the reason.
CaseResult unrun(const SweepCase& c, const std::string& why) {
    CaseResult r;
    r.name = c.name;
    r.expect = expectations_json(c.expect);
    r.error = why;
    return r;
}

// Judges a finished child by its report, not by its exit status: a nonzero status with a readable
// summary is no error here, only stored. A missing report, broken JSON or a bad summary ends in
// the handler, which prefers the child's last words in err.txt to the exception's text.
CaseResult collect(const SweepCase& c, const CasePlaces& places, int status, bool kept) {
    CaseResult r;
    r.name = c.name;
    r.status = status;
    r.expect = expectations_json(c.expect);
    const fs::path report = places.reports / "report.json";
    try {
        std::ifstream in(report, std::ios::binary);
        if (!in) throw std::runtime_error("no report");
        const auto json = nlohmann::ordered_json::parse(in);
        r.summary = summary_from_json(json.at("summary"));
        if (kept) {
            // The case's own page, as `run --html` makes it, for the sweep's page to link to.
            const fs::path page = places.reports / "report.html";
            std::ofstream out(page, std::ios::binary | std::ios::trunc);
            out << html_page(json);
            if (out) r.html = fs::absolute(page).string();
        }
    } catch (const std::exception& bad) {
        const std::string said = last_line(places.reports / "err.txt");
        r.error = "kineta-pc exited with status " + std::to_string(status) + ": " +
                  (said.empty() ? std::string(bad.what()) : said);
    }
    // Expectations are checked whenever a summary was read, even if making the page failed
    // afterwards.
    if (r.summary) r.failures = unmet(c.expect, *r.summary);
    // The path is given for an unreadable report too, so that it can be looked into.
    if (kept && fs::exists(report)) r.report = fs::absolute(report).string();
    return r;
}

// Removes the temporary folder of the cases, whatever way the sweep ends.
class TemporaryFolder {
  public:
    TemporaryFolder() {
        // mkdtemp replaces the X's in place with a unique ending, so it needs a writable string,
        // and `pattern` holds the real path afterwards.
        std::string pattern = (fs::temp_directory_path() / "kineta-sweep-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
    }
    ~TemporaryFolder() {
        // The error_code form keeps a failed removal from throwing out of the destructor, which
        // could end the program during another exception.
        std::error_code error;
        fs::remove_all(path_, error);
    }
    // A copy would remove the same folder a second time, while the other object still uses it.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

void write_outputs(const std::vector<CaseResult>& results, const std::optional<fs::path>& json,
                   const std::optional<fs::path>& html) {
    if (json) {
        std::ofstream out(*json, std::ios::binary | std::ios::trunc);
        write_results(results, out);
        if (!out) throw std::runtime_error("cannot write " + json->string());
    }
    if (html) {
        std::ofstream out(*html, std::ios::binary | std::ios::trunc);
        out << results_page(results, *html);
        if (!out) throw std::runtime_error("cannot write " + html->string());
    }
}

// The progress line, on a terminal only: cases done, failing so far, the time left.
class Progress {
  public:
    Progress(std::ostream& err, std::size_t total)
        : err_(err), total_(total), shown_(isatty(STDERR_FILENO)),
          start_(std::chrono::steady_clock::now()) {}
    void update(std::size_t done, std::size_t failing) {
        if (!shown_) return;
        // Elapsed wall time per finished case times the cases left, so parallel work is already
        // counted in. With 10 of 40 done after 30 s it shows 90 s. Before the first case ends
        // there is no rate, and 0 avoids a division by zero.
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        const double left =
            done ? elapsed / static_cast<double>(done) * static_cast<double>(total_ - done) : 0.0;
        // Returns to the start of the line and erases it first, so a shorter line leaves no
        // remains of a longer one.
        err_ << "\r\033[Ksweep: " << done << "/" << total_ << " done, " << failing
             << " failing, about " << static_cast<long>(left + 0.5) << " s left" << std::flush;
    }
    ~Progress() {
        if (shown_) err_ << "\r\033[K" << std::flush;
    }

  private:
    std::ostream& err_;
    std::size_t total_;
    bool shown_;
    std::chrono::steady_clock::time_point start_;
};

// `results` holds only the cases that have a result, in plan order, so after an interrupt it can
// be shorter than the plan.
struct Swept {
    std::vector<CaseResult> results;
    bool interrupted = false;
};

// The cases run by `jobs` worker threads, each taking the next case and doing all of it: its
// copy, its child kineta-pc, its results. The main thread only takes the signals: a Ctrl+C
// (or SIGTERM) lets no new case start and passes the interrupt on to the running ones.
class Sweeper {
  public:
    // Keeps references to `cases` and `options`, which must outlive it. `copies_` is built from
    // `work_`, so `work_` has to stay declared before it. Reading /proc/self/exe makes the
    // children run this very program, wherever it was started from.
    Sweeper(const std::vector<SweepCase>& cases, const SweepOptions& options, fs::path work,
            std::optional<fs::path> reports, std::ostream& err)
        : cases_(cases), options_(options), work_(std::move(work)), reports_(std::move(reports)),
          copies_(cases, work_ / ".bases"), self_(fs::read_symlink("/proc/self/exe")),
          progress_(err, cases.size()), results_(cases.size()) {}

    Swept run() {
        // hardware_concurrency may return 0 when the number is unknown, and at least one worker is
        // needed.
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const auto jobs = static_cast<std::size_t>(options_.jobs ? options_.jobs : cores);
        // Without cases there would be no worker to send SIGUSR1, and the wait below would go on
        // forever.
        if (cases_.empty()) return {};
        progress_.update(0, 0);
        const sigset_t signals = sweep_signals();
        sigset_t before;
        // Must come before the first thread starts, because threads inherit the mask. A worker
        // without it could receive a Ctrl+C itself, and the default action would end the whole
        // process with its children still running.
        pthread_sigmask(SIG_BLOCK, &signals, &before);
        main_thread_ = pthread_self();
        std::vector<std::thread> workers;
        try {
            // No more workers than cases: 8 jobs and 3 cases make 3 threads.
            for (std::size_t i = 0; i < std::min(jobs, cases_.size()); ++i) {
                {
                    const std::lock_guard lock(mutex_);
                    // Counted before the thread exists. A worker that finished before being
                    // counted would take the unsigned count below 0.
                    ++workers_left_;
                }
                workers.emplace_back([this] { work(); });
            }
        } catch (const std::system_error&) {
            // Fewer threads than asked for: the ones there are do the work.
            const std::lock_guard lock(mutex_);
            // Takes back the count of the thread that did not start. If the earlier workers have
            // already finished, none of them saw the count reach 0, so the main thread signals
            // itself; the signal is blocked and stays pending until `sigwait` takes it.
            if (--workers_left_ == 0 && !workers.empty()) pthread_kill(main_thread_, SIGUSR1);
            if (workers.empty()) {
                pthread_sigmask(SIG_SETMASK, &before, nullptr);
                throw std::runtime_error("cannot start the sweep's threads");
            }
        }
        for (;;) {
            int signal = 0;
            // Takes a signal as an ordinary return value, not in a handler, so the code after it
            // may lock the mutex.
            sigwait(&signals, &signal);
            const std::lock_guard lock(mutex_);
            if (signal == SIGUSR1) {
                // The count decides, not the signal: early workers can use up the cases and bring
                // the count to 0 before a later thread has been counted.
                if (workers_left_ == 0) break;
                continue;
            }
            // The loop goes on after a stop, since the workers must still wait for their children
            // and collect the results. A SIGTERM is passed on as SIGINT too, and a second Ctrl+C
            // sends it again to those still running.
            stopped_ = true;
            for (const pid_t pid : running_)
                kill(pid, SIGINT);
        }
        for (std::thread& worker : workers)
            worker.join();
        // An interrupt that came after the last case ended still ends the sweep as one.
        const timespec now{0, 0};
        while (sigtimedwait(&signals, nullptr, &now) > 0)
            stopped_ = true;
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        Swept swept;
        swept.interrupted = stopped_;
        // The workers are joined, so the slots can be read without the lock. An empty slot is a
        // case no worker took before the stop.
        for (std::size_t i = 0; i < cases_.size(); ++i)
            if (results_[i]) swept.results.push_back(std::move(*results_[i]));
        return swept;
    }

  private:
    void work() {
        for (;;) {
            std::size_t i = 0;
            {
                // Held only to take an index. `run_case` runs without the lock, or the cases would
                // run one after another.
                const std::lock_guard lock(mutex_);
                if (stopped_ || next_ == cases_.size()) break;
                i = next_++;
            }
            CaseResult result = run_case(cases_[i]);
            const std::lock_guard lock(mutex_);
            if (result.failed()) ++failing_;
            results_[i] = std::move(result);
            progress_.update(++done_, failing_);
        }
        const std::lock_guard lock(mutex_);
        // Only the last worker to leave wakes the main thread. The mutex makes the decrement and
        // the test one step, so two workers cannot both take themselves for the last.
        if (--workers_left_ == 0) pthread_kill(main_thread_, SIGUSR1);
    }

    CaseResult run_case(const SweepCase& c) {
        // With `--html out/t.html` and no `--keep`, case "a" has its PC in the temporary folder
        // under a/pc and its reports in out/t-cases/a. With `--keep` both are in the case's folder
        // there, the PC in its "pc" subfolder.
        const fs::path home = options_.keep ? *options_.keep / c.name : work_ / c.name;
        const CasePlaces places{home / "pc", reports_ ? *reports_ / c.name : home};
        CaseResult result;
        try {
            // Clears what an earlier sweep left beside the same output file; an old report.json
            // could otherwise be read as this run's. It must come before the copy is made, since
            // the reports folder can contain the PC folder.
            fs::remove_all(places.reports);
            fs::create_directories(places.reports);
            fs::create_directories(home);
            copies_.make(c, places.pc);
            const int status = run_child(c, places);
            // Only a case that was not started gives a negative status; a child's own is 0 or
            // more.
            result = status < 0 ? unrun(c, "interrupted before it started")
                                : collect(c, places, status, reports_.has_value());
        } catch (const std::exception& bad) {
            // An exception leaving a thread's function would end the whole program, so it becomes
            // the result of this one case.
            result = unrun(c, std::string("could not run: ") + bad.what());
        }
        if (!options_.keep) {
            // Without a folder for the reports nothing of the case is needed any more.
            std::error_code error;
            // Done after `collect` has read the reports. Removing each copy at once keeps the disk
            // use near that of the running cases; a failure is ignored, as the temporary folder is
            // removed at the end.
            fs::remove_all(reports_ ? places.pc : home, error);
        }
        return result;
    }

    // The case's kineta-pc run, to its end: its exit status, or -1 when the sweep was
    // stopped before it could start.
    int run_child(const SweepCase& c, const CasePlaces& places) {
        pid_t pid = 0;
        {
            // Started and listed at once, so that a stop reaches every child there is.
            const std::lock_guard lock(mutex_);
            if (stopped_) return -1;
            pid = spawn(self_, child_args(c, places), places.reports);
            running_.insert(pid);
        }
        int status = 0;
        // Waits without the lock, so other workers can start children and the main thread can pass
        // on a stop. A wait broken off by a signal is repeated.
        while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
        }
        const std::lock_guard lock(mutex_);
        running_.erase(pid);
        // A child ended by a signal gets 128 plus its number, as in a shell: SIGKILL, 9, gives
        // 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    const std::vector<SweepCase>& cases_;
    const SweepOptions& options_;
    const fs::path work_;
    const std::optional<fs::path> reports_;
    // Shared by the workers and used without the mutex, so its `make` has to cope with several
    // calls at once.
    const CaseCopies copies_;
    const fs::path self_;
    // Set before the first worker starts and not changed afterwards, so workers read it without
    // the lock.
    pthread_t main_thread_{};

    std::mutex mutex_; // guards everything below
    Progress progress_;
    std::vector<std::optional<CaseResult>> results_;
    std::set<pid_t> running_;
    // `next_` is the first case not yet taken and does not pass the number of cases; `failing_` <=
    // `done_` <= `next_` holds whenever the mutex is free.
    std::size_t next_ = 0, done_ = 0, failing_ = 0, workers_left_ = 0;
    bool stopped_ = false;
};

// Where the reports stay: --keep DIR, else beside the --html or --json file.
std::optional<fs::path> reports_folder(const SweepOptions& options) {
    if (options.keep) return options.keep;
    // The page wins when both files are given: out/sweep.html and out/all.json put the reports in
    // out/sweep-cases. With neither, the reports stay in the temporary folder and go with it.
    const auto& file = options.html ? options.html : options.json;
    if (!file) return std::nullopt;
    return file->parent_path() / (file->stem().string() + "-cases");
}

} // namespace

std::optional<std::pair<unsigned, unsigned>> parse_shard(const std::string& text) {
    const auto slash = text.find('/');
    // Refuses "3", "/3" and "3/". In "1/2/3" the second part is "2/3", which the digit check
    // refuses.
    if (slash == std::string::npos || slash == 0 || slash + 1 == text.size()) return std::nullopt;
    const std::string k = text.substr(0, slash), n = text.substr(slash + 1);
    auto digits = [](const std::string& s) {
        // At most six digits keeps the value within 999999, so stoul cannot overflow and the cast
        // to unsigned loses nothing.
        return s.size() <= 6 &&
               std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(k) || !digits(n)) return std::nullopt;
    const unsigned kv = static_cast<unsigned>(std::stoul(k)),
                   nv = static_cast<unsigned>(std::stoul(n));
    // Refusing K below 1 and above N also rules out N = 0, on which `shard_slice` would divide by
    // zero.
    if (kv < 1 || kv > nv) return std::nullopt;
    return std::pair{kv, nv};
}

std::pair<std::size_t, std::size_t> shard_slice(std::size_t count, unsigned k, unsigned n) {
    // Multiplying before dividing makes the end of one slice the start of the next, so no case is
    // lost or run twice. Ten cases in 3 shards give [0, 3), [3, 6) and [6, 10); with fewer cases
    // than shards some slices are empty. Needs 1 <= k <= n.
    return {count * (k - 1) / n, count * k / n};
}

int sweep_main(const SweepOptions& options, std::ostream& out, std::ostream& err) {
    std::vector<SweepCase> cases = read_plan(options.plan);
    if (options.shard) {
        const auto shard = parse_shard(*options.shard);
        if (!shard)
            throw InputError("--shard " + *options.shard + ": must be K/N with 1 <= K <= N");
        // Slices follow the order of the plan, so the shards fit together only if each is run with
        // the same plan.
        const auto [first, last] = shard_slice(cases.size(), shard->first, shard->second);
        cases = std::vector<SweepCase>(cases.begin() + static_cast<std::ptrdiff_t>(first),
                                       cases.begin() + static_cast<std::ptrdiff_t>(last));
    }
    // These calls come before the first case starts, so a path they refuse ends the command before
    // any work is done.
    check_writable(options.json, "--json");
    check_writable(options.html, "--html");
    if (options.keep) {
        std::error_code error;
        // `run_case` clears each case's folder under this one, so a folder that already holds
        // something is refused rather than partly erased.
        if (fs::exists(*options.keep, error) &&
            !(fs::is_directory(*options.keep, error) && fs::is_empty(*options.keep, error)))
            throw InputError("--keep " + options.keep->string() + ": must be missing or empty");
        fs::create_directories(*options.keep);
    }
    // Needed with `--keep` too, because the base copies live in it. Declared before the Sweeper,
    // it outlives the workers and is removed even when something below throws.
    const TemporaryFolder work;
    std::optional<fs::path> reports = reports_folder(options);
    if (reports) reports = fs::absolute(*reports);
    // The Sweeper is a temporary, so it is gone at the end of this statement and its progress line
    // is erased before the table is written.
    const Swept swept = Sweeper(cases, options, work.path(), reports, err).run();
    // An interrupted sweep writes no table, JSON or page, so a partial result cannot pass for a
    // whole one.
    if (swept.interrupted) {
        err << "kineta-pc: sweep interrupted after " << swept.results.size() << " of "
            << cases.size() << " cases\n";
        return exit_interrupted;
    }
    write_table(swept.results, out);
    write_outputs(swept.results, options.json, options.html);
    return sweep_status(swept.results);
}

int sweep_merge_main(const MergeOptions& options, std::ostream& out, std::ostream&) {
    std::vector<CaseResult> results;
    // Maps each case name to the input it came from, so that a repeated case can be reported with
    // both files. A name given twice in one file is refused as well.
    std::map<std::string, std::string> from;
    for (const std::string& name : options.inputs) {
        const fs::path input(name);
        std::ifstream in(input, std::ios::binary);
        if (!in) throw InputError(input.string() + ": cannot be read");
        std::vector<CaseResult> read;
        try {
            read = read_results(in, input.string());
        } catch (const std::runtime_error& bad) {
            // Bad content in an input is rethrown as an InputError, the same kind as a file that
            // cannot be read.
            throw InputError(bad.what());
        }
        for (CaseResult& r : read) {
            if (auto [it, fresh] = from.emplace(r.name, input.string()); !fresh)
                throw InputError("case '" + r.name + "' is in " + it->second + " and in " +
                                 input.string());
            results.push_back(std::move(r));
        }
    }
    check_writable(options.json, "--json");
    check_writable(options.html, "--html");
    // Sorting by name makes the output independent of the order of the inputs; names are unique by
    // now, so there are no ties. A sweep's own table keeps the plan's order instead.
    std::sort(results.begin(), results.end(),
              [](const CaseResult& a, const CaseResult& b) { return a.name < b.name; });
    write_table(results, out);
    write_outputs(results, options.json, options.html);
    return sweep_status(results);
}

} // namespace launcher
