// Importing whole files and merging many files into one: the engine against
// `mutool merge -o out in...` and `qpdf --empty --pages in... -- out` on the
// same inputs, each as wall time and peak resident memory.
//
// Every run happens in a child process of its own, so that its peak memory
// is its own: the engine's work in a forked child (open, import every page
// in page mode, close, save to a file, _exit), a peer through fork and exec.
// The peak is the ru_maxrss that wait4 reports for that child; a child
// starts with the pages of this process mapped, so "base_MB" (this
// process's own peak) is the floor under every figure. Nothing heavy runs
// in this process before the last rows for that reason.
//
// Workloads, each as three rows (mutool, qpdf, then the engine with its
// ratios to both):
// - WholeFile: files of 1,000, 4,000 and 16,000 pages written at start
//   (each page with its own small content stream, one shared font, pages
//   under nodes of 100), and the same files with their objects in object
//   streams (qpdf --object-streams=generate, streams left uncompressed so
//   that only the object streams differ).
// - Growth: time and peak at 16,000 pages over those at 1,000, per tool.
// - Corpus: the first 20 and 400 corpus files (ZORVA_CORPUS) that are not
//   encrypted, that qpdf --check accepts without a warning and that have
//   pages, in name order; when fewer exist the list is used again from its
//   start ("distinct" says how many differ).
//
// - Host rows (run first, while this process is small), each run a fresh
//   process pinned to one core (ZORVA_BENCH_CPU, default the last core this
//   process may use), the engine's and mutool's runs in turn, one warm-up
//   each, the median of ZORVA_BENCH_REPEATS (default 5). The engine's
//   process is bench_import_host, a program that loads the shared library
//   with dlopen as an application does:
//   - Host/RealMerge:200: 200 real files, 100 of the sweep folder
//     (ZORVA_SWEEP) and 100 of the corpus, each hundred the middles of
//     equal stretches of its folder's candidates sorted by path (the other
//     folder makes up for one with fewer). A candidate is not encrypted,
//     passes qpdf --check without a warning, has pages and is merged alone
//     by mutool without an error. The host imports each file whole with
//     the default import flags, then saves; against `mutool merge -o out
//     f1 ... f200`. Counters as below plus save_s (the host's save alone)
//     and save_x_mutool (that over mutool's whole merge);
//     ZORVA_BENCH_MERGE_LIST names a file for the chosen list. Outputs go
//     to /dev/shm (ZORVA_BENCH_IMPORT_OUT names another folder, e.g. /tmp
//     to count the disk in).
//   - Host/WholeFile:4000: the generated 4,000-page file, the same way.
//   - Host/Startup: peaks of the host doing nothing, loading the library,
//     and loading it and importing page 1 of a generated one-page file;
//     library_MB and library_page_MB are the last two over the first.
//   Run them alone with --benchmark_filter=Host/ under taskset.
//
// Counters: s (median seconds), MB (median peak), pages (of the output,
// read by qpdf; labelled "pages differ" when fewer or more than src_pages,
// the sources' pages), check (1 when qpdf --check passes the output
// without a warning), x_mutool / x_qpdf (engine time over the peer's),
// MB_x_mutool / MB_x_qpdf (engine peak over the peer's). A missing peer
// skips its row with a message. A child running longer than
// ZORVA_BENCH_IMPORT_LIMIT seconds (default 600) is stopped and its row
// says so.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "../support/bench_inputs.h"
#include "../support/bench_timing.h"
#include "../support/child_figures.h"
#include "../support/child_runner.h"
#include "zorva.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int32_t kPageMode = static_cast<int32_t>(0x0FFFFFFE | ZORVA_IMPORT_AS_PAGE);
constexpr int kPagesPerNode = 100;

std::string Quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Exit status of a shell command, with its output in *output when given.
// Only for the checks around the measured runs.
int Shell(const std::string& command, std::string* output = nullptr) {
    std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        if (output) output->append(buf, n);
    const int status = ::pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t from = 0;
    while (from <= dirs.size()) {
        size_t to = dirs.find(':', from);
        if (to == std::string::npos) to = dirs.size();
        const std::string candidate = dirs.substr(from, to - from) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        from = to + 1;
    }
    return false;
}

// Pages of a PDF as qpdf counts them; -1 when qpdf cannot read it.
int PageCount(const std::string& path) {
    std::string out;
    if (Shell("qpdf --show-npages " + Quoted(path), &out) != 0) return -1;
    return std::atoi(out.c_str());
}

// 1 when qpdf --check passes the file without a warning, else 0.
int CheckedClean(const std::string& path) {
    std::string report;
    return Shell("qpdf --check " + Quoted(path), &report) == 0 && report.find("WARNING") == std::string::npos;
}

