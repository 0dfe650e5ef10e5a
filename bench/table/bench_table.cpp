// A long table spread over pages: 10,000 rows of 6 cells whose text wraps
// to two or three lines, drawn page by page with tblDrawTable and a height
// limit while tblHaveMore answers -1, the document then saved to memory;
// beside it the reportlab Table laying out the same rows (table_peer.py).
//
// Geometry of both: A4, 36 pt margins, six equal columns, 9 pt Helvetica,
// rows of a fixed 39 pt (three lines of 10.8 pt and the padding), a 0.5 pt
// grid. The rows are written once into a scratch file that both sides read
// before their clocks start.
//
// Protocol: every run is a fresh child process pinned to one core
// (ZORVA_BENCH_CPU, default the last core this process may use), so the
// save deflates on that one core as the peer does. The engine's child is
// this program again with --table-child; each child times its own work
// (cells set, pages laid out, bytes in memory) and prints it. One warm-up
// run of each is discarded; the median of 5 counts.
//
// Memory: the engine's child reads its resident size just before the work
// and its high-water mark after the save; the figure that counts is the
// rise minus the saved bytes (the document's own pages, which the engine
// keeps until it is deleted). The child's peak from wait4 is shown too,
// beside the peer's.
//
// Goals: the engine's time at most the peer's; the rise beyond the pages
// below 64 MiB.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "../support/child_runner.h"
#include "zorva.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 10000;
constexpr int kCols = 6;
constexpr int kRepeats = 5;
constexpr float kMargin = 36;
constexpr float kFontSize = 9;
constexpr float kRowHeight = 39;
constexpr double kMiB = 1024.0 * 1024.0;

// A deterministic generator, so that every run lays out the same rows.
struct Lcg {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    uint32_t Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};

// A label and four to six short words a cell, at most 44 characters: two
// or three lines in a column of 81 pt at 9 pt.
std::string MakeRows() {
    static const char* const kWords[] = {"order",  "lot",     "shipped", "north", "depot",  "pallet", "crate",
                                         "item",   "invoice", "steel",   "blue",  "cotton", "spare",  "parts",
                                         "bolted", "frame",   "signed",  "due",   "paid",   "return", "west"};
    constexpr int kWordCount = static_cast<int>(sizeof kWords / sizeof kWords[0]);
    Lcg r;
    std::string out;
    for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kCols; ++col) {
            if (col) out += '\t';
            const size_t cellStart = out.size();
            out += std::to_string(row + 1) + "." + std::to_string(col + 1);
            const int words = 4 + r.Below(3);
            size_t length = out.size() - cellStart;
            for (int w = 0; w < words; ++w) {
                // Longer cells would wrap to a fourth line and overflow the row.
                const char* word = kWords[r.Below(kWordCount)];
                length += 1 + std::strlen(word);
                if (length > 44) break;
                out += ' ';
                out += word;
            }
        }
        out += '\n';
    }
    return out;
}

std::vector<std::vector<std::string>> ReadRows(const char* path) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::vector<std::string> cells;
        std::stringstream split(line);
        std::string cell;
        while (std::getline(split, cell, '\t')) cells.push_back(cell);
        rows.push_back(std::move(cells));
    }
    return rows;
}

// A field of /proc/self/status in bytes; -1 when it cannot be read.
double StatusBytes(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0) return std::stod(line.substr(n + 1)) * 1024.0;
    return -1;
}

// The engine's child: prints "seconds pages bytes rise" where rise is the
// high-water mark above the resident size before the work.
int TableChild(const char* path) {
    const auto rows = ReadRows(path);
    if (rows.empty()) return 2;
    const double before = StatusBytes("VmRSS:");
    const auto start = std::chrono::steady_clock::now();

    void* pdf = pdfNewPDF();
    if (!pdf || pdfCreateNewPDFA(pdf, nullptr) != -1) return 3;
    pdfSetPageFormat(pdf, ZORVA_PAGE_A4);
    pdfSetPageCoords(pdf, ZORVA_COORDS_TOP_DOWN);
    const float pageWidth = 595.28f, pageHeight = 841.89f;
    void* table = tblCreateTable(pdf, 0, kCols, pageWidth - 2 * kMargin, kRowHeight);
    if (!table) return 4;
    tblSetFontA(table, -1, -1, "Helvetica", 0);
    tblSetFontSize(table, kFontSize);
    tblSetGridWidth(table, 0.5f, 0.5f);
    const int32_t first = tblAddRows(table, static_cast<int32_t>(rows.size()), kRowHeight);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size() && c < kCols; ++c)
            tblSetCellTextA(table, first + static_cast<int32_t>(r), static_cast<int32_t>(c), 0, 0,
                            rows[r][c].c_str(), static_cast<uint32_t>(rows[r][c].size()));
    do {
        if (pdfAppend(pdf) != -1) return 5;
        if (tblDrawTable(table, kMargin, kMargin, pageHeight - 2 * kMargin) <= 0) return 6;
        if (pdfEndPage(pdf) != -1) return 7;
    } while (tblHaveMore(table) == -1);
    const int32_t pages = pdfGetPageCount(pdf);
    uint32_t bytes = 0;
    if (!pdfCloseFile(pdf) || !pdfGetBuffer(pdf, &bytes)) return 8;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double peak = StatusBytes("VmHWM:");
    tblDeleteTable(&table);
    pdfDeletePDF(pdf);
    std::printf("%.6f %d %u %.0f\n", seconds, pages, bytes, peak - before);
    return 0;
}

