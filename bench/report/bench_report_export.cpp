// One laid-out report of 50,000 detail rows of eight columns (about 1,000
// A4 pages) written by every file export of rptExportA: the tables CSV,
// JSON, XML, XLSX and XLS, and the pages as SVG, HTML and plain text. The
// run itself is not timed; each export is. XLS holds at most what 109 FAT
// sectors chain (about 7 MB), less than this table, so the engine refuses
// it; XLS is also measured on the first 15,000 rows in a report of their own.
//
// Peers: the peer spreadsheet library writing the same cells to XLSX
// (bench/peers/report_export_peer.cpp, run in a child of this program), and
// python3's csv writer writing the same rows (report_export_peer.py, timed
// inside its script). Both read their rows before their clocks start.
//
// Protocol: children pinned to one core (ZORVA_BENCH_CPU, default the last
// core this process may use); every export goes to a tmpfs scratch folder.
// The engine's child renders once, then runs the exports one after the
// other; before each it resets the kernel's peak-memory mark
// (/proc/self/clear_refs), so that each export's peak resident memory is
// its own, and prints that peak above the memory resident before it. The
// median of 3 runs counts.
//
// Goals: XLSX not slower than the peer library, CSV not slower than
// python3; every export streams: its added peak memory below twice its
// largest output.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "../support/child_runner.h"
#include "zorva/rpt.h"

namespace fs = std::filesystem;

bool PeerWriteXlsx(const std::vector<std::vector<std::string>>& table, const std::string& path);

namespace {

constexpr int kRows = 50000;
constexpr int kXlsRows = 15000;
constexpr int kRepeats = 3;

struct Target {
    const char* name;
    int32_t code;
    const char* file;
};
const Target kTargets[] = {
    {"csv", ZORVA_RPT_EXPORT_CSV, "out.csv"},    {"json", ZORVA_RPT_EXPORT_JSON, "out.json"},
    {"xml", ZORVA_RPT_EXPORT_XML, "out.xml"},    {"xlsx", ZORVA_RPT_EXPORT_XLSX, "out.xlsx"},
    {"xls", ZORVA_RPT_EXPORT_XLS, "out.xls"},    {"svg", ZORVA_RPT_EXPORT_SVG, "out.svg"},
    {"html", ZORVA_RPT_EXPORT_HTML, "out.html"}, {"text", ZORVA_RPT_EXPORT_TEXT, "out.txt"}};

struct Lcg {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    uint32_t Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
};

// Eight columns: numbers, dates, names and short free texts.
std::string MakeCsv(int rows) {
    static const char* const kItems[] = {"Paper", "Toner", "Stapler", "Folder", "Pens", "Desk lamp"};
    static const char* const kCities[] = {"Bergen", "Lyon", "Porto", "Graz", "Turku"};
    Lcg r;
    std::string out = "Id,Customer,Date,Item,City,Qty,Amount,Note\n";
    char line[160];
    for (int i = 0; i < rows; ++i) {
        const uint32_t cents = 100 + r.Next() % 99900;
        std::snprintf(line, sizeof line, "%d,Customer %04d,2025-%02d-%02d,%s,%s,%u,%u.%02u,note %u\n", i + 1,
                      i / 40 + 1, i % 12 + 1, i % 28 + 1, kItems[r.Next() % 6], kCities[r.Next() % 5],
                      1 + r.Next() % 50, cents / 100, cents % 100, r.Next() % 100000);
        out += line;
    }
    return out;
}

// A4, 10 mm margins, detail rows of 5.5 mm: 50 rows a page.
std::string MakeReportXml(const std::string& csvPath) {
    static const char* const kFields[] = {"Id", "Customer", "Date", "Item", "City", "Qty", "Amount", "Note"};
    static const int kX[] = {0, 15, 50, 72, 97, 117, 130, 152};
    static const int kW[] = {15, 35, 22, 25, 20, 13, 22, 38};
    std::string band;
    for (int i = 0; i < 8; ++i)
        band += "<text name=\"" + std::string(kFields[i]) + "\" x=\"" + std::to_string(kX[i]) + "\" w=\"" +
                std::to_string(kW[i]) + "\" h=\"5\" fontSize=\"8\">{{" + kFields[i] + "}}</text>";
    return "<report><page width=\"210\" height=\"297\" marginLeft=\"10\" marginTop=\"10\" marginRight=\"10\" "
           "marginBottom=\"10\"/><datasources><datasource alias=\"o\" provider=\"csv\" query=\"raw\" "
           "conn=\"" +
           csvPath + "\"/></datasources><bands><band kind=\"detail\" height=\"5.5\" data=\"o\">" + band +
           "</band></bands></report>";
}

long StatusKiB(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0) return std::atol(line.c_str() + n);
    return 0;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

uint64_t OutputBytes(const fs::path& dir, const std::string& file) {
    // Multi-file exports write file, file_p2, ...: all of them count.
    uint64_t total = 0;
    std::error_code ec;
    const std::string stem = fs::path(file).stem().string(), ext = fs::path(file).extension().string();
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (name == file || (name.rfind(stem + "_p", 0) == 0 && e.path().extension() == ext))
            total += e.file_size(ec);
    }
    return total;
}