unsigned TimeLimit() {
    const char* env = std::getenv("ZORVA_BENCH_IMPORT_LIMIT");
    const long v = env ? std::strtol(env, nullptr, 10) : 0;
    return v > 0 && v < 86400 ? static_cast<unsigned>(v) : 600;
}

double OwnPeakMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// One folder for the generated inputs, the outputs and the children's
// logs; removed at exit.
class Scratch {
public:
    explicit Scratch(const char* parent = "/tmp") {
        std::string pattern = std::string(parent) + "/zorva_bench_import_XXXXXX";
        if (mkdtemp(pattern.data())) dir_ = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    bool Made() const { return !dir_.empty(); }

private:
    std::string dir_;
};

Scratch& Dir() {
    static Scratch scratch;
    return scratch;
}

// Where the host rows write their outputs: ZORVA_BENCH_IMPORT_OUT, else
// memory, so that the disk the machine shares (the engine's save syncs its
// file, mutool's does not) stays out of the figures; /tmp when there is no
// /dev/shm.
Scratch& OutputDir() {
    const char* env = std::getenv("ZORVA_BENCH_IMPORT_OUT");
    static Scratch out(env && *env ? env : "/dev/shm");
    return out.Made() ? out : Dir();
}

struct Outcome {
    bool ok = false;
    double seconds = 0;
    double peakMB = 0;
    std::string failure;
};

// Runs work() in a forked child with stdout and stderr in a log file and
// measures it from fork to reaping. work returns the child's exit status
// (an exec'd peer never returns). okStatus is a second accepted status.
template <class Work>
Outcome InChild(Work&& work, int okStatus = 0) {
    Outcome o;
    const std::string log = Dir().Path("child.log");
    std::fflush(nullptr);
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) {
        o.failure = std::string("fork: ") + std::strerror(errno);
        return o;
    }
    if (pid == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::close(fd);
        }
        ::alarm(TimeLimit());  // survives exec
        ::_exit(work());
    }
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    o.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    o.peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    if (WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == okStatus)) {
        o.ok = true;
    } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
        o.failure = "did not finish in " + std::to_string(TimeLimit()) + " s";
    } else {
        o.failure = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                      : "signal " + std::to_string(WTERMSIG(status));
        o.failure += ": " + benchtiming::ReadWhole(log).substr(0, 300);
    }
    return o;
}

Outcome RunProgram(const std::vector<std::string>& argv, int okStatus = 0) {
    return InChild(
        [&] {
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            std::fprintf(stderr, "%s: %s\n", args[0], std::strerror(errno));
            return 127;
        },
        okStatus);
}

// The engine's merge as a host does it: every page of every file in page
// mode, then saved to out. A file that does not import is reported on
// stderr and skipped, as the page count shows.
int MergeWithEngine(const std::vector<std::string>& files, const std::string& out) {
    void* pdf = pdfNewPDF();
    if (!pdf || pdfCreateNewPDFA(pdf, out.c_str()) != -1) {
        std::fprintf(stderr, "no document\n");
        return 1;
    }
    pdfSetImportFlags(pdf, kPageMode);
    for (const std::string& f : files) {
        if (pdfOpenImportFileA(pdf, f.c_str(), 0, nullptr) != 0 || pdfImportPDFFile(pdf) <= 0)
            std::fprintf(stderr, "%s: %s\n", f.c_str(), pdfGetErrorMessage(pdf));
        pdfCloseImportFile(pdf);
    }
    if (pdfCloseFile(pdf) != -1) {
        std::fprintf(stderr, "%s\n", pdfGetErrorMessage(pdf));
        return 1;
    }
    pdfDeletePDF(pdf);
    return 0;
}

enum class Tool { Mutool, Qpdf, Engine };

const char* ToolName(Tool t) { return t == Tool::Mutool ? "mutool" : t == Tool::Qpdf ? "qpdf" : "zorva"; }

Outcome RunTool(Tool tool, const std::vector<std::string>& files, const std::string& out) {
    std::vector<std::string> argv;
    switch (tool) {
        case Tool::Mutool:
            argv = {"mutool", "merge", "-o", out};
            argv.insert(argv.end(), files.begin(), files.end());
            return RunProgram(argv);
        case Tool::Qpdf:
            argv = {"qpdf", "--empty", "--pages"};
            argv.insert(argv.end(), files.begin(), files.end());
            argv.insert(argv.end(), {"--", out});
            return RunProgram(argv, 3);  // 3: written with warnings
        case Tool::Engine:
            break;
    }
    return InChild([&] { return MergeWithEngine(files, out); });
}

// ---- Generated whole files ---------------------------------------------

