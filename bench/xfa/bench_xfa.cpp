// Static XFA forms rendered into pages: a repeated subform over 1,000, 2,000
// and 8,000 data records (20 rows a letter page). Goals, the engine's own (no
// XFA renderer serves as a peer): at least 50 pages per second; 2,000
// records at most 2.2 times the time of 1,000; a run's peak memory below
// 256 MiB and, after it, resident memory within 5% of what it was before.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "zorva.h"

namespace {

std::string Template() {
    std::ifstream in(std::string(ZORVA_SOURCE_DIR) + "/tests/xfa/forms/repeated.template.xml", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Records(int rows) {
    std::string xml = "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data><list><body>";
    for (int i = 1; i <= rows; ++i)
        xml += "<row><label>Item " + std::to_string(i) + "</label><price>" + std::to_string(i) + ".5</price></row>";
    return xml + "</body></list></xfa:data></xfa:datasets>";
}

// Resident and peak resident set in KiB (VmRSS, VmHWM).
void Memory(long& rss, long& peak) {
    rss = peak = 0;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) rss = std::stol(line.substr(6));
        if (line.rfind("VmHWM:", 0) == 0) peak = std::stol(line.substr(6));
    }
}

void RenderRecords(benchmark::State& state) {
    const std::string templ = Template();
    const std::string data = Records(static_cast<int>(state.range(0)));
    long before = 0, peakBefore = 0, after = 0, peak = 0;
    int32_t pages = 0;
    bool first = true;
    for (auto _ : state) {
        state.PauseTiming();
        void* pdf = pdfNewPDF();
        pdfCreateNewPDFA(pdf, "");
        pdfCreateXFAStreamA(pdf, "template", templ.data(), static_cast<uint32_t>(templ.size()));
        pdfCreateXFAStreamA(pdf, "datasets", data.data(), static_cast<uint32_t>(data.size()));
        if (first) Memory(before, peakBefore);
        state.ResumeTiming();
        pages = pdfRenderXFAForm(pdf);
        state.PauseTiming();
        if (first) Memory(after, peak);
        first = false;
        pdfDeletePDF(pdf);
        state.ResumeTiming();
    }
    if (pages <= 0) state.SkipWithError("render failed");
    state.counters["pages"] = pages;
    state.counters["pages/s"] = benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["rss_before_MiB"] = static_cast<double>(before) / 1024;
    state.counters["rss_after_run_MiB"] = static_cast<double>(after) / 1024;
    state.counters["peak_MiB"] = static_cast<double>(peak) / 1024;
}
BENCHMARK(RenderRecords)->Arg(1000)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace
