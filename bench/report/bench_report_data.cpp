// Report data read three ways: 100,000 rows of six columns (Id, Customer,
// Date, Qty, Price, Note) as a CSV file, a JSON document (rows at
// "data.items") and an XML document (rows at "orders/order", the columns
// as attributes), each run through a one-band report whose detail band
// shows the row's id. The engine's figure is rptRender alone: opening the
// data source, reading every row and laying the band out. Beside the JSON
// and XML runs, python3's json.load and xml.etree.ElementTree.parse read
// the same files (report_data_peer.py, timed inside the script).
//
// Protocol: every run is a fresh child process pinned to one core
// (ZORVA_BENCH_CPU, default the last core this process may use). The
// engine's child is this program again with --data-child; it opens the
// definition before its clock starts. One warm-up run of each is
// discarded; the median of 5 counts. Peak resident memory comes from wait4.
//
// Goals: the JSON and XML runs not slower than python3's parsers of the
// same files; the engine's peak resident memory below 4 times the data
// file's size. Beside the full render, data_MB is the peak of a render whose
// report opens and reads the same source but lays out only a one-line
// header: the memory of reading the data, without the laid-out pages of
// 100,000 bands.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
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

constexpr int kRows = 100000;
constexpr int kRepeats = 5;

struct Row {
    int id;
    int customer;
    int month, day;
    int qty;
    int cents;
};

std::vector<Row> MakeRows() {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state](int low, int high) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return low + static_cast<int>((state >> 33) % static_cast<uint64_t>(high - low + 1));
    };
    std::vector<Row> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        rows.push_back(Row{i + 1, next(1, 5000), next(1, 12), next(1, 28), next(1, 50), next(100, 99999)});
    return rows;
}

std::string Format(const char* pattern, const Row& r) {
    char buf[256];
    std::snprintf(buf, sizeof buf, pattern, r.id, r.customer, r.month, r.day, r.qty, r.cents / 100,
                  r.cents % 100, r.id % 97);
    return buf;
}

std::string MakeCsv(const std::vector<Row>& rows) {
    std::string out = "Id,Customer,Date,Qty,Price,Note\n";
    for (const Row& r : rows) out += Format("%d,Customer %04d,2025-%02d-%02d,%d,%d.%02d,note %d\n", r);
    return out;
}

std::string MakeJson(const std::vector<Row>& rows) {
    std::string out = "{\"data\": {\"items\": [\n";
    for (size_t i = 0; i < rows.size(); ++i) {
        out += Format(
            "{\"Id\": %d, \"Customer\": \"Customer %04d\", \"Date\": \"2025-%02d-%02d\", \"Qty\": %d, "
            "\"Price\": %d.%02d, \"Note\": \"note %d\"}",
            rows[i]);
        out += i + 1 < rows.size() ? ",\n" : "\n";
    }
    return out + "]}}\n";
}

std::string MakeXml(const std::vector<Row>& rows) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<orders>\n";
    for (const Row& r : rows)
        out += Format(
            "<order Id=\"%d\" Customer=\"Customer %04d\" Date=\"2025-%02d-%02d\" Qty=\"%d\" "
            "Price=\"%d.%02d\" Note=\"note %d\"/>\n",
            r);
    return out + "</orders>\n";
}

std::string MakeReportXml(const std::string& provider, const std::string& path, const std::string& query,
                          bool layRows = true) {
    return "<report><datasources><datasource alias=\"o\" provider=\"" + provider + "\" conn=\"" + path +
           "\" query=\"" + query + "\"/></datasources><bands>" +
           (layRows ? "<band kind=\"detail\" height=\"5\" data=\"o\"><text w=\"40\">{{Id}}</text></band>"
                    : "<band kind=\"reportheader\" height=\"5\"><text w=\"40\">rows</text></band>") +
           "</bands></report>";
}

int ChildFailure(void* engine, const char* what, int status) {
    ZorvaRptErrorInfo info{};
    rptGetLastError(engine, &info);
    std::fprintf(stderr, "%s failed: %d %s %s\n", what, info.code, info.context, info.message);
    return status;
}

// The engine's child: prints "seconds pages".
int DataChild(const char* xmlPath) {
    void* engine = rptCreateEngineA(nullptr, nullptr);
    if (!engine) return 2;
    void* report = rptOpenReportA(engine, xmlPath);
    if (!report) return ChildFailure(engine, "rptOpenReportA", 3);
    const auto start = std::chrono::steady_clock::now();
    if (rptRender(report) != -1) return ChildFailure(engine, "rptRender", 4);
    const auto done = std::chrono::steady_clock::now();
    std::printf("%.6f %d\n", std::chrono::duration<double>(done - start).count(), rptGetPageCount(report));
    rptCloseReport(report);
    rptDeleteEngine(engine);
    return 0;
}

struct Printed {
    bool ok = false;
    double seconds = 0, count = 0;
    long peakKiB = 0;
};