// A PDF of `pages` pages written straight to path, so that this process
// stays small: pages under nodes of kPagesPerNode, each with its own
// content stream and the one shared font.
bool WritePages(const std::string& path, int pages) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const int nodes = (pages + kPagesPerNode - 1) / kPagesPerNode;
    const int size = 4 + nodes + 2 * pages;
    std::vector<size_t> offsets(static_cast<size_t>(size), 0);
    size_t at = 0;
    auto put = [&](const std::string& s) {
        std::fwrite(s.data(), 1, s.size(), f);
        at += s.size();
    };
    auto object = [&](int num, const std::string& body) {
        offsets[static_cast<size_t>(num)] = at;
        put(std::to_string(num) + " 0 obj\n" + body + "\nendobj\n");
    };
    auto ref = [](int num) { return std::to_string(num) + " 0 R"; };
    put("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
    object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int k = 0; k < nodes; ++k) kids += ref(4 + k) + " ";
    object(2, "<< /Type /Pages /MediaBox [0 0 612 792] /Kids [" + kids + "] /Count " + std::to_string(pages) +
                  " >>");
    object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (int k = 0; k < nodes; ++k) {
        const int first = k * kPagesPerNode, last = std::min(pages, first + kPagesPerNode);
        std::string nodeKids;
        for (int i = first; i < last; ++i) nodeKids += ref(4 + nodes + 2 * i) + " ";
        object(4 + k, "<< /Type /Pages /Parent 2 0 R /Kids [" + nodeKids + "] /Count " +
                          std::to_string(last - first) + " >>");
        for (int i = first; i < last; ++i) {
            const int page = 4 + nodes + 2 * i;
            object(page, "<< /Type /Page /Parent " + ref(4 + k) + " /Contents " + ref(page + 1) +
                             " /Resources << /Font << /F1 3 0 R >> >> >>");
            const std::string content = "0.85 0.9 1 rg 72 600 " + std::to_string(100 + i % 300) +
                                        " 80 re f\nBT /F1 24 Tf 72 720 Td (Page " + std::to_string(i + 1) +
                                        " of " + std::to_string(pages) + ") Tj ET\n";
            object(page + 1,
                   "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
        }
    }
    const size_t xref = at;
    put("xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n");
    char entry[32];
    for (int i = 1; i < size; ++i) {
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offsets[static_cast<size_t>(i)]);
        put(entry);
    }
    put("trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) +
        "\n%%EOF\n");
    return std::fclose(f) == 0;
}

// The whole-file input of `pages` pages, written on first use; empty with
// *why set when it cannot be made.
std::string WholeFile(int pages, bool objectStreams, std::string* why) {
    static std::map<std::pair<int, bool>, std::string> made;
    const auto key = std::make_pair(pages, objectStreams);
    if (auto it = made.find(key); it != made.end()) return it->second;
    if (!Dir().Made()) {
        *why = "no temporary folder";
        return {};
    }
    const std::string plain = Dir().Path("pages" + std::to_string(pages) + ".pdf");
    if (!made.count({pages, false})) {
        if (!WritePages(plain, pages)) {
            *why = "cannot write " + plain;
            return {};
        }
        made[{pages, false}] = plain;
    }
    if (!objectStreams) return plain;
    if (!OnPath("qpdf")) {
        *why = "the object-stream input is made by qpdf, which is not on PATH";
        return {};
    }
    const std::string packed = Dir().Path("pages" + std::to_string(pages) + "_objstm.pdf");
    if (!benchtiming::RunQuiet(
            {"qpdf", "--object-streams=generate", "--compress-streams=n", plain, packed})) {
        *why = "qpdf could not write " + packed;
        return {};
    }
    made[key] = packed;
    return packed;
}

// ---- Corpus files ------------------------------------------------------

struct CorpusFile {
    std::string path;
    int pages = 0;  // as qpdf counts them
};

const std::vector<CorpusFile>& MergeableFiles() {
    static const std::vector<CorpusFile> files = [] {
        std::vector<CorpusFile> out;
        if (!OnPath("qpdf")) return out;  // the checks below need it
        const char* env = std::getenv("ZORVA_CORPUS");
        const fs::path root = env ? env : ZORVA_CORPUS_DEFAULT;
        std::vector<std::string> all;
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(root, ec))
            if (e.is_regular_file() && e.path().extension() == ".pdf") all.push_back(e.path().string());
        std::sort(all.begin(), all.end());
        for (const std::string& f : all) {
            // --is-encrypted: 0 encrypted, 2 not encrypted.
            if (Shell("qpdf --is-encrypted " + Quoted(f)) != 2) continue;
            std::string report, pages;
            if (Shell("qpdf --check " + Quoted(f), &report) != 0 ||
                report.find("WARNING") != std::string::npos)
                continue;
            // qpdf cannot take pages from a file without any.
            if (Shell("qpdf --show-npages " + Quoted(f), &pages) == 0 && std::atoi(pages.c_str()) > 0)
                out.push_back({f, std::atoi(pages.c_str())});
        }
        return out;
    }();
    return files;
}

