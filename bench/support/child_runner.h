#pragma once

// Runs a command in a fresh child process pinned to one core and measures
// it: wall time from fork to reaping, and the child's peak resident memory
// from the rusage that wait4 returns. A measurement is one discarded
// warm-up run and the median of the runs that follow.
//
// The kernel carries a process's memory high-water mark across exec, so a
// child's peak can never read below the peak this process had when it
// forked. Callers keep this process small while they measure (decode and
// compare pictures afterwards) and report BaselinePeakKiB(), the peak of a
// child that does nothing, as the floor under every figure.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace benchrun {

struct ChildOptions {
    int cpu = -1;                  // core to pin the child to; -1 leaves it free
    double limitSeconds = 600;     // a child running longer is killed and the run fails
    std::string stdoutPath = "/dev/null";
    std::string stderrPath = "/dev/null";
};

struct ChildRun {
    bool ok = false;        // exited with status 0 within the limit
    int status = -1;        // exit status, or 128 + signal, -1 when it could not start
    bool timedOut = false;
    double seconds = 0;     // wall time
    long peakKiB = 0;       // ru_maxrss of the child
};

// The program's path: argv0 itself when it holds a '/', else the first
// executable match on PATH; empty when there is none.
inline std::string ResolveProgram(const std::string& argv0) {
    if (argv0.find('/') != std::string::npos) return access(argv0.c_str(), X_OK) == 0 ? argv0 : std::string();
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        // An empty entry means the current directory.
        const std::string dir = end > start ? dirs.substr(start, end - start) : std::string(".");
        const std::string candidate = dir + "/" + argv0;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return std::string();
}