// The figures a child printed, or nothing when it failed.
struct Printed {
    bool ok = false;
    double seconds = 0, pages = 0, bytes = 0, rise = 0;
    long peakKiB = 0;
};

Printed RunOnce(const std::vector<std::string>& argv, const benchrun::ChildOptions& opt) {
    Printed p;
    const benchrun::ChildRun run = benchrun::RunChild(argv, opt);
    if (!run.ok) {
        std::fprintf(stderr, "%s failed with status %d\n", argv[0].c_str(), run.status);
        return p;
    }
    std::ifstream in(opt.stdoutPath);
    in >> p.seconds >> p.pages >> p.bytes;
    if (!(in >> p.rise)) p.rise = 0;
    p.ok = static_cast<bool>(in) || p.seconds > 0;
    p.peakKiB = run.peakKiB;
    return p;
}

// Median of the printed seconds over kRepeats runs after one warm-up; the
// other figures from the run with the median time.
Printed MeasurePrinted(const std::vector<std::string>& argv, const benchrun::ChildOptions& opt) {
    if (!RunOnce(argv, opt).ok) return {};
    std::vector<Printed> runs;
    for (int i = 0; i < kRepeats; ++i) {
        const Printed p = RunOnce(argv, opt);
        if (!p.ok) return {};
        runs.push_back(p);
    }
    std::sort(runs.begin(), runs.end(),
              [](const Printed& a, const Printed& b) { return a.seconds < b.seconds; });
    return runs[runs.size() / 2];
}

void BM_TableTenThousandRows(benchmark::State& state) {
    const std::string self = benchrun::SelfPath();
    const fs::path scratch = fs::temp_directory_path() / ("bench_table_" + std::to_string(getpid()));
    std::error_code ec;
    fs::create_directories(scratch, ec);
    const std::string rowsPath = (scratch / "rows.tsv").string();
    {
        std::ofstream out(rowsPath, std::ios::binary);
        out << MakeRows();
    }
    const std::string script = std::string(ZORVA_SOURCE_DIR) + "/bench/table/table_peer.py";
    if (self.empty() || !fs::exists(script)) {
        fs::remove_all(scratch, ec);
        state.SkipWithError("no engine child or peer script");
        return;
    }
    benchrun::ChildOptions opt;
    opt.cpu = benchrun::PinnedCpu();
    opt.stdoutPath = (scratch / "out.txt").string();
    opt.stderrPath = (scratch / "err.txt").string();
    for (auto _ : state) {
        const long floorKiB = benchrun::BaselinePeakKiB();
        const Printed ours = MeasurePrinted({self, "--table-child", rowsPath}, opt);
        const Printed peer = MeasurePrinted({"/usr/bin/python3", script, rowsPath}, opt);
        if (!ours.ok) {
            state.SkipWithError("the engine's child failed");
            break;
        }
        state.SetIterationTime(ours.seconds);
        const double beyond = (ours.rise - ours.bytes) / kMiB;
        std::printf("\n%d rows x %d cells, pinned to cpu %d, child floor %.1f MB\n", kRows, kCols, opt.cpu,
                    floorKiB / 1024.0);
        std::printf("%-10s %9s %6s %10s %9s\n", "", "seconds", "pages", "bytes", "peak_MB");
        std::printf("%-10s %9.3f %6.0f %10.0f %9.1f\n", "engine", ours.seconds, ours.pages, ours.bytes,
                    ours.peakKiB / 1024.0);
        if (peer.ok)
            std::printf("%-10s %9.3f %6.0f %10.0f %9.1f\n", "reportlab", peer.seconds, peer.pages, peer.bytes,
                        peer.peakKiB / 1024.0);
        else
            std::printf("reportlab  failed (python3-reportlab missing?)\n");
        std::printf(
            "engine rise %.1f MiB, of which the saved document %.1f MiB: %.1f MiB beyond (goal < 64)\n",
            ours.rise / kMiB, ours.bytes / kMiB, beyond);
        state.counters["pages"] = ours.pages;
        state.counters["beyond_pages_MiB"] = beyond;
        state.counters["peak_MB"] = ours.peakKiB / 1024.0;
        if (peer.ok) {
            const double ratio = ours.seconds / std::max(peer.seconds, 1e-9);
            std::printf("engine / reportlab: %.3f (goal <= 1)\n", ratio);
            state.counters["peer_s"] = peer.seconds;
            state.counters["x_peer"] = ratio;
            state.counters["peer_peak_MB"] = peer.peakKiB / 1024.0;
        }
    }
    fs::remove_all(scratch, ec);
}

BENCHMARK(BM_TableTenThousandRows)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The benchmark's own main, so that the engine's child can be this program.
int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--table-child") == 0) return TableChild(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