// The engine's child: renders, then per target prints
// "name ok seconds bytes addedPeakKiB" or "name failed message".
int ExportChild(const char* xmlPath, const char* outDir, const char* only) {
    void* engine = rptCreateEngineA(nullptr, nullptr);
    if (!engine) return 2;
    void* report = rptOpenReportA(engine, xmlPath);
    if (!report || rptRender(report) != -1) {
        ZorvaRptErrorInfo info{};
        rptGetLastError(engine, &info);
        std::fprintf(stderr, "run failed: %d %s\n", info.code, info.message);
        return 3;
    }
    std::printf("pages %d\n", rptGetPageCount(report));
    for (const Target& t : kTargets) {
        if (*only && std::strcmp(only, t.name) != 0) continue;
        const std::string path = std::string(outDir) + "/" + t.file;
        const long before = StatusKiB("VmRSS:");
        ResetPeak();
        const auto start = std::chrono::steady_clock::now();
        const int32_t ok = rptExportA(report, t.code, path.c_str());
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const long peak = StatusKiB("VmHWM:");
        if (ok == -1) {
            std::printf("%s ok %.6f %llu %ld\n", t.name, seconds,
                        static_cast<unsigned long long>(OutputBytes(outDir, t.file)),
                        std::max(0L, peak - before));
        } else {
            ZorvaRptErrorInfo info{};
            rptGetLastError(engine, &info);
            std::printf("%s failed %s\n", t.name, info.message);
        }
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(outDir, ec)) fs::remove(e.path(), ec);
    }
    rptCloseReport(report);
    rptDeleteEngine(engine);
    return 0;
}

std::vector<std::vector<std::string>> ReadCsv(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::vector<std::string>> table;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> row;
        std::stringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, ',')) row.push_back(cell);
        table.push_back(row);
    }
    return table;
}

// The peer library's child: prints "seconds bytes".
int XlsxPeerChild(const char* csvPath, const char* outPath) {
    const auto table = ReadCsv(csvPath);
    const auto start = std::chrono::steady_clock::now();
    if (!PeerWriteXlsx(table, outPath)) return 2;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::error_code ec;
    std::printf("%.6f %llu\n", seconds, static_cast<unsigned long long>(fs::file_size(outPath, ec)));
    return 0;
}

struct Figure {
    bool ok = false;
    std::string failure;
    double seconds = 0;
    double bytes = 0;
    double addedKiB = 0;
    long childPeakKiB = 0;
};

std::map<std::string, std::vector<Figure>> g_runs;

void RunEngine(const std::string& self, const std::string& xml, const fs::path& out, const char* only,
               const std::string& suffix, benchrun::ChildOptions opt) {
    const benchrun::ChildRun run = benchrun::RunChild({self, "--export-child", xml, out.string(), only}, opt);
    if (!run.ok) {
        std::fprintf(stderr, "engine child failed with status %d\n", run.status);
        return;
    }
    std::ifstream in(opt.stdoutPath);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name, state;
        fields >> name >> state;
        if (name == "pages") continue;
        Figure f;
        f.childPeakKiB = run.peakKiB;
        if (state == "ok") {
            f.ok = true;
            fields >> f.seconds >> f.bytes >> f.addedKiB;
        } else {
            std::getline(fields, f.failure);
        }
        g_runs[name + suffix].push_back(f);
    }
}

Figure Median(std::vector<Figure> runs) {
    if (runs.empty()) return {};
    std::sort(runs.begin(), runs.end(),
              [](const Figure& a, const Figure& b) { return a.seconds < b.seconds; });
    return runs[runs.size() / 2];
}

Figure MeasurePeer(const std::vector<std::string>& argv, const benchrun::ChildOptions& opt) {
    std::vector<Figure> runs;
    for (int i = 0; i < kRepeats; ++i) {
        const benchrun::ChildRun run = benchrun::RunChild(argv, opt);
        if (!run.ok) return {};
        std::ifstream in(opt.stdoutPath);
        Figure f;
        in >> f.seconds >> f.bytes;
        f.ok = static_cast<bool>(in);
        f.childPeakKiB = run.peakKiB;
        runs.push_back(f);
    }
    return Median(runs);
}

