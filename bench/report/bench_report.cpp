// A grouped order list run as a report: 20,000 CSV rows of five columns
// (Id, Customer, Date, Qty, Amount with two decimals), the customer changing
// every 40 rows, a group header and a group footer with the sum and the
// average of the amounts, a page header and the page footer "Page n of m".
// The engine runs it (rptRender) and exports it as PDF (rptExportA, target
// 0); beside it the peer Python library's flowable layout builds the same
// grouped table into memory (report_peer.py).
//
// Geometry of both: A4, 10 mm margins, a page header of 8 mm and a page
// footer of 6 mm, detail rows of 5 mm, group rows of 6 mm, 10 pt Helvetica,
// the same column offsets. The rows are written once into a scratch CSV
// file that both sides read inside their clocks: the engine's run opens its
// data source itself.
//
// The export writes a file; it goes to a tmpfs scratch folder (/dev/shm
// when there is one, else the temp folder), so that it stands for an export
// to memory as the peer's BytesIO does.
//
// Protocol: every run is a fresh child process pinned to one core
// (ZORVA_BENCH_CPU, default the last core this process may use). The
// engine's child is this program again with --report-child; it opens the
// definition before its clocks start, then times the run and the export
// separately and prints them. The peer times itself inside its script. One
// warm-up run of each is discarded; the median of 5 (by the total time)
// counts. Peak resident memory of each child comes from wait4.
//
// Goals: the engine's run plus export not slower than the peer; the
// engine's peak resident memory below 256 MiB.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "../support/child_runner.h"
#include "zorva/rpt.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 20000;
constexpr int kGroupRows = 40;
constexpr int kRepeats = 5;
constexpr double kGoalPeakMiB = 256;

// A deterministic generator, so that every run lays out the same rows.
struct Lcg {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    uint32_t Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
    int Between(int low, int high) {
        return low + static_cast<int>(Next() % static_cast<uint32_t>(high - low + 1));
    }
};

std::string MakeCsv() {
    static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    Lcg r;
    std::string out = "Id,Customer,Date,Qty,Amount\n";
    char line[96];
    for (int row = 0; row < kRows; ++row) {
        // Dates walk through one year, a day a row.
        int day = row % 365, month = 0;
        while (day >= kMonthDays[month]) day -= kMonthDays[month++];
        const int cents = r.Between(100, 99999);
        std::snprintf(line, sizeof line, "%d,Customer %04d,2025-%02d-%02d,%d,%d.%02d\n", row + 1,
                      row / kGroupRows + 1, month + 1, day + 1, r.Between(1, 50), cents / 100, cents % 100);
        out += line;
    }
    return out;
}

std::string XmlEscaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The report definition; the peer's geometry in report_peer.py follows it.
std::string MakeReportXml(const std::string& csvPath) {
    return "<report><page width=\"210\" height=\"297\" marginLeft=\"10\" marginTop=\"10\" marginRight=\"10\" "
           "marginBottom=\"10\"/>"
           "<datasources><datasource alias=\"o\" provider=\"csv\" conn=\"" +
           XmlEscaped(csvPath) +
           "\"/></datasources><bands>"
           "<band kind=\"pageheader\" height=\"8\"><text w=\"100\">Orders</text></band>"
           "<band kind=\"groupheader\" height=\"6\" group=\"Customer\"><text "
           "w=\"100\">{{Customer}}</text></band>"
           "<band kind=\"detail\" height=\"5\" data=\"o\">"
           "<text x=\"0\" w=\"20\">{{Id}}</text>"
           "<text x=\"20\" w=\"70\">{{Customer}}</text>"
           "<text x=\"90\" w=\"30\">{{Date}}</text>"
           "<text x=\"120\" w=\"25\" hAlign=\"right\">{{Qty}}</text>"
           "<text x=\"145\" w=\"45\" hAlign=\"right\">{{Amount}}</text></band>"
           "<band kind=\"groupfooter\" height=\"6\" group=\"Customer\">"
           "<text w=\"190\">Sum {{SUM(Amount)}}  Avg {{AVG(Amount)}}</text></band>"
           "<band kind=\"pagefooter\" height=\"6\"><text w=\"60\">Page {{PageNo}} of "
           "{{TotalPages}}</text></band>"
           "</bands></report>";
}

int ChildFailure(void* engine, const char* what, int status) {
    ZorvaRptErrorInfo info{};
    rptGetLastError(engine, &info);
    std::fprintf(stderr, "%s failed: %d %s %s\n", what, info.code, info.context, info.message);
    return status;
}

// The engine's child: prints "run_seconds export_seconds pages bytes".
int ReportChild(const char* xmlPath, const char* pdfPath) {
    void* engine = rptCreateEngineA(nullptr, nullptr);
    if (!engine) return 2;
    void* report = rptOpenReportA(engine, xmlPath);
    if (!report) return ChildFailure(engine, "rptOpenReportA", 3);

    const auto start = std::chrono::steady_clock::now();
    if (rptRender(report) != -1) return ChildFailure(engine, "rptRender", 4);
    const auto ran = std::chrono::steady_clock::now();
    if (rptExportA(report, ZORVA_RPT_EXPORT_PDF, pdfPath) != -1) return ChildFailure(engine, "rptExportA", 5);
    const auto exported = std::chrono::steady_clock::now();

    const int32_t pages = rptGetPageCount(report);
    std::error_code ec;
    const auto bytes = fs::file_size(pdfPath, ec);
    if (ec || bytes == 0) return 6;
    rptCloseReport(report);
    rptDeleteEngine(engine);
    std::printf("%.6f %.6f %d %llu\n", std::chrono::duration<double>(ran - start).count(),
                std::chrono::duration<double>(exported - ran).count(), pages,
                static_cast<unsigned long long>(bytes));
    return 0;
}

