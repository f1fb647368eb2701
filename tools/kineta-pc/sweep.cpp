#include "tools/kineta-pc/sweep.h"

#include "tools/kineta-pc/html_page.h"
#include "tools/kineta-pc/pc_folder.h"
#include "tools/kineta-pc/run.h"
#include "tools/kineta-pc/sweep_plan.h"
#include "tools/kineta-pc/sweep_results.h"

#include <fcntl.h>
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
#include <ostream>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace launcher {

namespace {

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The entry of `folder` named `name` without regard to case, or where a new one goes.
fs::path entry_in(const fs::path& folder, const std::string& name) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (upper(entry.path().filename().string()) == upper(name)) return entry.path();
    return folder / upper(name);
}

// A case's file edit applied to its PC copy: the drive folder and directories made as
// needed, names matched without regard to case as DOS does.
void apply_edit(const fs::path& pc, const FileEdit& edit) {
    fs::path at = entry_in(pc, edit.dos_path.substr(0, 1));
    std::vector<std::string> parts;
    std::string part;
    for (const char c : edit.dos_path.substr(3)) {
        if (c == '\\') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    if (parts.empty()) throw std::runtime_error(edit.dos_path + ": not a file");
    if (!edit.text) {
        for (const std::string& name : parts)
            at = entry_in(at, name);
        fs::remove(at);
        return;
    }
    fs::create_directories(at);
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        at = entry_in(at, parts[i]);
        fs::create_directories(at);
    }
    at = entry_in(at, parts.back());
    std::ofstream out(at, std::ios::binary | std::ios::trunc);
    out << *edit.text;
    if (!out) throw std::runtime_error("cannot write " + at.string());
}