std::vector<CorpusFile> FirstFiles(size_t count) {
    const std::vector<CorpusFile>& all = MergeableFiles();
    std::vector<CorpusFile> out;
    for (size_t i = 0; !all.empty() && i < count; ++i) out.push_back(all[i % all.size()]);
    return out;
}

// ---- Rows ----------------------------------------------------------------

struct Figures {
    double seconds = 0;
    double peakMB = 0;
};

// Figures of the rows already run, by workload and tool, for the ratios
// and the growth rows.
std::map<std::string, std::map<Tool, Figures>>& Results() {
    static std::map<std::string, std::map<Tool, Figures>> results;
    return results;
}

// sourcePages: the pages the output should have.
void MeasureRow(benchmark::State& state, const std::string& workload, const std::vector<std::string>& files,
                int sourcePages, Tool tool) {
    if (tool != Tool::Engine && !OnPath(ToolName(tool))) {
        state.SkipWithError((std::string(ToolName(tool)) + " is not on PATH: row skipped").c_str());
        return;
    }
    const std::string out = Dir().Path(std::string("out_") + ToolName(tool) + ".pdf");
    std::vector<double> seconds, peaks;
    for (auto _ : state) {
        std::remove(out.c_str());
        const Outcome o = RunTool(tool, files, out);
        if (!o.ok) {
            state.SkipWithError((std::string(ToolName(tool)) + ": " + o.failure).c_str());
            break;
        }
        state.SetIterationTime(o.seconds);
        seconds.push_back(o.seconds);
        peaks.push_back(o.peakMB);
    }
    if (seconds.empty()) return;
    const Figures f{benchtiming::Median(seconds), benchtiming::Median(peaks)};
    auto& row = Results()[workload];
    row[tool] = f;
    state.counters["s"] = f.seconds;
    state.counters["MB"] = f.peakMB;
    const int pages = PageCount(out);
    state.counters["pages"] = pages;
    state.counters["src_pages"] = sourcePages;
    state.counters["check"] = CheckedClean(out);
    state.counters["base_MB"] = OwnPeakMB();
    if (pages != sourcePages) state.SetLabel("pages differ");
    std::remove(out.c_str());
    if (tool != Tool::Engine) return;
    for (Tool peer : {Tool::Mutool, Tool::Qpdf}) {
        const auto it = row.find(peer);
        if (it == row.end() || it->second.seconds <= 0 || it->second.peakMB <= 0) continue;
        const std::string name = ToolName(peer);
        state.counters["x_" + name] = f.seconds / it->second.seconds;
        state.counters["MB_x_" + name] = f.peakMB / it->second.peakMB;
    }
}

std::string WholeFileName(int pages, bool objectStreams) {
    return "WholeFile/pages:" + std::to_string(pages) + "/objstm:" + (objectStreams ? "1" : "0");
}

void RegisterWholeFile(int pages, bool objectStreams) {
    const std::string workload = WholeFileName(pages, objectStreams);
    for (Tool tool : {Tool::Mutool, Tool::Qpdf, Tool::Engine}) {
        benchmark::RegisterBenchmark((workload + "/" + ToolName(tool)).c_str(),
                                     [=](benchmark::State& state) {
                                         std::string why;
                                         const std::string in = WholeFile(pages, objectStreams, &why);
                                         if (in.empty()) {
                                             state.SkipWithError(why.c_str());
                                             return;
                                         }
                                         MeasureRow(state, workload, {in}, pages, tool);
                                     })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(pages >= 16000 ? 1 : 3);
    }
}

