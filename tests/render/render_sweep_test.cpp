// Every page of every corpus file, and of a 500-page file merged from the
// corpus by bench/make_merged_input.sh, rendered at 72 dpi through the
// import-file route (the per-page step of pdfRenderPDFFileExA); the merged
// file's pages also imported into a new document and drawn by pdfRenderPage
// into a rasterizer. The sweep fails on a crash, a hang or an error only:
// per file it prints the slowest pages with their times, per page its PSNR
// against `mutool draw` and whether it meets the fidelity rule.
//
// Each file is rendered in a child process of its own, several at a time,
// so that a crash names its file and page and a hang is ended: a child that
// says nothing for kQuietLimitSeconds (a page that long is taken for hung)
// is killed. The suite is left out of the default run (label
// render-sweep); `scripts/test --sweep` runs it.
//
// What counts as an error: a page the engine refuses to render, or a file
// it refuses to open, while qpdf --check finds that file sound (damaged and
// locked corpus files may be refused; they are listed, not failed).

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "render/assembly/render_file.h"
#include "support/doc_access.h"
#include "support/oracle.h"
#include "support/page_judge.h"
#include "support/pdf_fixtures.h"
#include "zorva.h"

namespace {

using testsupport::Picture;
using Clock = std::chrono::steady_clock;

constexpr int kDpi = 72;
constexpr int kMergedPages = 500;
constexpr int kSlowestShown = 3;
#if defined(__SANITIZE_ADDRESS__)
constexpr double kSlowdown = 10;
#else
constexpr double kSlowdown = 1;
#endif
// A hang guard, not a performance check: no page of the corpus comes near it.
constexpr double kQuietLimitSeconds = 120 * kSlowdown;
// The readers get a bound of their own, below the guard, so that a reader
// that hangs on a damaged file costs its figures only.
const char kReaderLimit[] = "100";

// ---- The child: one file, its results as lines on a pipe ------------------

// Lines the child writes, one fact each:
//   pages N                  the import file opened with N pages
//   refused WHY              the import file did not open
//   start ROUTE P            page P (from 1) is about to be rendered
//   done ROUTE P MS OK WHY   it was, in MS milliseconds; OK 1 or 0
//   figures ROUTE P OURS PEERS MEETS   its figures (none when a reader drew nothing)
//   readers TOOL             a reader (or pdfinfo, qpdf) is run on the file
//   sound 0|1                qpdf --check finds the file sound
//   end
class Reporter {
public:
    explicit Reporter(int fd) : fd_(fd) {}
    void Say(const std::string& line) {
        std::string out = line;
        for (char& c : out)
            if (c == '\n' || c == '\r') c = ' ';
        out += '\n';
        size_t at = 0;
        while (at < out.size()) {
            const ssize_t n = write(fd_, out.data() + at, out.size() - at);
            if (n <= 0) return;
            at += static_cast<size_t>(n);
        }
    }

private:
    int fd_;
};

// The readers' pictures of every page of a file, drawn once into a folder.
class ReaderPictures {
public:
    // Says which reader runs, so that the parent hears of the child while
    // the readers work.
    ReaderPictures(const std::string& pdf, const testsupport::TempDir& dir, Reporter& out)
        : pdf_(pdf), dir_(dir) {
        out.Say("readers mutool");
        testsupport::RunTool({"timeout", kReaderLimit, "mutool", "draw", "-q", "-r", std::to_string(kDpi),
                              "-c", "rgb", "-F", "pnm", "-N", "-o", dir.Path("m%d.ppm"), pdf});
        out.Say("readers pdftoppm");
        testsupport::RunTool(
            {"timeout", kReaderLimit, "pdftoppm", "-r", std::to_string(kDpi), pdf, dir.Path("p")});
    }
    // Page (from 1) by both readers; false when either drew nothing.
    bool Get(int page, Picture& mutool, Picture& poppler) const {
        if (!testsupport::ReadPpm(testsupport::ReadFile(dir_.Path("m" + std::to_string(page) + ".ppm")),
                                  mutool))
            return false;
        // pdftoppm pads page numbers to the width of the page count.
        const std::string n = std::to_string(page);
        for (size_t width = n.size(); width <= 6; ++width) {
            const std::string name = dir_.Path("p-" + std::string(width - n.size(), '0') + n + ".ppm");
            if (std::filesystem::exists(name))
                return testsupport::ReadPpm(testsupport::ReadFile(name), poppler) &&
                       testsupport::UndoUserUnit(pdf_, page, kDpi, poppler, mutool);
        }
        return false;
    }

private:
    const std::string pdf_;
    const testsupport::TempDir& dir_;
};

void SayFigures(Reporter& out, const char* route, int page, const Picture& ours,
                const std::vector<testsupport::PageGeometry>& geometry, const ReaderPictures& readers) {
    Picture mutool, poppler;
    const bool known = page <= static_cast<int>(geometry.size());
    if (ours.rgb.empty() || !readers.Get(page, mutool, poppler)) {
        out.Say(std::string("figures ") + route + " " + std::to_string(page) + " none");
        return;
    }
    const testsupport::PageGeometry g = known ? geometry[size_t(page - 1)] : testsupport::PageGeometry();
    const testsupport::Figures f =
        testsupport::JudgePictures(testsupport::CutMediaToCrop(ours, g, kDpi), mutool, poppler, g.rotate);
    char line[160];
    std::snprintf(line, sizeof line, "figures %s %d %.2f %.2f %d", route, page, f.ours, f.peers,
                  f.meets ? 1 : 0);
    out.Say(line);
}

double MillisecondsSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The import-file route: each page of the open import file as the file
// export renders it.
void SweepImportFile(void* pdf, int pages, Reporter& out,
                     const std::vector<testsupport::PageGeometry>& geometry, const ReaderPictures& readers) {
    zorva::TRuzuvAduDoc& doc = testsupport::DocOf(pdf);
    for (int p = 1; p <= pages; ++p) {
        out.Say("start file " + std::to_string(p));
        int32_t w = 0, h = 0;
        std::string rgb, why;
        const Clock::time_point t0 = Clock::now();
        const bool ok = zorva::RenderImportPageToRGB(doc, p - 1, w, h, kDpi, rgb, why);
        char line[96];
        std::snprintf(line, sizeof line, "done file %d %.1f %d ", p, MillisecondsSince(t0), ok ? 1 : 0);
        out.Say(line + why);
        SayFigures(out, "file", p, ok ? testsupport::PictureFromRgb(w, h, rgb) : Picture(), geometry,
                   readers);
    }
}

// The document route: every page of the import file imported as a page of
// the document, then each drawn by pdfRenderPage into a rasterizer of its
// media box at 72 dpi.
void SweepImportedPages(void* pdf, Reporter& out, const std::vector<testsupport::PageGeometry>& geometry,
                        const ReaderPictures& readers) {
    pdfSetImportFlags(pdf, pdfGetImportFlags(pdf) | ZORVA_IMPORT_AS_PAGE);
    out.Say("start imported 0");
    const int32_t imported = pdfImportPDFFile(pdf);
    out.Say("done imported 0 0 " + std::string(imported > 0 ? "1" : "0 ") +
            (imported > 0 ? "" : pdfGetErrorMessage(pdf)));
    const int pages = pdfGetPageCount(pdf);
    for (int p = 1; p <= pages; ++p) {
        out.Say("start imported " + std::to_string(p));
        Picture ours;
        double ms = 0;
        const bool ok = testsupport::RenderDocumentPage(pdf, p, kDpi, ours, &ms);
        char line[96];
        std::snprintf(line, sizeof line, "done imported %d %.1f %d ", p, ms, ok ? 1 : 0);
        out.Say(std::string(line) + (ok ? "" : "pdfRenderPage failed or the page has no media box"));
        SayFigures(out, "imported", p, ours, geometry, readers);
    }
}

// qpdf --check without an error or a warning, as testsupport::QpdfCheckClean
// judges it, but bounded in time.
bool QpdfFindsSound(const std::string& path) {
    const testsupport::ToolResult r =
        testsupport::RunTool({"timeout", kReaderLimit, "qpdf", "--check", path});
    return r.status == 0 && r.output.find("WARNING") == std::string::npos &&
           r.output.find("No syntax or stream encoding errors found") != std::string::npos;
}

int SweepOneFile(const std::string& path, bool alsoImported, int fd) {
    Reporter out(fd);
    testsupport::TempDir dir;
    const ReaderPictures readers(path, dir, out);
    out.Say("readers pdfinfo");
    const std::vector<testsupport::PageGeometry> geometry = testsupport::PageGeometries(path);
    out.Say("readers qpdf");
    out.Say(std::string("sound ") + (QpdfFindsSound(path) ? "1" : "0"));
    void* pdf = pdfNewPDF();
    if (!pdf || pdfCreateNewPDFA(pdf, "") != -1) return 3;
    if (pdfOpenImportFileA(pdf, path.c_str(), 0, "") != 0) {
        out.Say(std::string("refused ") + pdfGetErrorMessage(pdf));
    } else {
        const int pages = pdfGetInPageCount(pdf);
        out.Say("pages " + std::to_string(pages));
        SweepImportFile(pdf, pages, out, geometry, readers);
        if (alsoImported) SweepImportedPages(pdf, out, geometry, readers);
    }
    pdfDeletePDF(pdf);
    out.Say("end");
    return 0;
}

// ---- The parent: children in flight, their lines, the report --------------

struct PageResult {
    double ms = -1;
    bool rendered = false;
    std::string why;
    bool judged = false;
    double ours = 0, peers = 0;
    bool meets = false;
};

struct FileResult {
    std::string label, path;
    bool alsoImported = false;
    bool sound = false, ended = false;
    int pages = -1;
    std::string refused;
    std::map<std::string, std::map<int, PageResult>> routes;  // route -> page -> result
    std::string lastStart;                                    // "ROUTE P" of the last page begun
    std::string fault;                                        // crash, hang or error of the child
};

void ReadLine(FileResult& r, const std::string& line) {
    std::istringstream in(line);
    std::string what, route;
    int page = 0;
    in >> what;
    if (what == "sound") {
        int v = 0;
        in >> v;
        r.sound = v == 1;
    } else if (what == "pages") {
        in >> r.pages;
    } else if (what == "refused") {
        std::getline(in, r.refused);
        if (r.refused.empty()) r.refused = " (no reason given)";
    } else if (what == "start") {
        in >> route >> page;
        r.lastStart = route + " page " + std::to_string(page);
    } else if (what == "done") {
        in >> route >> page;
        PageResult& p = r.routes[route][page];
        int ok = 0;
        in >> p.ms >> ok;
        p.rendered = ok == 1;
        std::getline(in, p.why);
    } else if (what == "figures") {
        in >> route >> page;
        PageResult& p = r.routes[route][page];
        std::string ours;
        in >> ours;
        if (ours != "none") {
            int meets = 0;
            p.ours = std::atof(ours.c_str());
            in >> p.peers >> meets;
            p.meets = meets == 1;
            p.judged = true;
        }
    } else if (what == "end") {
        r.ended = true;
    }
}

struct Child {
    pid_t pid = -1;
    int fd = -1;
    size_t job = 0;
    std::string pending;
    Clock::time_point heard;
};

Child Launch(const FileResult& job, size_t index) {
    Child c;
    int fds[2];
    if (pipe(fds) != 0) return c;
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        // A group of its own, so that a hang guard ends the readers it runs too.
        setpgid(0, 0);
        close(fds[0]);
        int rc = 4;
        try {
            rc = SweepOneFile(job.path, job.alsoImported, fds[1]);
        } catch (...) {
        }
        close(fds[1]);
        _exit(rc);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return c;
    }
    setpgid(pid, pid);  // as the child does, whichever runs first
    c.pid = pid;
    c.fd = fds[0];
    c.job = index;
    c.heard = Clock::now();
    return c;
}

