// Built-in functions in a report: a one-band report over 1,000,000 CSV rows
// (columns s, a text of 12 bytes, x, a number with three decimals, and d, a
// date and time) with one text item whose tag is a single call: SUBSTR,
// ROUND, ADDMONTHS or FORMATNUM, so each run makes 1,000,000 calls of one
// function. A baseline run of the same report with the tag {{s}} lays out
// the same rows without a call; the difference, divided by the row count,
// is the cost of one call through the compiled program as the engine makes
// it (argument pushes, the call, the conversion of the result to text).
//
// The rows are written once to a tmpfs scratch file (/dev/shm when there is
// one); each run opens the data source itself, inside its clock. One run of
// each after one discarded warm-up run: the figures are wall-clock seconds
// of TRptSession::Run.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "report/rpt_compiler.h"
#include "report/rpt_csv_provider.h"
#include "report/rpt_lir.h"
#include "report/rpt_session.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 1000000;

std::string ScratchDir() {
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec)) return "/dev/shm";
    return fs::temp_directory_path().string();
}

const std::string& CsvPath() {
    static const std::string path = [] {
        const std::string p = ScratchDir() + "/zorva_bench_builtins_" + std::to_string(::getpid()) + ".csv";
        std::ofstream out(p, std::ios::binary);
        out << "s,x,d\n";
        char line[96];
        for (int row = 0; row < kRows; ++row) {
            const int day = row % 28 + 1;
            const int month = row / 28 % 12 + 1;
            std::snprintf(line, sizeof line, "Item-%07d,%d.%03d,2024-%02d-%02d %02d:%02d\n", row, row % 5000,
                          row % 1000, month, day, row % 24, row % 60);
            out << line;
        }
        return p;
    }();
    return path;
}

struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        fs::remove(CsvPath(), ec);
    }
};

double RunReport(const std::string& tag, size_t& textItems) {
    const std::string xml =
        "<report><datasources><datasource alias=\"d\" provider=\"csv\" conn=\"" + CsvPath() +
        "\"/></datasources><bands><band kind=\"detail\" height=\"5\" data=\"d\"><text w=\"60\">{{" + tag +
        "}}</text></band></bands></report>";
    std::unique_ptr<zorva::TRptCompiledReport> report = zorva::RptCompileFromXml(xml);
    zorva::TRptProviderRegistry registry;
    registry.RegisterProvider(zorva::IPtr<zorva::IRptDataProvider>(new zorva::TRptCsvProvider()));
    zorva::TRptSession session(report.get(), &registry, nullptr, nullptr);
    const auto start = std::chrono::steady_clock::now();
    const std::unique_ptr<zorva::TRptLirDoc> doc = session.Run();
    const auto stop = std::chrono::steady_clock::now();
    textItems = 0;
    for (int32_t p = 0; p < doc->PageCount(); ++p) textItems += static_cast<size_t>(doc->Page(p)->count);
    return std::chrono::duration<double>(stop - start).count();
}

double g_baseline = 0;

void BM_Report(benchmark::State& state, const char* tag) {
    static Cleanup cleanup;
    CsvPath();
    if (std::string(tag) == "s") {
        // The first run of the process pays for faulting the heap and the
        // file's pages in; the baseline must not.
        size_t items = 0;
        RunReport(tag, items);
    }
    for (auto _ : state) {
        size_t items = 0;
        const double seconds = RunReport(tag, items);
        state.SetIterationTime(seconds);
        state.counters["items"] = static_cast<double>(items);
        if (std::string(tag) == "s") {
            g_baseline = seconds;
        } else if (g_baseline > 0) {
            state.counters["ns_per_call_over_baseline"] = (seconds - g_baseline) * 1e9 / kRows;
        }
        state.counters["rows_per_s"] = kRows / seconds;
    }
}

}  // namespace

BENCHMARK_CAPTURE(BM_Report, baseline_field, "s")->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Report, substr, "SUBSTR(s, 2, 6)")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Report, round, "ROUND(x, 1)")->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Report, addmonths, "ADDMONTHS(d, 13)")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Report, formatnum, "FORMATNUM('#,##0.00', x)")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