fs::path ScratchRoot() {
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return fs::temp_directory_path();
}

void PrintFigure(const std::string& name, const Figure& f, const char* note) {
    if (!f.ok) {
        std::printf("%-14s not available:%s\n", name.c_str(),
                    f.failure.empty() ? " (failed)" : f.failure.c_str());
        return;
    }
    const double mib = f.bytes / 1048576.0;
    std::printf("%-14s %9.3f %11.1f %11.1f %12.1f %13.1f  %s\n", name.c_str(), f.seconds, mib,
                f.addedKiB / 1024.0, f.childPeakKiB / 1024.0, f.addedKiB / 1024.0 / std::max(mib, 1e-9),
                note);
}

void BM_ReportExports(benchmark::State& state) {
    const std::string self = benchrun::SelfPath();
    const std::string script = std::string(ZORVA_SOURCE_DIR) + "/bench/report/report_export_peer.py";
    const fs::path scratch = ScratchRoot() / ("bench_report_export_" + std::to_string(getpid()));
    const fs::path out = scratch / "out";
    std::error_code ec;
    fs::create_directories(out, ec);
    const std::string csv = (scratch / "rows.csv").string(), xml = (scratch / "rows.zrpt").string();
    const std::string xlsCsv = (scratch / "xls.csv").string(), xlsXml = (scratch / "xls.zrpt").string();
    std::ofstream(csv, std::ios::binary) << MakeCsv(kRows);
    std::ofstream(xml, std::ios::binary) << MakeReportXml(csv);
    std::ofstream(xlsCsv, std::ios::binary) << MakeCsv(kXlsRows);
    std::ofstream(xlsXml, std::ios::binary) << MakeReportXml(xlsCsv);
    benchrun::ChildOptions opt;
    opt.cpu = benchrun::PinnedCpu();
    opt.stdoutPath = (scratch / "stdout.txt").string();
    opt.stderrPath = (scratch / "stderr.txt").string();
    for (auto _ : state) {
        g_runs.clear();
        for (int i = 0; i < kRepeats; ++i) {
            RunEngine(self, xml, out, "", "", opt);
            RunEngine(self, xlsXml, out, "xls", " 15k rows", opt);
        }
        const Figure xlsxPeer =
            MeasurePeer({self, "--xlsx-peer-child", csv, (out / "peer.xlsx").string()}, opt);
        const Figure csvPeer =
            MeasurePeer({"/usr/bin/python3", script, csv, (out / "peer.csv").string()}, opt);
        std::printf("\n%d rows x 8 columns, pinned to cpu %d, exports to %s, median of %d\n", kRows, opt.cpu,
                    out.string().c_str(), kRepeats);
        std::printf("%-14s %9s %11s %11s %12s %13s\n", "", "export_s", "output_MiB", "added_MiB",
                    "child_peak_MB", "added/output");
        for (const Target& t : kTargets) {
            const Figure f = Median(g_runs[t.name]);
            if (!f.ok && !g_runs[t.name].empty()) {
                PrintFigure(t.name, g_runs[t.name].front(), "");
            } else {
                PrintFigure(t.name, f, "");
            }
            if (f.ok) state.counters[std::string(t.name) + "_s"] = f.seconds;
        }
        PrintFigure("xls 15k rows", Median(g_runs["xls 15k rows"]), "(a report of 15,000 rows)");
        PrintFigure("peer xlsx", xlsxPeer, "the peer library, default options (deflated)");
        PrintFigure("peer csv", csvPeer, "python3 csv.writer");
        const Figure xlsx = Median(g_runs["xlsx"]), csvOurs = Median(g_runs["csv"]);
        if (xlsx.ok && xlsxPeer.ok)
            std::printf("xlsx / peer library: %.3f (goal <= 1): %s\n", xlsx.seconds / xlsxPeer.seconds,
                        xlsx.seconds <= xlsxPeer.seconds ? "met" : "missed");
        if (csvOurs.ok && csvPeer.ok)
            std::printf("csv / python3: %.3f (goal <= 1): %s\n", csvOurs.seconds / csvPeer.seconds,
                        csvOurs.seconds <= csvPeer.seconds ? "met" : "missed");
        state.SetIterationTime(std::max(xlsx.seconds, 1e-9));
    }
    fs::remove_all(scratch, ec);
}

BENCHMARK(BM_ReportExports)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The benchmark's own main, so that the children can be this program.
int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--export-child") == 0)
        return ExportChild(argv[2], argv[3], argv[4]);
    if (argc == 4 && std::strcmp(argv[1], "--xlsx-peer-child") == 0) return XlsxPeerChild(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