// 16,000 pages over 1,000: time in x_1000, peak in MB_x_1000.
void RegisterGrowth(bool objectStreams) {
    for (Tool tool : {Tool::Mutool, Tool::Qpdf, Tool::Engine}) {
        benchmark::RegisterBenchmark(
            (std::string("Growth/objstm:") + (objectStreams ? "1" : "0") + "/" + ToolName(tool)).c_str(),
            [=](benchmark::State& state) {
                auto& results = Results();
                const auto small = results[WholeFileName(1000, objectStreams)].find(tool);
                const auto large = results[WholeFileName(16000, objectStreams)].find(tool);
                const bool have = small != results[WholeFileName(1000, objectStreams)].end() &&
                                  large != results[WholeFileName(16000, objectStreams)].end();
                for (auto _ : state) state.SetIterationTime(have ? large->second.seconds : 0);
                if (!have) {
                    state.SkipWithError("needs the rows of 1,000 and 16,000 pages");
                    return;
                }
                state.counters["x_1000"] = large->second.seconds / small->second.seconds;
                state.counters["MB_x_1000"] = large->second.peakMB / small->second.peakMB;
            })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
}

void RegisterCorpus(int count) {
    const std::string workload = "Corpus/files:" + std::to_string(count);
    for (Tool tool : {Tool::Mutool, Tool::Qpdf, Tool::Engine}) {
        benchmark::RegisterBenchmark(
            (workload + "/" + ToolName(tool)).c_str(),
            [=](benchmark::State& state) {
                const std::vector<CorpusFile> chosen = FirstFiles(static_cast<size_t>(count));
                if (chosen.empty()) {
                    state.SkipWithError("no mergeable corpus files (set ZORVA_CORPUS; needs qpdf)");
                    return;
                }
                std::vector<std::string> files;
                int pages = 0;
                for (const CorpusFile& f : chosen) {
                    files.push_back(f.path);
                    pages += f.pages;
                }
                MeasureRow(state, workload, files, pages, tool);
                state.counters["files"] = static_cast<double>(files.size());
                state.counters["distinct"] =
                    static_cast<double>(std::min(files.size(), MergeableFiles().size()));
            })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
}

// ---- Real files, the 4,000 pages and start-up, through the host ---------
// Each run is a fresh process of the host program (bench/import/host/),
// which loads the shared library as an application does, or mutool,
// pinned to one core (ZORVA_BENCH_CPU, default the last core this process
// may use), the two taking their runs in turn: one warm-up each, then the
// median of ZORVA_BENCH_REPEATS (default 5). Peaks come from rusage (see
// bench/support/child_runner.h for the floor under them). Before the runs
// the shared library's file leaves the page cache, so that the warm-up
// reads it from disk as an installed library is read.

constexpr size_t kRealMergeFiles = 200;

// One command's medians over the counted runs, and the medians of the
// figures it printed (its "merge-times" line).
struct HostFigures {
    bool ok = false;
    int status = -1;
    double seconds = 0, peakMB = 0;
    double fastest = 0, slowest = 0;  // of the counted runs
    std::map<std::string, double> printed;
};

// How much of a library's code a process maps depends on how the file's
// pages came into the cache: the same bytes just written by the linker map
// up to 1.7 MB more than when read back from disk. Written pages are
// flushed first; pages of a file that is mapped stay, which this process
// does not do (it links the static archive).
void DropLibraryFromPageCache() {
    const int fd = open(ZORVA_LIBRARY_PATH, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    if (fdatasync(fd) != 0 || posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0)
        std::fprintf(stderr, "the library's pages could not leave the page cache: start-up figures may read high\n");
    close(fd);
}

// The commands in turn, each its runs pinned to cpu.
std::vector<HostFigures> MeasureHostTurns(const std::vector<std::vector<std::string>>& commands, int cpu) {
    const int repeats = benchtiming::Repeats();
    std::vector<HostFigures> out(commands.size());
    std::vector<std::vector<double>> secs(commands.size()), peaks(commands.size());
    std::vector<std::map<std::string, std::vector<double>>> printed(commands.size());
    std::vector<bool> failed(commands.size(), false);
    DropLibraryFromPageCache();
    for (int round = -1; round < repeats; ++round) {  // round -1: the warm-up
        for (size_t k = 0; k < commands.size(); ++k) {
            if (failed[k]) continue;
            benchrun::ChildOptions opt;
            opt.cpu = cpu;
            opt.limitSeconds = TimeLimit();
            opt.stdoutPath = Dir().Path("host_stdout.txt");
            opt.stderrPath = Dir().Path("host_stderr.txt");
            const benchrun::ChildRun r = benchrun::RunChild(commands[k], opt);
            if (!r.ok) {
                failed[k] = true;
                out[k].status = r.status;
                std::fprintf(stderr, "%s failed (status %d): %s\n", commands[k][0].c_str(), r.status,
                             benchtiming::ReadWhole(opt.stderrPath).substr(0, 300).c_str());
                continue;
            }
            if (round < 0) continue;
            secs[k].push_back(r.seconds);
            peaks[k].push_back(static_cast<double>(r.peakKiB) / 1024.0);
            for (const auto& [name, v] : benchtiming::ReadFigures(opt.stdoutPath, "merge-times"))
                printed[k][name].push_back(v);
        }
    }
    for (size_t k = 0; k < commands.size(); ++k) {
        if (failed[k] || secs[k].empty()) continue;
        out[k].ok = true;
        out[k].status = 0;
        out[k].seconds = benchrun::MedianOf(secs[k]);
        out[k].fastest = *std::min_element(secs[k].begin(), secs[k].end());
        out[k].slowest = *std::max_element(secs[k].begin(), secs[k].end());
        out[k].peakMB = benchrun::MedianOf(peaks[k]);
        for (const auto& [name, v] : printed[k]) out[k].printed[name] = benchrun::MedianOf(v);
    }
    return out;
}

std::string LoadAverage() {
    const std::string s = benchtiming::ReadWhole("/proc/loadavg");
    return s.substr(0, s.find(' ', s.find(' ', s.find(' ') + 1) + 1));
}

// The files of one folder the real merge may take: not encrypted, passed by
// qpdf --check without a warning, with pages, and merged alone by mutool
// without an error. Checked on as many threads as this process has cores.
std::vector<CorpusFile> MergeCandidates(const fs::path& root) {
    std::vector<CorpusFile> files;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(root, ec))
        if (e.is_regular_file() && e.path().extension() == ".pdf") files.push_back({e.path().string(), 0});
    std::sort(files.begin(), files.end(),
              [](const CorpusFile& a, const CorpusFile& b) { return a.path < b.path; });
    cpu_set_t set;
    CPU_ZERO(&set);
    const size_t threads =
        sched_getaffinity(0, sizeof set, &set) == 0 ? std::max(1, CPU_COUNT(&set)) : size_t(1);
    std::atomic<size_t> next{0};
    auto work = [&](size_t worker) {
        const std::string out = Dir().Path("candidate" + std::to_string(worker) + ".pdf");
        for (size_t i = next++; i < files.size(); i = next++) {
            const std::string f = Quoted(files[i].path);
            std::string report, pages, merged;
            if (Shell("qpdf --is-encrypted " + f) != 2) continue;
            if (Shell("qpdf --check " + f, &report) != 0 || report.find("WARNING") != std::string::npos)
                continue;
            if (Shell("qpdf --show-npages " + f, &pages) != 0 || std::atoi(pages.c_str()) <= 0) continue;
            if (Shell("mutool merge -o " + Quoted(out) + " " + f, &merged) != 0 ||
                merged.find("error") != std::string::npos)
                continue;
            files[i].pages = std::atoi(pages.c_str());
        }
        std::remove(out.c_str());
    };
    std::vector<std::thread> pool;
    for (size_t t = 0; t < threads; ++t) pool.emplace_back(work, t);
    for (std::thread& t : pool) t.join();
    std::vector<CorpusFile> kept;
    for (const CorpusFile& f : files)
        if (f.pages > 0) kept.push_back(f);
    return kept;
}

// The middles of count equal stretches of the list (all of it when it is
// shorter).
std::vector<CorpusFile> Spread(const std::vector<CorpusFile>& list, size_t count) {
    const size_t n = list.size(), k = std::min(count, n);
    std::vector<CorpusFile> out;
    for (size_t i = 0; i < k; ++i) out.push_back(list[(2 * i + 1) * n / (2 * k)]);
    return out;
}

// kRealMergeFiles files, half of the sweep folder and half of the corpus
// (the other folder makes up for one with too few), each half spread over
// its folder's sorted candidates; sweep files first.
struct RealMergeSet {
    std::vector<CorpusFile> files;
    size_t fromSweep = 0, sweepCandidates = 0, corpusCandidates = 0;
};
const RealMergeSet& RealMergeFiles() {
    static const RealMergeSet set = [] {
        RealMergeSet s;
        if (!OnPath("qpdf") || !OnPath("mutool")) return s;
        const char* sweepEnv = std::getenv("ZORVA_SWEEP");
        const char* corpusEnv = std::getenv("ZORVA_CORPUS");
        const std::vector<CorpusFile> sweep = MergeCandidates(sweepEnv ? sweepEnv : ZORVA_SWEEP_DEFAULT);
        const std::vector<CorpusFile> corpus = MergeCandidates(corpusEnv ? corpusEnv : ZORVA_CORPUS_DEFAULT);
        s.sweepCandidates = sweep.size();
        s.corpusCandidates = corpus.size();
        const size_t half = kRealMergeFiles / 2;
        const size_t fromSweep = std::min(sweep.size(), kRealMergeFiles - std::min(corpus.size(), half));
        s.files = Spread(sweep, fromSweep);
        s.fromSweep = s.files.size();
        for (const CorpusFile& f : Spread(corpus, kRealMergeFiles - s.fromSweep)) s.files.push_back(f);
        return s;
    }();
    return set;
}

// The engine's merge of files by the host beside mutool merge of the same
// files, in turn; counters and a printed summary.
void MeasureHostMerge(benchmark::State& state, const char* what, const std::vector<std::string>& files,
                      int sourcePages) {
    const std::string list = Dir().Path("merge_list.txt");
    {
        std::ofstream out(list);
        for (const std::string& f : files) out << f << '\n';
    }
    const std::string oursOut = OutputDir().Path("host_merged.pdf"),
                      muOut = OutputDir().Path("mutool_merged.pdf");
    std::vector<std::string> mutool = {"mutool", "merge", "-o", muOut};
    mutool.insert(mutool.end(), files.begin(), files.end());
    const int cpu = benchrun::PinnedCpu();
    const std::string loadStart = LoadAverage();
    std::vector<HostFigures> m;
    for (auto _ : state) {
        m = MeasureHostTurns({{ZORVA_IMPORT_HOST, "merge", list, oursOut}, mutool}, cpu);
        state.SetIterationTime(m[0].ok ? m[0].seconds : 0);
    }
    const std::string loadEnd = LoadAverage();
    if (!m[0].ok || !m[1].ok) {
        state.SkipWithError(!m[0].ok ? "the host's merge failed" : "mutool merge failed");
        return;
    }
    const HostFigures &ours = m[0], &mu = m[1];
    const double save = ours.printed.count("save_s") ? ours.printed.at("save_s") : 0;
    const int pages = PageCount(oursOut), muPages = PageCount(muOut);
    const int check = CheckedClean(oursOut);
    std::printf(
        "\n%s, %zu files of %d pages, pinned to cpu %d (load %s at start, %s at end):\n"
        "  engine %.3f s (runs %.3f to %.3f; save alone %.3f s) %.1f MB, %d pages, qpdf --check %s\n"
        "  mutool %.3f s (runs %.3f to %.3f) %.1f MB, %d pages\n"
        "  engine over mutool: time %.2f, peak %.2f; the save alone over mutool's whole merge %.2f\n",
        what, files.size(), sourcePages, cpu, loadStart.c_str(), loadEnd.c_str(), ours.seconds, ours.fastest,
        ours.slowest, save, ours.peakMB, pages, check ? "clean" : "NOT clean", mu.seconds, mu.fastest,
        mu.slowest, mu.peakMB, muPages, ours.seconds / mu.seconds, ours.peakMB / mu.peakMB,
        save / mu.seconds);
    state.counters["s"] = ours.seconds;
    state.counters["save_s"] = save;
    state.counters["MB"] = ours.peakMB;
    state.counters["mutool_s"] = mu.seconds;
    state.counters["mutool_MB"] = mu.peakMB;
    state.counters["x_mutool"] = ours.seconds / mu.seconds;
    state.counters["MB_x_mutool"] = ours.peakMB / mu.peakMB;
    state.counters["save_x_mutool"] = save / mu.seconds;
    state.counters["pages"] = pages;
    state.counters["mutool_pages"] = muPages;
    state.counters["src_pages"] = sourcePages;
    state.counters["check"] = check;
    if (pages != sourcePages) state.SetLabel("pages differ");
    std::remove(oursOut.c_str());
    std::remove(muOut.c_str());
}

void BM_HostRealMerge(benchmark::State& state) {
    const RealMergeSet& set = RealMergeFiles();
    if (set.files.size() < kRealMergeFiles) {
        state.SkipWithError(
            "fewer than 200 mergeable files (set ZORVA_SWEEP and ZORVA_CORPUS; needs qpdf and mutool)");
        return;
    }
    std::vector<std::string> files;
    int pages = 0;
    for (const CorpusFile& f : set.files) {
        files.push_back(f.path);
        pages += f.pages;
    }
    std::printf("\nreal merge: %zu of %zu sweep candidates, %zu of %zu corpus candidates\n", set.fromSweep,
                set.sweepCandidates, files.size() - set.fromSweep, set.corpusCandidates);
    if (const char* path = std::getenv("ZORVA_BENCH_MERGE_LIST")) {
        std::ofstream out(path);
        for (const CorpusFile& f : set.files) out << f.pages << ' ' << f.path << '\n';
    }
    MeasureHostMerge(state, "Real merge", files, pages);
    state.counters["files"] = double(files.size());
    state.counters["sweep_files"] = double(set.fromSweep);
}

void BM_HostWholeFile4000(benchmark::State& state) {
    std::string why;
    const std::string in = WholeFile(4000, false, &why);
    if (in.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    MeasureHostMerge(state, "Generated 4,000 pages", {in}, 4000);
}

// The host doing nothing, loading the library, and loading it and
// importing page 1 of a generated one-page file.
void BM_HostStartup(benchmark::State& state) {
    std::string why;
    const std::string small = WholeFile(1, false, &why);
    if (small.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    const int cpu = benchrun::PinnedCpu();
    std::vector<HostFigures> m;
    for (auto _ : state) {
        m = MeasureHostTurns(
            {{ZORVA_IMPORT_HOST, "nothing"}, {ZORVA_IMPORT_HOST, "load"}, {ZORVA_IMPORT_HOST, "open", small}},
            cpu);
        state.SetIterationTime(m[2].ok ? m[2].seconds : 0);
    }
    if (!m[0].ok || !m[1].ok || !m[2].ok) {
        state.SkipWithError("a host run failed");
        return;
    }
    std::printf(
        "\nStart-up, pinned to cpu %d: host doing nothing %.1f MB %.4f s; loading the library %.1f MB "
        "%.4f s; loading it and importing one page %.1f MB %.4f s; the library's own %.1f MB, with the "
        "page %.1f MB\n",
        cpu, m[0].peakMB, m[0].seconds, m[1].peakMB, m[1].seconds, m[2].peakMB, m[2].seconds,
        m[1].peakMB - m[0].peakMB, m[2].peakMB - m[0].peakMB);
    state.counters["nothing_MB"] = m[0].peakMB;
    state.counters["load_MB"] = m[1].peakMB;
    state.counters["open_MB"] = m[2].peakMB;
    state.counters["library_MB"] = m[1].peakMB - m[0].peakMB;
    state.counters["library_page_MB"] = m[2].peakMB - m[0].peakMB;
    state.counters["load_s"] = m[1].seconds;
    state.counters["open_s"] = m[2].seconds;
}

const bool kRegistered = [] {
    // First, while this process is small (see child_runner.h).
    for (const auto& [name, fn] :
         {std::pair<const char*, void (*)(benchmark::State&)>{"Host/RealMerge:200", BM_HostRealMerge},
          {"Host/WholeFile:4000", BM_HostWholeFile4000},
          {"Host/Startup", BM_HostStartup}})
        benchmark::RegisterBenchmark(name, fn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    for (bool objectStreams : {false, true})
        for (int pages : {1000, 4000, 16000}) RegisterWholeFile(pages, objectStreams);
    RegisterGrowth(false);
    RegisterGrowth(true);
    RegisterCorpus(20);
    RegisterCorpus(400);
    return true;
}();

// ---- Lazy against eager, in this process ---------------------------------
// Registered after the rows above (and so run after them), since it grows
// this process and with it the floor of every child's peak.

// A 400-page source written once by the engine: text and a filled shape on
// every page.
const std::string& FourHundredPages() {
    static const std::string path = [] {
        const std::string p = Dir().Path("engine400.pdf");
        void* pdf = pdfNewPDF();
        pdfCreateNewPDFA(pdf, p.c_str());
        for (int i = 0; i < 400; ++i) {
            pdfAppend(pdf);
            pdfSetFontA(pdf, "Helvetica", 0, 0, 12);
            pdfWriteTextA(pdf, ("Page " + std::to_string(i + 1) + " of the lazy import source").c_str(), 72,
                          760);
            pdfSetFillColor(pdf, static_cast<uint32_t>(0x102030 * (i % 7 + 1)));
            pdfRectangle(pdf, 0, 72, 300, 200 + i % 100, 200);
            pdfEndPage(pdf);
        }
        pdfCloseFile(pdf);
        pdfDeletePDF(pdf);
        return p;
    }();
    return path;
}

// Open and whole-file import in page mode, nothing used or saved.
double ImportBeforeUse(const std::string& source, int32_t flags2) {
    void* pdf = pdfNewPDF();
    pdfCreateNewPDFA(pdf, "");
    pdfSetImportFlags(pdf, kPageMode);
    pdfSetImportFlags2(pdf, flags2);
    const auto start = Clock::now();
    if (pdfOpenImportFileA(pdf, source.c_str(), 0, nullptr) == 0) pdfImportPDFFile(pdf);
    const double t = std::chrono::duration<double>(Clock::now() - start).count();
    pdfDeletePDF(pdf);
    return t;
}

// Manual time is the lazy import's; the eager one and the ratio are counters.
void BM_LazyImportBeforeUse(benchmark::State& state) {
    const std::string& source = FourHundredPages();
    double lazy = 0, eager = 0;
    for (auto _ : state) {
        const double t = ImportBeforeUse(source, ZORVA_IMPORT2_LAZY);
        lazy += t;
        state.SetIterationTime(t);
        eager += ImportBeforeUse(source, 0);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["eager_ms"] = eager / n * 1000;
    state.counters["lazy_over_eager"] = eager > 0 ? lazy / eager : 0;
}

BENCHMARK(BM_LazyImportBeforeUse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
