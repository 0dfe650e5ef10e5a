// Opening and closing a report of 500 elements 1,000 times through the
// exports, once as report definition XML and once as a deflated compiled
// report file. Goals: a compiled open under 2 ms, an XML open under 10 ms,
// and resident memory after the 1,000th close within 1 MiB of what it was
// after the first. Each run prints its figures:
//   ./build/bench/bench_report_open

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "report/rpt_container.h"
#include "zorva/rpt.h"

namespace {

// Measures what repeated opening and closing of one report costs in time and in memory that stays
// behind. ReportXml builds the definition, the two benchmarks store it as XML or in compiled form
// through WriteFile, and OpenClose runs the loop on a single engine. ResidentKiB is sampled after
// the first and the last close, so the difference shows growth over the 999 rounds between them.
constexpr int kOpens = 1000;

// 50 bands of 10 elements: texts with tags, lines, shapes and barcodes, with
// a data source, styles, parameters and variables the checks look at.
std::string ReportXml() {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><report name=\"Bench\"><page width=\"210\" "
        "height=\"297\"/>"
        "<datasources><datasource alias=\"orders\" provider=\"csv\" conn=\"orders.csv\"/>"
        "<datasource alias=\"lines\" provider=\"csv\" conn=\"lines.csv\" masterAlias=\"orders\" "
        "masterField=\"id\""
        " detailField=\"order\"/></datasources>"
        "<params><param name=\"Customer\" default=\"'ACME'\"/><param name=\"Year\" "
        "default=\"2026\"/></params>"
        "<variables><variable name=\"Running\" init=\"0\"/></variables><styles>";
    // Styles S0 to S4 have sizes 8 to 12, with S1 and S3 bold. The elements pick theirs with e %
    // 5, so the count here must stay at least 5 for the references to resolve.
    for (int s = 0; s < 5; ++s)
        xml += "<style name=\"S" + std::to_string(s) + "\" fontName=\"Helvetica\" fontSize=\"" +
               std::to_string(8 + s) + "\" bold=\"" + (s % 2 ? "1" : "0") + "\"/>";
    xml += "</styles><bands>";
    static const char* const kinds[] = {"pageheader", "groupheader", "detail", "groupfooter", "summary"};
    // The kinds repeat every five bands, giving ten of each. Detail bands fall on b = 2, 7, 12 and
    // so on, so their parity alternates and both data sources get five.
    for (int b = 0; b < 50; ++b) {
        const std::string kind = kinds[b % 5];
        xml += "<band kind=\"" + kind + "\" name=\"B" + std::to_string(b) + "\" height=\"12\"";
        if (kind == "groupheader" || kind == "groupfooter") xml += " group=\"Region\"";
        if (kind == "detail") xml += " data=\"" + std::string(b % 2 ? "lines" : "orders") + "\"";
        xml += " condition=\"Amount &gt; 0 OR Running = 0\">";
        for (int e = 0; e < 10; ++e) {
            // A step of 19 with a width of 18 leaves a gap of 1 between neighbours; the last
            // element ends at 171 + 18 = 189, inside the page width of 210. The names E0 to E9
            // recur in each band.
            const std::string common = " name=\"E" + std::to_string(e) + "\" x=\"" + std::to_string(e * 19) +
                                       "\" y=\"1\" w=\"18\" h=\"5\" style=\"S" + std::to_string(e % 5) + "\"";
            // Two labels share the text case, so a band holds four texts and two each of lines,
            // shapes and barcodes: 200, 100, 100 and 100 in the whole report.
            switch (e % 5) {
                case 0:
                case 1:
                    xml += "<text" + common +
                           " visible=\"PageNo &gt; 0\">Total: {{Sum(Amount)}} EUR for "
                           "{{fields.Customer}} in {{IIF(Year &gt; 2000, 'new', 'old')}}</text>";
                    break;
                case 2:
                    xml += "<line" + common + " orient=\"h\" dash=\"dash\" color=\"0000FF\"/>";
                    break;
                case 3:
                    xml += "<shape" + common + " shape=\"2\"/>";
                    break;
                default:
                    xml += "<barcode" + common + " type=\"3\" text=\"{{id}}-{{Upper(Customer)}}\"/>";
                    break;
            }
        }
        xml += "</band>";
    }
    xml += "</bands></report>";
    return xml;
}

// Takes the second field of statm, the resident size in pages, and scales it by the page size:
// with 4096-byte pages, 500 pages are 2000 KiB. Returns 0 when the file cannot be read or parsed.
long ResidentKiB() {
    long pages = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    // The temporary stream is flushed and closed at the end of this statement, so the file is on
    // disk before OpenClose opens it.
    std::ofstream(path, std::ios::binary) << bytes;
}

void OpenClose(benchmark::State& state, const char* form, const std::string& path) {
    // Created once, outside the loop, so the cost of the engine itself stays out of the figures.
    void* engine = rptCreateEngineA(nullptr, nullptr);
    for (auto _ : state) {
        long firstKiB = 0;
        double fastest = 1e9;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kOpens; ++i) {
            const auto before = std::chrono::steady_clock::now();
            void* report = rptOpenReportA(engine, path.c_str());
            // The error text is fetched through the engine, so it is read and reported before the
            // engine is deleted. After SkipWithError the benchmark loop must not continue, hence
            // the return.
            if (!report) {
                ZorvaRptErrorInfo info;
                rptGetLastError(engine, &info);
                state.SkipWithError(info.message);
                rptDeleteEngine(engine);
                return;
            }
            rptCloseReport(report);
            fastest = std::min(
                fastest,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count());
            // Sampled after the first close so that memory set up once and then kept counts as
            // part of the baseline, not as growth.
            if (i == 0) firstKiB = ResidentKiB();
        }
        // The mean of all rounds, including the clock reads and the one memory sample; fastest
        // covers the open and close pair alone.
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
            kOpens;
        const long lastKiB = ResidentKiB();
        state.counters["ms_per_open"] = ms;
        state.counters["ms_fastest"] = fastest;
        state.counters["rss_first_KiB"] = static_cast<double>(firstKiB);
        state.counters["rss_last_KiB"] = static_cast<double>(lastKiB);
        std::printf(
            "%s: %.3f ms per open and close (fastest %.3f ms); resident %ld KiB after the first close, "
            "%ld KiB after the %dth (%+ld KiB)\n",
            form, ms, fastest, firstKiB, lastKiB, kOpens, lastKiB - firstKiB);
    }
    rptDeleteEngine(engine);
}

void BM_OpenXml(benchmark::State& state) {
    const std::string path = "/tmp/zorva_bench_report_open.zrpt";
    WriteFile(path, ReportXml());
    OpenClose(state, "XML report (.zrpt)", path);
}

void BM_OpenCompiled(benchmark::State& state) {
    const std::string path = "/tmp/zorva_bench_report_open.zrpc";
    // Building and writing the file happens before the benchmark loop starts, so producing the
    // compiled form is not timed.
    WriteFile(path, zorva::RptWriteCompiledXml(ReportXml(), "Bench", true));
    OpenClose(state, "compiled report (.zrpc, deflated)", path);
}

}  // namespace

// A single iteration, because OpenClose already repeats the work kOpens times inside it.
BENCHMARK(BM_OpenXml)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCompiled)->Iterations(1)->Unit(benchmark::kMillisecond);