void prepare_pc(const SweepCase& c, const fs::path& pc) {
    if (c.base_is_folder)
        fs::copy(c.base, pc, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    else
        make_pc_folder(pc, find_template(templates_folder(), c.base));
    std::ofstream machine(pc / machine_file_name, std::ios::binary | std::ios::trunc);
    machine << c.machine_toml;
    if (!machine) throw std::runtime_error("cannot write " + (pc / machine_file_name).string());
    machine.close();
    for (const FileEdit& edit : c.files)
        apply_edit(pc, edit);
}

// Where each case's files go: its PC copy, and its report, screen and page.
struct CasePlaces {
    fs::path pc;
    fs::path reports;
};

std::string last_line(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last;
}

// A child kineta-pc with its output in files of `reports`.
pid_t spawn(const fs::path& self, const std::vector<std::string>& args, const fs::path& reports) {
    std::vector<std::string> words{self.string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string out = (reports / "out.txt").string(), err = (reports / "err.txt").string();
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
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
    if (!c.args.empty()) {
        args.push_back("--");
        args.insert(args.end(), c.args.begin(), c.args.end());
    }
    return args;
}

CaseResult unrun(const SweepCase& c, const std::string& why) {
    CaseResult r;
    r.name = c.name;
    r.expect = expectations_json(c.expect);
    r.error = why;
    return r;
}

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
    if (r.summary) r.failures = unmet(c.expect, *r.summary);
    if (kept && fs::exists(report)) r.report = fs::absolute(report).string();
    return r;
}

// Removes the temporary folder of the cases, whatever way the sweep ends.
class TemporaryFolder {
  public:
    TemporaryFolder() {
        std::string pattern = (fs::temp_directory_path() / "kineta-sweep-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code error;
        fs::remove_all(path_, error);
    }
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

void check_writable(const std::optional<fs::path>& path, const char* option) {
    if (!path) return;
    std::error_code error;
    const bool existed = fs::exists(*path, error);
    std::ofstream out(*path, std::ios::binary | std::ios::app);
    if (!out) throw InputError(std::string(option) + " " + path->string() + ": cannot be written");
    out.close();
    if (!existed) fs::remove(*path, error);
}

// The progress line, on a terminal only: cases done, failing so far, the time left.
class Progress {
  public:
    Progress(std::ostream& err, std::size_t total)
        : err_(err), total_(total), shown_(isatty(STDERR_FILENO)),
          start_(std::chrono::steady_clock::now()) {}
    void update(std::size_t done, std::size_t failing) {
        if (!shown_) return;
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        const double left =
            done ? elapsed / static_cast<double>(done) * static_cast<double>(total_ - done) : 0.0;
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

volatile std::sig_atomic_t interrupted = 0;
extern "C" void on_interrupt(int) {
    interrupted = 1;
}

// Ctrl+C (or a SIGTERM) during the sweep: no new case starts, the running ones are told
// and waited for, and the sweep unwinds with the temporary folder removed.
class InterruptGuard {
  public:
    InterruptGuard() {
        interrupted = 0;
        struct sigaction action {};
        action.sa_handler = on_interrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: waitpid returns at once with EINTR
        sigaction(SIGINT, &action, &old_int_);
        sigaction(SIGTERM, &action, &old_term_);
    }
    ~InterruptGuard() {
        sigaction(SIGINT, &old_int_, nullptr);
        sigaction(SIGTERM, &old_term_, nullptr);
    }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

  private:
    struct sigaction old_int_ {};
    struct sigaction old_term_ {};
};

struct Swept {
    std::vector<CaseResult> results;
    bool interrupted = false;
};

Swept run_cases(const std::vector<SweepCase>& cases, const SweepOptions& options,
                const fs::path& work, const std::optional<fs::path>& reports, std::ostream& err) {
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const unsigned jobs =
        options.jobs ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    Swept swept;
    swept.results.resize(cases.size());
    std::vector<CasePlaces> places(cases.size());
    std::map<pid_t, std::size_t> running;
    std::size_t next = 0, done = 0, failing = 0;
    const InterruptGuard guard;
    Progress progress(err, cases.size());
    progress.update(0, 0);
    auto finished = [&](std::size_t i, CaseResult result) {
        swept.results[i] = std::move(result);
        if (!options.keep) {
            std::error_code error;
            fs::remove_all(work / cases[i].name / "pc", error);
        }
        ++done;
        if (swept.results[i].failed()) ++failing;
        progress.update(done, failing);
    };
    bool told = false;
    while (done < next || (next < cases.size() && !interrupted)) {
        while (!interrupted && next < cases.size() && running.size() < jobs) {
            const std::size_t i = next++;
            const SweepCase& c = cases[i];
            const fs::path home = options.keep ? *options.keep / c.name : work / c.name;
            places[i] = {home / "pc", reports ? *reports / c.name : home};
            try {
                fs::remove_all(places[i].reports);
                fs::create_directories(places[i].reports);
                fs::create_directories(home);
                prepare_pc(c, places[i].pc);
                running[spawn(self, child_args(c, places[i]), places[i].reports)] = i;
            } catch (const std::exception& bad) {
                finished(i, unrun(c, std::string("could not start: ") + bad.what()));
            }
        }
        if (running.empty()) continue;
        if (interrupted && !told) {
            // A Ctrl+C at the terminal reached them too; a signal sent to the sweep alone
            // did not.
            for (const auto& [pid, i] : running)
                kill(pid, SIGINT);
            told = true;
        }
        int status = 0;
        const pid_t pid = waitpid(-1, &status, 0);
        if (pid == -1) {
            if (errno == EINTR) continue;
            throw std::runtime_error("lost the cases' processes");
        }
        const auto it = running.find(pid);
        if (it == running.end()) continue;
        const std::size_t i = it->second;
        running.erase(it);
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        finished(i, collect(cases[i], places[i], code, reports.has_value()));
    }
    if (interrupted) {
        swept.interrupted = true;
        swept.results.resize(next); // the cases that had started, all finished
    }
    return swept;
}

// Where the reports stay: --keep DIR, else beside the --html or --json file.
std::optional<fs::path> reports_folder(const SweepOptions& options) {
    if (options.keep) return options.keep;
    const auto& file = options.html ? options.html : options.json;
    if (!file) return std::nullopt;
    return file->parent_path() / (file->stem().string() + "-cases");
}

} // namespace

std::optional<std::pair<unsigned, unsigned>> parse_shard(const std::string& text) {
    const auto slash = text.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == text.size()) return std::nullopt;
    const std::string k = text.substr(0, slash), n = text.substr(slash + 1);
    auto digits = [](const std::string& s) {
        return s.size() <= 6 &&
               std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(k) || !digits(n)) return std::nullopt;
    const unsigned kv = static_cast<unsigned>(std::stoul(k)),
                   nv = static_cast<unsigned>(std::stoul(n));
    if (kv < 1 || kv > nv) return std::nullopt;
    return std::pair{kv, nv};
}

std::pair<std::size_t, std::size_t> shard_slice(std::size_t count, unsigned k, unsigned n) {
    return {count * (k - 1) / n, count * k / n};
}

int sweep_main(const SweepOptions& options, std::ostream& out, std::ostream& err) {
    std::vector<SweepCase> cases = read_plan(options.plan);
    if (options.shard) {
        const auto shard = parse_shard(*options.shard);
        if (!shard)
            throw InputError("--shard " + *options.shard + ": must be K/N with 1 <= K <= N");
        const auto [first, last] = shard_slice(cases.size(), shard->first, shard->second);
        cases = std::vector<SweepCase>(cases.begin() + static_cast<std::ptrdiff_t>(first),
                                       cases.begin() + static_cast<std::ptrdiff_t>(last));
    }
    check_writable(options.json, "--json");
    check_writable(options.html, "--html");
    if (options.keep) {
        std::error_code error;
        if (fs::exists(*options.keep, error) &&
            !(fs::is_directory(*options.keep, error) && fs::is_empty(*options.keep, error)))
            throw InputError("--keep " + options.keep->string() + ": must be missing or empty");
        fs::create_directories(*options.keep);
    }
    const TemporaryFolder work;
    std::optional<fs::path> reports = reports_folder(options);
    if (reports) reports = fs::absolute(*reports);
    const Swept swept = run_cases(cases, options, work.path(), reports, err);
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
    std::map<std::string, std::string> from;
    for (const std::string& name : options.inputs) {
        const fs::path input(name);
        std::ifstream in(input, std::ios::binary);
        if (!in) throw InputError(input.string() + ": cannot be read");
        std::vector<CaseResult> read;
        try {
            read = read_results(in, input.string());
        } catch (const std::runtime_error& bad) {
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
    std::sort(results.begin(), results.end(),
              [](const CaseResult& a, const CaseResult& b) { return a.name < b.name; });
    write_table(results, out);
    write_outputs(results, options.json, options.html);
    return sweep_status(results);
}

} // namespace launcher