Printed RunOnce(const std::vector<std::string>& argv, const benchrun::ChildOptions& opt) {
    Printed p;
    const benchrun::ChildRun run = benchrun::RunChild(argv, opt);
    if (!run.ok) {
        std::fprintf(stderr, "%s failed with status %d (see %s)\n", argv[0].c_str(), run.status,
                     opt.stderrPath.c_str());
        return p;
    }
    std::ifstream in(opt.stdoutPath);
    in >> p.seconds >> p.count;
    p.ok = static_cast<bool>(in);
    p.peakKiB = run.peakKiB;
    return p;
}

Printed MeasureMedian(const std::vector<std::string>& argv, const benchrun::ChildOptions& opt) {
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

fs::path ScratchRoot() {
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return fs::temp_directory_path();
}

void BM_ReportData(benchmark::State& state) {
    const std::string self = benchrun::SelfPath();
    const std::string script = std::string(ZORVA_SOURCE_DIR) + "/bench/report/report_data_peer.py";
    const fs::path scratch = ScratchRoot() / ("bench_report_data_" + std::to_string(getpid()));
    std::error_code ec;
    fs::create_directories(scratch, ec);
    struct Format {
        const char* name;
        std::string (*make)(const std::vector<Row>&);
        const char* query;
    };
    const Format formats[] = {
        {"csv", MakeCsv, ""}, {"json", MakeJson, "data.items"}, {"xml", MakeXml, "orders/order"}};
    // The files are written by a child of their own: memory this process
    // touched would count in the peak of every child it starts later.
    if (const pid_t pid = fork(); pid == 0) {
        const std::vector<Row> rows = MakeRows();
        for (const Format& f : formats)
            std::ofstream((scratch / (std::string("rows.") + f.name)).string(), std::ios::binary)
                << f.make(rows);
        _exit(0);
    } else if (pid > 0) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
    benchrun::ChildOptions opt;
    opt.cpu = benchrun::PinnedCpu();
    opt.stdoutPath = (scratch / "out.txt").string();
    opt.stderrPath = (scratch / "err.txt").string();
    for (auto _ : state) {
        std::printf("\n%d rows of 6 columns, pinned to cpu %d, child floor %.1f MB\n", kRows, opt.cpu,
                    benchrun::BaselinePeakKiB() / 1024.0);
        std::printf("%-6s %10s %10s %11s %9s %9s %9s %9s %9s %10s %9s\n", "format", "file_MB", "engine_s",
                    "rows/s", "peak_MB", "x_file", "data_MB", "x_file", "peer_s", "x_peer", "peer_MB");
        double total = 0;
        for (const Format& f : formats) {
            const std::string dataPath = (scratch / (std::string("rows.") + f.name)).string();
            const std::string xmlPath = (scratch / (std::string(f.name) + ".zrpt")).string();
            const std::string dataOnlyPath = (scratch / (std::string(f.name) + "_data.zrpt")).string();
            std::ofstream(xmlPath, std::ios::binary) << MakeReportXml(f.name, dataPath, f.query);
            std::ofstream(dataOnlyPath, std::ios::binary) << MakeReportXml(f.name, dataPath, f.query, false);
            const Printed ours = MeasureMedian({self, "--data-child", xmlPath}, opt);
            const Printed dataOnly = MeasureMedian({self, "--data-child", dataOnlyPath}, opt);
            if (!ours.ok || !dataOnly.ok) {
                state.SkipWithError("the engine's child failed");
                break;
            }
            total += ours.seconds;
            const double fileMiB = static_cast<double>(fs::file_size(dataPath, ec)) / (1024.0 * 1024.0);
            const double peakMiB = ours.peakKiB / 1024.0;
            const double dataMiB = dataOnly.peakKiB / 1024.0;
            Printed peer;
            if (std::strcmp(f.name, "csv") != 0)
                peer = MeasureMedian({"/usr/bin/python3", script, f.name, dataPath}, opt);
            std::printf("%-6s %10.2f %10.3f %11.0f %9.1f %9.2f %9.1f %9.2f", f.name, fileMiB, ours.seconds,
                        kRows / std::max(ours.seconds, 1e-9), peakMiB, peakMiB / fileMiB, dataMiB,
                        dataMiB / fileMiB);
            if (peer.ok)
                std::printf(" %9.3f %10.3f %9.1f\n", peer.seconds,
                            ours.seconds / std::max(peer.seconds, 1e-9), peer.peakKiB / 1024.0);
            else
                std::printf(" %9s %10s %9s\n", "-", "-", "-");
            state.counters[std::string(f.name) + "_s"] = ours.seconds;
            state.counters[std::string(f.name) + "_peak_MB"] = peakMiB;
            state.counters[std::string(f.name) + "_data_MB"] = dataMiB;
            if (peer.ok) state.counters[std::string(f.name) + "_x_peer"] = ours.seconds / peer.seconds;
        }
        std::printf("goals: engine_s / peer_s <= 1 for json and xml; peak_MB / file_MB (x_file) < 4\n");
        std::printf("(data_MB: the same source read by a report that lays out no row band)\n");
        state.SetIterationTime(total);
    }
    fs::remove_all(scratch, ec);
}

BENCHMARK(BM_ReportData)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The benchmark's own main, so that the engine's child can be this program.
int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--data-child") == 0) return DataChild(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