// The figures a child printed, or nothing when it failed. For the engine,
// first and second are the run and the export; for the peer, the part
// before its canvas save and the save.
struct Printed {
    bool ok = false;
    double first = 0, second = 0, pages = 0, bytes = 0;
    long peakKiB = 0;
    double Total() const { return first + second; }
};

Printed RunOnce(const std::vector<std::string>& argv, const benchrun::ChildOptions& opt, bool peer) {
    Printed p;
    const benchrun::ChildRun run = benchrun::RunChild(argv, opt);
    if (!run.ok) {
        std::fprintf(stderr, "%s failed with status %d (see %s)\n", argv[0].c_str(), run.status,
                     opt.stderrPath.c_str());
        return p;
    }
    std::ifstream in(opt.stdoutPath);
    if (peer) {
        double total = 0, save = 0;
        in >> total >> p.pages >> p.bytes >> save;
        p.first = total - save;
        p.second = save;
    } else {
        in >> p.first >> p.second >> p.pages >> p.bytes;
    }
    p.ok = static_cast<bool>(in);
    p.peakKiB = run.peakKiB;
    return p;
}

// Median by total time over kRepeats runs after one warm-up.
Printed MeasurePrinted(const std::vector<std::string>& argv, const benchrun::ChildOptions& opt, bool peer) {
    if (!RunOnce(argv, opt, peer).ok) return {};
    std::vector<Printed> runs;
    for (int i = 0; i < kRepeats; ++i) {
        const Printed p = RunOnce(argv, opt, peer);
        if (!p.ok) return {};
        runs.push_back(p);
    }
    std::sort(runs.begin(), runs.end(),
              [](const Printed& a, const Printed& b) { return a.Total() < b.Total(); });
    return runs[runs.size() / 2];
}

// tmpfs when the system has it, so that the export's file costs no disk.
fs::path ScratchRoot() {
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return fs::temp_directory_path();
}


void PrintRow(const char* name, const Printed& p, const char* firstLabel) {
    std::printf("%-10s %6.0f %9.3f %9.3f %9.3f %11.0f %11.0f %9.1f %10.0f  %s\n", name, p.pages, p.first,
                p.second, p.Total(), kRows / std::max(p.first, 1e-9), kRows / std::max(p.second, 1e-9),
                p.peakKiB / 1024.0, p.bytes, firstLabel);
}

void BM_ReportTwentyThousandRows(benchmark::State& state) {
    const std::string self = benchrun::SelfPath();
    const std::string script = std::string(ZORVA_SOURCE_DIR) + "/bench/report/report_peer.py";
    const fs::path scratch = ScratchRoot() / ("bench_report_" + std::to_string(getpid()));
    std::error_code ec;
    fs::create_directories(scratch, ec);
    const std::string csvPath = (scratch / "orders.csv").string();
    const std::string xmlPath = (scratch / "orders.zrpt").string();
    const std::string pdfPath = (scratch / "orders.pdf").string();
    std::ofstream(csvPath, std::ios::binary) << MakeCsv();
    std::ofstream(xmlPath, std::ios::binary) << MakeReportXml(csvPath);
    if (self.empty() || script.empty()) {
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
        const Printed ours = MeasurePrinted({self, "--report-child", xmlPath, pdfPath}, opt, false);
        const Printed peer = MeasurePrinted({"/usr/bin/python3", script, csvPath}, opt, true);
        if (!ours.ok) {
            state.SkipWithError("the engine's child failed");
            break;
        }
        state.SetIterationTime(ours.Total());
        std::printf("\n%d rows, a group every %d, pinned to cpu %d, export to %s, child floor %.1f MB\n",
                    kRows, kGroupRows, opt.cpu, scratch.string().c_str(), floorKiB / 1024.0);
        std::printf("%-10s %6s %9s %9s %9s %11s %11s %9s %10s\n", "", "pages", "run_s", "export_s", "total_s",
                    "run_rows/s", "exp_rows/s", "peak_MB", "bytes");
        PrintRow("engine", ours, "run = rptRender, export = rptExportA to the tmpfs file");
        if (peer.ok)
            PrintRow("peer", peer, "run = reading, layout; export = canvas save (footers, bytes)");
        else
            std::printf("peer       failed (is its Python library installed?)\n");
        const double peakMiB = ours.peakKiB / 1024.0;
        std::printf("engine peak resident memory %.1f MiB (goal < %.0f): %s\n", peakMiB, kGoalPeakMiB,
                    peakMiB < kGoalPeakMiB ? "met" : "missed");
        state.counters["pages"] = ours.pages;
        state.counters["run_s"] = ours.first;
        state.counters["export_s"] = ours.second;
        state.counters["peak_MB"] = peakMiB;
        if (peer.ok) {
            const double ratio = ours.Total() / std::max(peer.Total(), 1e-9);
            std::printf("engine run + export / peer: %.3f (goal <= 1): %s\n", ratio,
                        ratio <= 1 ? "met" : "missed");
            state.counters["peer_s"] = peer.Total();
            state.counters["x_peer"] = ratio;
            state.counters["peer_peak_MB"] = peer.peakKiB / 1024.0;
        }
    }
    fs::remove_all(scratch, ec);
}

BENCHMARK(BM_ReportTwentyThousandRows)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The benchmark's own main, so that the engine's child can be this program.
int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--report-child") == 0) return ReportChild(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