// One run of argv (argv[0] looked up on PATH when it holds no '/').
inline ChildRun RunChild(const std::vector<std::string>& argv, const ChildOptions& options = {}) {
    ChildRun run;
    if (argv.empty()) return run;
    const std::string program = ResolveProgram(argv[0]);
    if (program.empty()) return run;
    // Everything the child needs is prepared before the fork: between fork
    // and exec it only makes system calls.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    cpu_set_t set;
    CPU_ZERO(&set);
    if (options.cpu >= 0) CPU_SET(options.cpu, &set);

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) return run;
    if (pid == 0) {
        if (options.cpu >= 0 && sched_setaffinity(0, sizeof set, &set) != 0) _exit(126);
        const int out = open(options.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(options.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
        execve(program.c_str(), args.data(), environ);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    const auto deadline = start + std::chrono::duration<double>(options.limitSeconds);
    for (;;) {
        const pid_t got = wait4(pid, &status, WNOHANG, &usage);
        if (got == pid) break;
        if (got < 0 && errno != EINTR) return run;
        if (std::chrono::steady_clock::now() > deadline && !run.timedOut) {
            run.timedOut = true;
            kill(pid, SIGKILL);
        }
        // Reaping is checked often enough that the wait adds well under a
        // millisecond to a run.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKiB = usage.ru_maxrss;
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) run.status = 128 + WTERMSIG(status);
    run.ok = !run.timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

struct Measurement {
    bool ok = false;        // every counted run succeeded
    double seconds = 0;     // median wall time
    long peakKiB = 0;       // median peak resident memory
    int status = -1;        // status of the first failing run, 0 when all succeeded
    std::vector<double> runs;
};

inline double MedianOf(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// warmups runs discarded, then the median of repeats runs. Stops at the
// first failing run.
inline Measurement Measure(const std::vector<std::string>& argv, const ChildOptions& options = {},
                           int repeats = 5, int warmups = 1) {
    Measurement m;
    for (int i = 0; i < warmups; ++i) {
        const ChildRun r = RunChild(argv, options);
        if (!r.ok) {
            m.status = r.status;
            return m;
        }
    }
    std::vector<double> peaks;
    for (int i = 0; i < repeats; ++i) {
        const ChildRun r = RunChild(argv, options);
        if (!r.ok) {
            m.status = r.status;
            return m;
        }
        m.runs.push_back(r.seconds);
        peaks.push_back(static_cast<double>(r.peakKiB));
    }
    m.ok = !m.runs.empty();
    m.status = 0;
    m.seconds = MedianOf(m.runs);
    m.peakKiB = static_cast<long>(MedianOf(peaks));
    return m;
}

// Measure for several commands at once, their runs taken in turn (each
// command's warm-ups first, then one run of each per round), so that a
// change in the machine's speed during the measurement falls on all of
// them alike. A command stops at its first failing run; the others go on.
struct TurnCommand {
    std::vector<std::string> argv;
    ChildOptions options;
};
inline std::vector<Measurement> MeasureInTurn(const std::vector<TurnCommand>& commands, int repeats = 5,
                                              int warmups = 1) {
    std::vector<Measurement> m(commands.size());
    std::vector<std::vector<double>> peaks(commands.size());
    std::vector<bool> failed(commands.size(), false);
    auto run = [&](size_t k, bool counted) {
        if (failed[k]) return;
        const ChildRun r = RunChild(commands[k].argv, commands[k].options);
        if (!r.ok) {
            failed[k] = true;
            m[k].status = r.status;
            return;
        }
        if (!counted) return;
        m[k].runs.push_back(r.seconds);
        peaks[k].push_back(static_cast<double>(r.peakKiB));
    };
    for (int i = 0; i < warmups; ++i)
        for (size_t k = 0; k < commands.size(); ++k) run(k, false);
    for (int i = 0; i < repeats; ++i)
        for (size_t k = 0; k < commands.size(); ++k) run(k, true);
    for (size_t k = 0; k < commands.size(); ++k) {
        if (failed[k]) {
            m[k].ok = false;
            continue;
        }
        m[k].ok = !m[k].runs.empty();
        m[k].status = 0;
        m[k].seconds = MedianOf(m[k].runs);
        m[k].peakKiB = static_cast<long>(MedianOf(peaks[k]));
    }
    return m;
}

// Peak of a child that only starts and exits: the floor of every peak
// measured from this process at this moment.
inline long BaselinePeakKiB() {
    const ChildRun r = RunChild({"true"});
    return r.ok ? r.peakKiB : 0;
}

// The first core this process may run on, or -1; the pinned core of a
// measurement.
inline int FirstAllowedCpu() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return -1;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) return c;
    return -1;
}

// This program's own path, to run it again as a child; empty when the
// kernel does not tell.
inline std::string SelfPath() {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

// The core a benchmark pins its children to: ZORVA_BENCH_CPU when set,
// else the last core this process may run on; -1 when there is none.
inline int PinnedCpu() {
    if (const char* env = std::getenv("ZORVA_BENCH_CPU")) return std::atoi(env);
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return -1;
    for (int c = CPU_SETSIZE - 1; c >= 0; --c)
        if (CPU_ISSET(c, &set)) return c;
    return -1;
}

// The cores of a list such as "2-14" or "2,4,6-8"; empty when the text
// names none. Duplicates are dropped, the order kept.
inline std::vector<int> ParseCpuList(const std::string& text) {
    std::vector<int> cpus;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(',', at);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(at, end - at);
        at = end + 1;
        const size_t dash = item.find('-');
        char* stop = nullptr;
        const long lo = std::strtol(item.c_str(), &stop, 10);
        if (stop == item.c_str()) continue;
        long hi = lo;
        if (dash != std::string::npos) {
            const char* from = item.c_str() + dash + 1;
            hi = std::strtol(from, &stop, 10);
            if (stop == from) continue;
        }
        for (long c = lo; c <= hi && c < CPU_SETSIZE; ++c)
            if (c >= 0 && std::find(cpus.begin(), cpus.end(), int(c)) == cpus.end()) cpus.push_back(int(c));
    }
    return cpus;
}

// The cores a benchmark that runs several children at once pins them to,
// one child per core: ZORVA_BENCH_CPUS when it names any, else the one
// core of PinnedCpu().
inline std::vector<int> PinnedCpus() {
    if (const char* env = std::getenv("ZORVA_BENCH_CPUS")) {
        std::vector<int> cpus = ParseCpuList(env);
        if (!cpus.empty()) return cpus;
    }
    return {PinnedCpu()};
}

}  // namespace benchrun