// Reads what the child said; false once it has closed its end.
bool Drain(Child& c, FileResult& r) {
    char buf[4096];
    const ssize_t n = read(c.fd, buf, sizeof buf);
    if (n <= 0) return false;
    c.heard = Clock::now();
    c.pending.append(buf, static_cast<size_t>(n));
    size_t eol;
    while ((eol = c.pending.find('\n')) != std::string::npos) {
        ReadLine(r, c.pending.substr(0, eol));
        c.pending.erase(0, eol + 1);
    }
    return true;
}

void Finish(Child& c, FileResult& r, bool killed) {
    if (killed) kill(-c.pid, SIGKILL);
    int status = 0;
    waitpid(c.pid, &status, 0);
    close(c.fd);
    const std::string where = r.lastStart.empty() ? "before its first page" : "at " + r.lastStart;
    if (killed) {
        r.fault =
            "hang: nothing heard for " + std::to_string(static_cast<int>(kQuietLimitSeconds)) + " s " + where;
    } else if (WIFSIGNALED(status)) {
        r.fault = "crash: signal " + std::to_string(WTERMSIG(status)) + " " + where;
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !r.ended) {
        r.fault = "error: the child ended with status " +
                  std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + " " + where;
    }
}

// Runs every job, jobs at a time.
void RunAll(std::vector<FileResult>& results, size_t jobs, const std::function<void(FileResult&)>& report) {
    std::vector<Child> running;
    size_t next = 0;
    while (next < results.size() || !running.empty()) {
        while (next < results.size() && running.size() < jobs) {
            Child c = Launch(results[next], next);
            if (c.pid < 0) {
                results[next].fault = "error: no child process could be started";
                report(results[next]);
            } else {
                running.push_back(c);
            }
            ++next;
        }
        std::vector<pollfd> fds;
        for (const Child& c : running) fds.push_back({c.fd, POLLIN, 0});
        poll(fds.data(), fds.size(), 250);
        for (size_t i = running.size(); i-- > 0;) {
            Child& c = running[i];
            FileResult& r = results[c.job];
            bool over = false, killed = false;
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) over = !Drain(c, r);
            if (!over && std::chrono::duration<double>(Clock::now() - c.heard).count() > kQuietLimitSeconds)
                over = killed = true;
            if (!over) continue;
            Finish(c, r, killed);
            report(r);
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

// The per-file block: the slowest pages, then each page's figures.
void Print(const FileResult& r) {
    std::string block;
    char line[512];
    if (!r.refused.empty()) {
        std::snprintf(line, sizeof line, "[ sweep    ] %s: not opened:%s%s\n", r.label.c_str(),
                      r.refused.c_str(), r.sound ? " (qpdf finds it sound)" : "");
        block += line;
    }
    for (const auto& [route, pages] : r.routes) {
        std::vector<std::pair<double, int>> times;
        for (const auto& [p, res] : pages)
            if (p > 0 && res.rendered) times.push_back({res.ms, p});
        std::sort(times.rbegin(), times.rend());
        std::string slowest;
        for (size_t i = 0; i < times.size() && i < size_t(kSlowestShown); ++i) {
            std::snprintf(line, sizeof line, "%sp%d %.1f ms", i ? ", " : "", times[i].second, times[i].first);
            slowest += line;
        }
        std::snprintf(line, sizeof line,
                      "[ sweep    ] %s (%s route): %zu of %zu pages rendered; slowest %s\n", r.label.c_str(),
                      route.c_str(), times.size(), pages.size() - pages.count(0),
                      slowest.empty() ? "none" : slowest.c_str());
        block += line;
        for (const auto& [p, res] : pages) {
            if (p == 0) continue;
            if (!res.rendered)
                std::snprintf(line, sizeof line, "[ page     ] %s (%s) p%d: not rendered:%s\n",
                              r.label.c_str(), route.c_str(), p, res.why.c_str());
            else if (!res.judged)
                std::snprintf(line, sizeof line, "[ page     ] %s (%s) p%d: %.1f ms, no reader picture\n",
                              r.label.c_str(), route.c_str(), p, res.ms);
            else
                std::snprintf(line, sizeof line,
                              "[ page     ] %s (%s) p%d: %.1f ms, ours vs mutool %.2f dB, mutool vs pdftoppm "
                              "%.2f dB, %s\n",
                              r.label.c_str(), route.c_str(), p, res.ms, res.ours, res.peers,
                              res.meets ? "meets the rule" : "misses the rule");
            block += line;
        }
    }
    if (!r.fault.empty()) {
        std::snprintf(line, sizeof line, "[ sweep    ] %s: %s\n", r.label.c_str(), r.fault.c_str());
        block += line;
    }
    std::fputs(block.c_str(), stdout);
    std::fflush(stdout);
}

size_t JobCount() {
    if (const char* env = std::getenv("ZORVA_SWEEP_JOBS")) {
        const int n = std::atoi(env);
        if (n >= 1 && n <= 64) return size_t(n);
    }
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<size_t>(cores / 2, 1, 6);
}

// ZORVA_SWEEP_ONLY=text sweeps only the files whose label holds text (the
// merged file's label is "merged 500-page file"), to look again at a few.
bool Chosen(const std::string& label) {
    const char* only = std::getenv("ZORVA_SWEEP_ONLY");
    return !only || !*only || label.find(only) != std::string::npos;
}

TEST(RenderSweep, EveryCorpusPageRendersWithoutCrashHangOrError) {
    ZORVA_NEED_CORPUS();
    const std::string corpus = testsupport::CorpusDir();
    std::vector<std::string> missing;
    for (const char* tool :
         {"/usr/bin/mutool", "/usr/bin/pdftoppm", "/usr/bin/pdfinfo", "/usr/bin/qpdf", "/usr/bin/timeout"})
        if (!std::filesystem::exists(tool)) missing.push_back(tool);
    if (!missing.empty()) {
        if (testsupport::UnderCi()) FAIL() << "missing under CI: " << missing.front();
        GTEST_SKIP() << "missing: " << missing.front();
    }

    std::vector<FileResult> results;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".pdf") continue;
        FileResult r;
        r.path = entry.path().string();
        r.label = std::filesystem::relative(entry.path(), corpus).string();
        if (Chosen(r.label)) results.push_back(std::move(r));
    }
    std::sort(results.begin(), results.end(),
              [](const FileResult& a, const FileResult& b) { return a.label < b.label; });
    testsupport::TempDir dir;
    const std::string merged = dir.Path("merged.pdf");
    const std::string mergedLabel = "merged " + std::to_string(kMergedPages) + "-page file";
    if (Chosen(mergedLabel)) {
        const testsupport::ToolResult made =
            testsupport::RunTool({"sh", std::string(ZORVA_SOURCE_DIR) + "/bench/make_merged_input.sh", corpus,
                                  merged, std::to_string(kMergedPages)});
        ASSERT_EQ(made.status, 0) << made.output;
        FileResult r;
        r.path = merged;
        r.label = mergedLabel;
        r.alsoImported = true;
        // The largest job goes first so it does not finish last alone.
        results.insert(results.begin(), std::move(r));
    }
    ASSERT_FALSE(results.empty()) << "no file to sweep in " << corpus;

    const Clock::time_point t0 = Clock::now();
    size_t pages = 0, judged = 0, meeting = 0, notOpened = 0, notRendered = 0;
    std::vector<std::string> faults;
    RunAll(results, JobCount(), [&](FileResult& r) {
        Print(r);
        if (!r.refused.empty()) {
            ++notOpened;
            if (r.sound)
                faults.push_back(r.label + ": error: not opened although qpdf finds it sound:" + r.refused);
        }
        for (const auto& [route, byPage] : r.routes)
            for (const auto& [p, res] : byPage) {
                if (p == 0) {
                    if (!res.rendered)
                        faults.push_back(r.label + ": error: the import into a document failed:" + res.why);
                    continue;
                }
                ++pages;
                if (!res.rendered) {
                    ++notRendered;
                    if (r.sound)
                        faults.push_back(
                            r.label + " (" + route + ") p" + std::to_string(p) +
                            ": error: not rendered although qpdf finds the file sound:" + res.why);
                }
                judged += res.judged;
                meeting += res.judged && res.meets;
            }
        if (!r.fault.empty()) faults.push_back(r.label + ": " + r.fault);
    });
    std::printf(
        "[ sweep    ] %zu files, %zu page renders in %.0f s: %zu not rendered, %zu files not opened; "
        "%zu pages judged, %zu of them meet the fidelity rule\n",
        results.size(), pages, std::chrono::duration<double>(Clock::now() - t0).count(), notRendered,
        notOpened, judged, meeting);
    for (const std::string& f : faults) ADD_FAILURE() << f;
}

}  // namespace
